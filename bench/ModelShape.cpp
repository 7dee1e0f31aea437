/*
 * Builds a deterministic synthetic game list for a given percent: one splitmix64 generator, seeded
 * from the percent, drives every choice. Shared rom file names (generic ones and PAL names) go
 * into RomNames first. Clone counts are then spread over the sets. Each parent entry is followed
 * by its clones, which copy the parent's rom lines and sometimes swap in a new CRC. Totals are
 * tallied at the end.
 */
#include "ModelShape.h"

#include <array>
#include <unordered_set>

namespace zkbench {
namespace {

// splitmix64: small, fast and the same everywhere.
struct Random {
  // The only state: the same seed always yields the same sequence.
  std::uint64_t State;
  std::uint64_t Next() {
    std::uint64_t z = (State += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Reduces Next() modulo n, so n must be positive.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // True for about percent calls in every hundred.
  bool Chance(int percent) { return Below(100) < percent; }
};

constexpr std::array<const char*, 40> kSyllables = {
    "ba", "ko", "ri", "ma", "tu", "ne", "sa", "do", "gi", "le", "pu", "ze", "fa", "hi",
    "jo", "ka", "lu", "mo", "ni", "po", "ra", "si", "ta", "vo", "wa", "xe", "yu", "zo",
    "bl", "cr", "dr", "gr", "pr", "st", "tr", "sf", "mk", "ss", "nb", "ds"};
constexpr std::array<const char*, 12> kCloneSuffixes = {"j", "u", "a", "b", "2", "3",
                                                        "h", "k", "w", "e", "o", "bl"};
constexpr std::array<const char*, 8> kRegions = {"World", "Japan", "US",      "Europe",
                                                 "Asia",  "Korea", "bootleg", "set 2"};

// Writes index in base 40, lowest digit first, one syllable per digit. Names are distinct for
// indices below 64,000. For example, 41 gives "ko", then "ko", then "ba": "kokoba".
std::string SetName(int index) {
  std::string name;
  for (int i = 0; i < 3; ++i) {
    name += kSyllables[static_cast<size_t>(index % 40)];
    index /= 40;
  }
  return name;
}

// Upper-cases the first letter, which assumes a lower-case letter; every syllable starts with one.
std::string Title(const std::string& name) {
  std::string t = name;
  t[0] = static_cast<char>(t[0] - 'a' + 'A');
  return t;
}

}  // namespace

// Fills the digits from the last one, four bits at a time, so 0x1a gives "0000001a".
std::string CrcText(std::uint32_t crc) {
  static const char* kHex = "0123456789abcdef";
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, crc >>= 4) s[static_cast<size_t>(i)] = kHex[crc & 15];
  return s;
}

ModelShape MakeModelShape(int percent) {
  ModelShape shape;
  // The seed depends on percent, so each scale has its own fixed list.
  Random rnd{0x5eed0000ULL + static_cast<std::uint64_t>(percent)};
  const int sets = 14000 * percent / 100;
  const int clones = 26000 * percent / 100;
  std::unordered_set<std::uint32_t> usedCrcs;
  // Never returns 0, which marks a rom without dump, and never repeats a CRC, so usedCrcs ends up
  // counting the distinct CRCs.
  auto newCrc = [&] {
    for (;;) {
      const auto crc = static_cast<std::uint32_t>(rnd.Next());
      if (crc != 0 && usedCrcs.insert(crc).second) return crc;
    }
  };
  // Returns the index of the appended name. Names are not deduplicated.
  auto addName = [&](std::string name) {
    shape.RomNames.push_back(std::move(name));
    return static_cast<std::uint32_t>(shape.RomNames.size() - 1);
  };
  // Generic names recur across unrelated sets, as "1.bin" or "u12" do.
  std::vector<std::uint32_t> generic;
  for (int i = 1; i <= 400; ++i) {
    generic.push_back(addName(std::to_string(i).append(".bin")));
    generic.push_back(addName(std::string("ic").append(std::to_string(i))));
    generic.push_back(addName(std::string("u").append(std::to_string(i)).append(".bin")));
  }
  // Programmable logic that is often not dumped.
  std::vector<std::uint32_t> pals;
  for (int i = 1; i <= 300; ++i)
    pals.push_back(addName(std::string("pal16l8.u").append(std::to_string(i))));

  // Clones per set: most sets have none or one, a few have many.
  std::vector<int> cloneCount(static_cast<size_t>(sets), 0);
  for (int c = 0; c < clones; ++c) {
    // 70% of clones land on any set and 30% on the first tenth, which gives those sets many
    // clones. max keeps the argument to Below positive.
    const int s = rnd.Chance(70) ? rnd.Below(sets) : rnd.Below(std::max(1, sets / 10));
    ++cloneCount[static_cast<size_t>(s)];
  }

  for (int s = 0; s < sets; ++s) {
    const std::string name = SetName(s);
    Entry parent{name, Title(name) + " (" + kRegions[0] + ")", -1, {}};
    const int lines = 1 + rnd.Below(rnd.Chance(75) ? 15 : 17);
    for (int l = 0; l < lines; ++l) {
      std::uint32_t romName;
      if (rnd.Chance(12))
        romName = generic[static_cast<size_t>(rnd.Below(static_cast<int>(generic.size())))];
      else
        romName = addName(name + "." + std::to_string(l + 1) + (l % 3 ? "a" : "e"));
      parent.Roms.push_back({newCrc(), romName});
    }
    if (rnd.Chance(9)) {  // one or two roms without dump
      const int n = 1 + rnd.Below(2);
      for (int k = 0; k < n; ++k)
        parent.Roms.push_back({0, pals[static_cast<size_t>(rnd.Below(300))]});
    }
    // Taken before the push, so clones point at their parent, which always precedes them.
    const int parentIndex = static_cast<int>(shape.Entries.size());
    shape.Entries.push_back(parent);
    for (int c = 0; c < cloneCount[static_cast<size_t>(s)]; ++c) {
      const std::string suffix = c < static_cast<int>(kCloneSuffixes.size())
                                     ? kCloneSuffixes[static_cast<size_t>(c)]
                                     : std::to_string(c);
      // A clone copies all parent lines, no-dump lines and names included.
      Entry clone{name + suffix,
                  Title(name) + " (" + kRegions[static_cast<size_t>(1 + c % 7)] + ")", parentIndex,
                  parent.Roms};
      for (RomLine& line : clone.Roms) {
        // Changes the CRC under the same file name in 13% of dumped lines.
        if (line.Crc != 0 && rnd.Chance(13)) line.Crc = newCrc();  // another revision
      }
      shape.Entries.push_back(std::move(clone));
    }
  }
  shape.Sets = sets;
  shape.Clones = clones;
  for (const Entry& e : shape.Entries) {
    shape.Lines += static_cast<int>(e.Roms.size());
    for (const RomLine& line : e.Roms) shape.NoDumpLines += line.Crc == 0;
  }
  shape.DistinctCrcs = static_cast<int>(usedCrcs.size());
  return shape;
}

}  // namespace zkbench
