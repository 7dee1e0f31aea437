#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/StringList.h"

namespace zk {

// The lines of a text: each ends with CR LF, LF or CR; a last line without
// an ending counts.
std::vector<std::string_view> SplitLines(std::string_view text);

// For a walk over the lines in place (what SplitLines returns, without the
// vector): where the line that starts at start ends (its CR or LF, or the
// end of text), and where the next line starts after a line ending at end.
size_t LineEnd(std::string_view text, size_t start);
inline size_t NextLineStart(std::string_view text, size_t end) {
  const bool crLf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
  return end + (crLf ? 2 : 1);
}

// The lines of a file (the rules of SplitLines) read through a window that
// grows only for a line longer than itself: for a file too large to hold
// whole beside what is built from it.
class TFileLines {
 public:
  // EZkError when the file cannot be opened.
  explicit TFileLines(const std::string& path);
  ~TFileLines();
  TFileLines(const TFileLines&) = delete;
  TFileLines& operator=(const TFileLines&) = delete;

  // The next line, valid until the next call; false after the last one.
  // EZkError when the file cannot be read.
  bool Next(std::string_view& line);

 private:
  // Keeps the unread rest of the window and reads on.
  void Refill();
  std::string path_;
  int fd_ = -1;
  std::string window_;  // window_[0, size_) holds bytes read
  size_t size_ = 0;
  size_t pos_ = 0;  // where the next line starts
  bool atEnd_ = false;
};

// Replaces the list's lines with the lines of a text file, read whole. A line
// ends with CR LF, LF or CR; a last line without an ending counts; the
// objects are none. EZkError when the file cannot be read.
void LoadFromFile(TStringListBase& lines, const std::string& path);

// Writes the keys of the list as lines, each followed by CR LF, to a
// temporary file beside path that then replaces path, so that path is either
// the old file or the whole new one. EZkError when it cannot be written.
void SaveToFile(const TStringListBase& lines, const std::string& path);

// Writes bytes to path through a temporary file beside it and a rename.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

// A file written piece by piece into a temporary file beside path, flushed
// to disk and renamed over path by Commit: readers see the old file or the
// whole new one. Without Commit the temporary file is removed. EZkError when
// the temporary file cannot be made or written.
class TAtomicFile {
 public:
  explicit TAtomicFile(std::string path);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  void Discard();
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// At most the first limit bytes of the file, EZkError when it cannot be read.
std::string ReadFileHead(const std::string& path, size_t limit);

// The whole file, EZkError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace zk
