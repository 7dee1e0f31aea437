/*
 * Gives the directory reader random reads over either an open file or a view of bytes in memory.
 * The file reader accepts only regular files and records their size when it opens them. Reads use
 * pread, so no file offset is shared between calls. Both readers return a short count at the end
 * of the data instead of failing.
 */
#include "zip/ZipInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zk {

TFileZipInput::~TFileZipInput() {
  if (fd_ >= 0) ::close(fd_);
}

TFileZipInput::TOpenResult TFileZipInput::Open(const std::string& path) {
  if (path.empty()) return TOpenResult::Missing;
  // Not blocking: a pipe named like an archive must not hang the program.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0)
    return errno == ENOENT || errno == ENOTDIR ? TOpenResult::Missing : TOpenResult::Failed;
  struct stat st {};
  const bool statted = ::fstat(fd_, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    // A path that exists but is not a regular file is reported as Missing, like no file at all;
    // only a failing fstat counts as Failed.
    return statted ? TOpenResult::Missing : TOpenResult::Failed;
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  return TOpenResult::Opened;
}

std::size_t TFileZipInput::ReadAt(std::uint64_t pos, void* buffer, std::size_t len) {
  std::size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < len) {
    const ssize_t n = ::pread(fd_, out + done, len - done, static_cast<off_t>(pos + done));
    // An interrupted read is retried; end of file (0) or any other error ends the loop with a
    // short count.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t TMemoryZipInput::ReadAt(std::uint64_t pos, void* buffer, std::size_t len) {
  if (pos >= bytes_.size()) return 0;
  // For a 10-byte view, pos 8 and len 5 copy 2 bytes.
  const std::size_t n = std::min<std::uint64_t>(len, bytes_.size() - pos);
  std::memcpy(buffer, bytes_.data() + pos, n);
  return n;
}

}  // namespace zk
