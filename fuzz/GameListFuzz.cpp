// libFuzzer target: the game-list readers on arbitrary bytes. The first byte
// chooses the text reader (even) or the XML reader (odd); the rest is the
// list. Errors the readers report are expected; crashes, leaks and undefined
// behaviour are not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gamedb/GamesList.h"
#include "util/Errors.h"
#include "util/TextFile.h"

namespace {

zk::TGamesList& Games() {
  static zk::TGamesList games;
  return games;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view list(reinterpret_cast<const char*>(data) + 1, size - 1);
  zk::TGamesList& games = Games();
  games.Clear();
  games.RomsByName.Clear();
  games.NoDumpRoms.Clear();
  games.FindOrAddGame("neogeo", "Neo-Geo Bios")->AddClone("neogeo", "Neo-Geo Bios");
  try {
    if (data[0] % 2 == 0) {
      games.WorkList.Clear();
      for (std::string_view line : zk::SplitLines(list)) games.WorkList.Add(std::string(line));
      games.ReadListInfo();
    } else {
      games.ReadListXmlText(list);
    }
  } catch (const zk::EZkError&) {
  }
  return 0;
}
