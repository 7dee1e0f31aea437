#pragma once

#include <string>
#include <vector>

namespace zk {

// Makes an existing file writable for its owner (the read-only attribute of
// the file system). True when that succeeded; false when the file does not
// exist or its permissions cannot be changed.
bool ClearReadOnly(const std::string& fileName);

// Renames from to to unless to exists (never replaces a file). False, with
// errno's text in error, when it could not be done.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string& error);

// Copies from to a new file to: the data goes to a temporary file beside to,
// is flushed to the disk, and only then takes the name to, so that to is
// either absent or the whole copy. Never replaces an existing to. False, with
// the reason in error, when it could not be done (no temporary file is left).
bool CopyFileDurably(const std::string& from, const std::string& to, std::string& error);

// Makes what was written to the file systems holding these paths (files or
// directories) durable: data, names and renames. True when every flush
// succeeded.
bool SyncFileSystems(const std::vector<std::string>& paths);

// Flushes a directory's entries (names created, renamed or removed in it).
bool SyncDirectory(const std::string& dir);

}  // namespace zk
