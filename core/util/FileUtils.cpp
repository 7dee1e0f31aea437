/*
 * POSIX helpers for file changes that must survive a crash. A copy is written to a temporary file
 * beside its target, flushed, then linked to the target name, so the target never holds half a
 * copy. RenameNoReplace and the copy both refuse to overwrite an existing name. SyncFileSystems
 * and SyncDirectory flush data and directory entries once the writes are done.
 */
#include "util/FileUtils.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace zk {
namespace {

std::string DirectoryOf(const std::string& path) {
  // "/roms/a.zip" gives "/roms", "/a.zip" gives "/", and "a.zip" gives ".".
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ClearReadOnly(const std::string& fileName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) return false;
  fs::permissions(fileName, fs::perms::owner_write, fs::perm_options::add, ec);
  return !ec;
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::string& error) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS means the flag is unsupported and the link path is tried; any other error,
  // such as an existing target, is final.
  if (errno != EINVAL && errno != ENOSYS) {
    error = std::strerror(errno);
    return false;
  }
#endif
  // File systems without the flag: a hard link refuses an existing name.
  if (::link(from.c_str(), to.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

bool CopyFileDurably(const std::string& from, const std::string& to, std::string& error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = std::strerror(errno);
    return false;
  }
  // The temporary file sits in the target's directory because a hard link cannot cross file
  // systems; RemoveLeftovers in the scan deletes names with this prefix.
  std::string temp = DirectoryOf(to) + "/.zk-copy-XXXXXX";
  const int out = ::mkstemp(temp.data());
  if (out < 0) {
    error = std::strerror(errno);
    ::close(in);
    return false;
  }
  struct stat st {};
  ::fchmod(out, ::fstat(in, &st) == 0 ? (st.st_mode & 07777) | S_IWUSR : 0644);
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !WriteAll(out, buffer, static_cast<size_t>(n)))) ok = false;
    if (n <= 0) break;
  }
  if (!ok) error = std::strerror(errno);
  ::close(in);
  // Flushing before the link makes the target name appear only once the data is on disk.
  if (ok && ::fsync(out) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  // A link refuses an existing name, where a rename would replace it.
  if (ok && ::link(temp.c_str(), to.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  ::unlink(temp.c_str());
  return ok;
}

bool SyncFileSystems(const std::vector<std::string>& paths) {
  std::set<dev_t> done;
  bool ok = true;
  for (const std::string& path : paths) {
    struct stat st {};
    // A path that cannot be stat'ed is skipped without failing; a second path on a device already
    // flushed is skipped too.
    if (::stat(path.c_str(), &st) != 0 || !done.insert(st.st_dev).second) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ok = false;
      continue;
    }
#ifdef __linux__
    // One flush of the whole file system: far cheaper than one per file when
    // thousands of archives were written.
    if (::syncfs(fd) != 0) ok = false;
#else
    ::sync();
#endif
    ::close(fd);
  }
  return ok;
}

bool SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace zk
