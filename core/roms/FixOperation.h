#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "util/TextUtils.h"

// The fix-operation lines that the audit writes and the repair carries out:
// 0xA4, the keyword, 0xA4, then each argument followed by 0xA4 (a few lines
// leave out the last one; they read the same through ExtractA4Field).
namespace zk::fixop {

inline constexpr const char* kRenameFile = "renamefile";  // old path, new path
inline constexpr const char* kCopyFile = "copyfile";      // source path, destination path
inline constexpr const char* kExtractRom = "extractrom";  // zip path, member name
// source member name, destination zip path, new member name, CRC
inline constexpr const char* kZipFile = "zipfile";
inline constexpr const char* kDeleteRom = "deleterom";    // zip path, member name, CRC
inline constexpr const char* kDeleteFile = "deletefile";  // path, or the extracted copy's name

// The line of those fields (keyword first), closed by a last 0xA4 or not.
inline std::string Line(std::initializer_list<std::string_view> fields, bool closed = true) {
  std::string line;
  for (std::string_view field : fields) {
    line += kSepA4;
    line += field;
  }
  if (closed) line += kSepA4;
  return line;
}

}  // namespace zk::fixop
