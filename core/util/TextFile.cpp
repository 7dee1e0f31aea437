/*
 * Reads, splits and atomically writes text files with POSIX calls, turning any failure into an
 * EZkError that carries the path and the errno text. Lines end in CR LF, LF or CR: LineEnd and
 * NextLineStart define this once, and SplitLines, TFileLines and LoadFromFile all use them.
 * TFileLines keeps a sliding window over the file. TAtomicFile writes into a mkstemp file beside
 * the target, then runs fsync, close and rename in Commit.
 */
#include "util/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/Errors.h"

namespace zk {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw EZkError(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("Cannot open file", path);
  std::string bytes;
  struct stat st {};
  // The size is only a capacity hint; a failed fstat or a size of zero still reads the whole file.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      Fail("Cannot read file", path);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::string ReadFileHead(const std::string& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("Cannot open file", path);
  // The buffer is sized for the limit and then cut to the bytes actually read, so a shorter file
  // gives a shorter string.
  std::string bytes(limit, '\0');
  size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::read(fd, bytes.data() + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      Fail("Cannot read file", path);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

size_t LineEnd(std::string_view text, size_t start) {
  // find_first_of("\r\n") tests every byte against the set one by one; two
  // vectorised memchr calls are an order of magnitude faster on 36 MB of
  // games.dat: the next LF, then a CR before it (lines end in CR LF).
  const char* begin = text.data() + start;
  // start must not exceed text.size(). For "ab\r\ncd" and start 0, the LF is at 3 and the CR at 2,
  // so the result is 2.
  const size_t rest = text.size() - start;
  const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', rest));
  const size_t upTo = lf ? static_cast<size_t>(lf - begin) : rest;
  const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', upTo));
  return start + (cr ? static_cast<size_t>(cr - begin) : upTo);
}

TFileLines::TFileLines(const std::string& path) : path_(path), window_(size_t{1} << 20, '\0') {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot open file", path);
}

TFileLines::~TFileLines() {
  ::close(fd_);
}

bool TFileLines::Next(std::string_view& line) {
  for (;;) {
    const std::string_view text(window_.data(), size_);
    // A line is taken once its LF is in the window (a CR at the window's
    // edge may be the first half of a CR LF), or at the end of the file.
    if (pos_ < size_ && (atEnd_ || std::memchr(text.data() + pos_, '\n', size_ - pos_))) {
      const size_t end = LineEnd(text, pos_);
      line = text.substr(pos_, end - pos_);
      // At the end of text NextLineStart returns end + 1. For a last line "ab" without an ending,
      // end is 2 and the clamp keeps pos_ at 2.
      pos_ = std::min(NextLineStart(text, end), size_);
      return true;
    }
    if (atEnd_) return false;
    Refill();
  }
}

void TFileLines::Refill() {
  const size_t rest = size_ - pos_;
  // The unfinished line moves to the front, which invalidates the view returned by the previous
  // Next.
  std::memmove(window_.data(), window_.data() + pos_, rest);
  size_ = rest;
  pos_ = 0;
  // A full window with no LF means one line fills it, so the window doubles before the read.
  if (size_ == window_.size()) window_.resize(window_.size() * 2);  // a longer line
  for (;;) {
    const ssize_t n = ::read(fd_, window_.data() + size_, window_.size() - size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("Cannot read file", path_);
    // At end of file n is 0, so size_ is unchanged and Next hands out the remaining text as the
    // last line.
    if (n == 0) atEnd_ = true;
    size_ += static_cast<size_t>(n);
    return;
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = LineEnd(text, start);
    lines.push_back(text.substr(start, end - start));
    start = NextLineStart(text, end);
  }
  return lines;
}

void LoadFromFile(TStringListBase& lines, const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  lines.Clear();
  for (std::string_view line : SplitLines(bytes)) lines.Add(std::string(line));
}

// The temporary file lies in the same directory so that the rename in Commit stays on one
// filesystem.
TAtomicFile::TAtomicFile(std::string path) : path_(std::move(path)), temp_(path_ + ".tmp-XXXXXX") {
  fd_ = ::mkstemp(temp_.data());
  if (fd_ < 0) Fail("Cannot create a file beside", path_);
  ::fchmod(fd_, 0644);
}

TAtomicFile::~TAtomicFile() {
  Discard();
}

void TAtomicFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
  // Setting fd_ to -1 makes a second Discard, including the one in the destructor, do nothing.
  fd_ = -1;
}

void TAtomicFile::Write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is treated as an error so that the loop cannot spin without progress.
    if (n <= 0) {
      // close and unlink may change errno, and Fail reports errno, so it is saved and restored.
      const int error = errno;
      Discard();
      errno = error;
      Fail("Cannot write", path_);
    }
    done += static_cast<size_t>(n);
  }
}

void TAtomicFile::Commit() {
  const int fd = fd_;
  // fd_ is cleared first so that the destructor neither closes the descriptor again nor unlinks a
  // file already renamed.
  fd_ = -1;
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp_.c_str());
    errno = error;
    Fail("Cannot write", path_);
  }
  // The rename replaces path in one step, so readers see either the old file or the whole new one.
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_.c_str());
    errno = error;
    Fail("Cannot replace", path_);
  }
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  TAtomicFile file(path);
  file.Write(bytes);
  file.Commit();
}

void SaveToFile(const TStringListBase& lines, const std::string& path) {
  std::string bytes;
  for (int i = 0; i < lines.Count(); ++i) {
    bytes += lines.Strings(i);
    // Every line ends in CR LF, the last one included, so a list with no lines writes an empty
    // file.
    bytes += "\r\n";
  }
  WriteFileAtomically(path, bytes);
}

}  // namespace zk
