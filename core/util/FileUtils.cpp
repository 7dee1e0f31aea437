#include "util/FileUtils.h"

#include <filesystem>
#include <system_error>

namespace zk {

bool ClearReadOnly(const std::string& fileName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) return false;
  fs::permissions(fileName, fs::perms::owner_write, fs::perm_options::add, ec);
  return !ec;
}

}  // namespace zk
