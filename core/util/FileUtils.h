#pragma once

#include <string>

namespace zk {

// Makes an existing file writable for its owner (the read-only attribute of
// the file system). True when that succeeded; false when the file does not
// exist or its permissions cannot be changed.
bool ClearReadOnly(const std::string& fileName);

}  // namespace zk
