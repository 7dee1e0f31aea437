#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A synthetic game list with the shape of the emulator's: parents with their
// clones, clones sharing most of their parent's roms (some under the same
// file name with another CRC), generic file names shared across sets, and
// roms without a dump. Deterministic for a given scale.
namespace zkbench {

struct RomLine {
  std::uint32_t Crc;   // 0 for a rom without dump
  std::uint32_t Name;  // index into ModelShape::RomNames
};

struct Entry {
  std::string Name;
  std::string Description;
  int Parent;  // index of the parent entry, -1 for a parent
  std::vector<RomLine> Roms;
};

struct ModelShape {
  std::vector<Entry> Entries;  // parents before their clones
  std::vector<std::string> RomNames;
  int Sets = 0;
  int Clones = 0;
  int Lines = 0;
  int NoDumpLines = 0;
  int DistinctCrcs = 0;
};

// percent of the real list: 14,000 sets, 26,000 clones, 336,000 rom lines,
// about 146,000 distinct CRCs and 5,500 no-dump lines at 100.
ModelShape MakeModelShape(int percent);

// The 8 lower-case hex digits of crc.
std::string CrcText(std::uint32_t crc);

}  // namespace zkbench
