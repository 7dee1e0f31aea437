/*
 * Works out the program's three per-user directories from the XDG base-directory variables,
 * falling back to paths under HOME, and creates them. PrepareWorkDirs makes the parents with
 * create_directories but the work directory itself with mkdir and mode 0700. lstat then checks
 * that the entry is a real directory owned by the current user, and the mode is narrowed when it
 * differs. Every failure throws EZkError with a message that names the directory.
 */
#include "platform/WorkDirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "util/Errors.h"

namespace zk {
namespace {

std::string HomeDir() {
  // An empty HOME counts as unset, and the password database is asked instead.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  throw EZkError("Cannot tell the home directory: HOME is not set");
}

// $variable when it is an absolute path, else HOME + fallback.
std::string XdgDir(const char* variable, const char* fallback) {
  // A relative value is ignored: XDG_CACHE_HOME=cache gives HOME + "/.cache".
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  return HomeDir() + "/" + fallback;
}

void CreateDirs(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw EZkError("Cannot create the directory " + dir + ": " + ec.message());
}

}  // namespace

TWorkDirs WorkDirsFromEnvironment() {
  return TWorkDirs{XdgDir("XDG_CACHE_HOME", ".cache") + "/zelkovane/work/",
                   XdgDir("XDG_DATA_HOME", ".local/share") + "/zelkovane/",
                   XdgDir("XDG_CONFIG_HOME", ".config") + "/zelkovane/"};
}

TWorkDirs PrepareWorkDirs() {
  TWorkDirs dirs = WorkDirsFromEnvironment();
  CreateDirs(dirs.AppDir);
  CreateDirs(dirs.ConfigDir);
  // The trailing '/' is cut so that parent_path gives ".../zelkovane" for ".../zelkovane/work/"
  // rather than the work directory itself.
  const std::string work = dirs.WorkDir.substr(0, dirs.WorkDir.size() - 1);
  CreateDirs(std::filesystem::path(work).parent_path().string());
  // EEXIST is accepted because whatever entry already exists is examined below.
  if (::mkdir(work.c_str(), 0700) != 0 && errno != EEXIST)
    throw EZkError("Cannot create the work directory " + work + ": " + std::strerror(errno));
  // Other users must not be able to plant or read the files handed over here.
  struct stat st {};
  // lstat does not follow a symbolic link, so a link shows as a link and not as its target.
  if (::lstat(work.c_str(), &st) != 0)
    throw EZkError("Cannot examine the work directory " + work + ": " + std::strerror(errno));
  if (S_ISLNK(st.st_mode))
    throw EZkError("The work directory " + work + " is a symbolic link; remove it and start again");
  if (!S_ISDIR(st.st_mode))
    throw EZkError("The work directory " + work + " is not a directory; remove it and start again");
  if (st.st_uid != ::getuid())
    throw EZkError("The work directory " + work + " belongs to another user");
  // A directory with mode 0755, for example, is changed to 0700; one that is already 0700 is left
  // alone.
  if ((st.st_mode & 0777) != 0700 && ::chmod(work.c_str(), 0700) != 0)
    throw EZkError("Cannot make the work directory " + work + " private: " + std::strerror(errno));
  return dirs;
}

}  // namespace zk
