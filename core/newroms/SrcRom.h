#pragma once

#include <cstdint>
#include <string>

namespace zk {

class TRom;

// How the game database uses a rom found in a dropped archive.
inline constexpr std::uint8_t kSrcNotClassified = 0;
inline constexpr std::uint8_t kSrcRenamed = 1;   // a set uses it under another file name
inline constexpr std::uint8_t kSrcSameName = 2;  // under this name, or known by name (no dump)

// One distinct rom content (CRC) found in the dropped archives.
class TSrcRom {
 public:
  // The member's file name as stored in its archive (letter case kept),
  // without any folder part the archive gave it.
  std::string Name;
  std::string Crc;  // 8 lower-case hex digits
  std::uint8_t Status = kSrcNotClassified;
  std::string ZipFile;  // the dropped archive, as dropped
  TRom* Rom = nullptr;  // the database's rom it was recognised as; not owned
};

}  // namespace zk
