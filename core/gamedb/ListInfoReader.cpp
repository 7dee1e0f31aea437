#include <filesystem>
#include <string_view>
#include <system_error>

#include "gamedb/GamesList.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

// The first word of a text, lower-cased for comparison with a keyword.
std::string FirstWord(std::string_view text) {
  return FoldCase(BeforeFirst(text, ' '));
}

// The CRC of a normalized rom line: the word after " crc ", as written.
std::string RomLineCrc(const std::string& line) {
  const size_t at = line.find(" crc ");
  if (at == std::string::npos) return {};
  return CompactSpaces(ExtractField(std::string_view(line).substr(at), ' ', ' ', 2));
}

// The file name of a normalized rom line: the word after "name", lower case.
std::string RomLineName(const std::string& line) {
  size_t at = line.find("name");
  if (at == std::string::npos) at = 0;
  return FoldCase(CompactSpaces(ExtractField(std::string_view(line).substr(at), ' ', ' ', 1)));
}

bool IsNeoGeoBiosFile(const std::string& name) {
  return name == "ng-sfix.rom" || name == "neo-geo.rom" || name == "ng-sm1.rom";
}

}  // namespace

TRom* TGamesList::LinkListedRom(TClone* clone, const std::string& crc, const std::string& romName) {
  TRom* rom = nullptr;
  if (IsNeoGeoBiosFile(romName)) {
    // Every Neo-Geo game's BIOS files go once into the BIOS set.
    TClone* bios = nullptr;
    Clones.Lookup("neogeo", bios);
    if (!bios || bios->Roms.IndexOf(romName) >= 0) return nullptr;
    rom = new TRom(crc);
    Roms.PutObject(crc, rom);
    bios->LinkRom(romName, rom, crc);
  } else {
    rom = clone->AddRom(*this, crc, romName);
  }
  if (crc == kNoDumpCrc) NoDumpRoms.PutObject(romName, rom);
  return rom;
}

TGame* TGamesList::GameOfEntry(const std::string& name, const std::string& description,
                               const std::string& cloneOf) {
  if (cloneOf.empty()) return FindOrAddGame(name, description);
  const int at = IndexOf(cloneOf);
  return at >= 0 ? Objects(at) : FindOrAddGame(cloneOf, cloneOf);
}

void TGamesList::LoadGames() {
  Clear();
  NoDumpRoms.Clear();
  std::error_code ec;
  if (std::filesystem::exists(AppDir + "games.dat", ec)) {
    LoadFromCache();
    return;
  }
  // Whatever happens from here on, the cache is written and the emulator's
  // output removed before an error reaches the caller.
  auto finish = [this] {
    SaveToCache(AppDir + "games.dat");
    DeleteWorkFiles({"infos.txt", "infos.xml", "temp.bat"});
  };
  try {
    ReportStatus("Creating batch... (on hangs, look at dos console)");
    if (RunEmulator("-listinfo", "infos.txt") == 0) {
      ReportStatus("Extracting Games...");
      WorkList.Clear();
      LoadFromFile(WorkList, WorkDir + "infos.txt");
      if (OnVersion) OnVersion(MameVersion);
      FindOrAddGame("neogeo", "Neo-Geo Bios")->AddClone("neogeo", "Neo-Geo Bios");
      ReadListInfo();
    } else {
      // Emulators since the early 2000s only describe their machines in
      // XML, a list of some 250 MB: it is read while the emulator writes it.
      ReadEmulatorListXml();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TGamesList::ReadListInfo() {
  const int count = WorkList.Count();
  int i = 0;
  std::string line;  // normalized form of line i
  auto advance = [&] {
    ++i;
    line = CompactSpaces(WorkList.Strings(i));  // EListIndexError past the end
  };
  while (i < count) {
    ReportProgress(i, count - 1);
    ReportCounts();
    while (i < count && FirstWord(WorkList.Strings(i)) != "game") ++i;
    if (i >= count) break;
    line = CompactSpaces(WorkList.Strings(i));
    do advance();
    while (FirstWord(line) != "name");
    const std::string name = AfterLast(line, ' ');
    do advance();
    while (FirstWord(line) != "description");
    // The quoted text as it stands on the line: blanks inside are the
    // description's own.
    const std::string description = ExtractField(WorkList.Strings(i), '"', '"', 1);
    do advance();
    while (FirstWord(line) != "cloneof" && FirstWord(line) != "rom");
    const std::string cloneOf = FirstWord(line) == "cloneof" ? AfterLast(line, ' ') : std::string();
    TClone* clone = GameOfEntry(name, description, cloneOf)->AddClone(name, description);
    while (FirstWord(line) != "rom") advance();
    while (FirstWord(line) == "rom") {
      LinkListedRom(clone, RomLineCrc(line), RomLineName(line));
      advance();
    }
  }
}

}  // namespace zk
