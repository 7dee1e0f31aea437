/*
 * Sets up the game database's directories and archive component, tears down its owned objects,
 * forwards progress and counts to the optional callbacks, and looks up games, sets and rom users
 * by name or CRC. The constructors need the archive libraries; Clear releases roms, then clones,
 * then games.
 */
#include "gamedb/GamesList.h"

#include <filesystem>
#include <system_error>

#include "util/Errors.h"

namespace zk {

namespace {
std::string WithTrailingSlash(std::string dir) {
  // An empty text becomes "/"; "/home/app" becomes "/home/app/", and a text already ending in "/"
  // is kept.
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}
}  // namespace

TGamesList::TGamesList() : TStringList<TGame>(TListOrder::Unsorted) {
  AppDir = WithTrailingSlash(std::filesystem::current_path().string());
  WorkDir = AppDir;
  StartZipMaster();
}

TGamesList::TGamesList(const std::string& appDir, const std::string& workDir)
    : TStringList<TGame>(TListOrder::Unsorted) {
  AppDir = WithTrailingSlash(appDir);
  WorkDir = workDir.empty() ? WithTrailingSlash(std::filesystem::current_path().string())
                            : WithTrailingSlash(workDir);
  if (!workDir.empty()) {
    std::error_code ec;
    std::filesystem::current_path(workDir, ec);
    if (ec) throw EZkError("Cannot enter the work directory " + workDir + ": " + ec.message());
  }
  StartZipMaster();
}

void TGamesList::StartZipMaster() {
  ZipMaster = std::make_unique<TZipMaster>();
  // A member whose CRC does not match is not extracted: ErrCode 20 and the message tell the caller
  // the archive is damaged.
  ZipMaster->OnCRC32Error = [this](const std::string&, std::uint32_t, std::uint32_t,
                                   bool& doExtract) {
    doExtract = false;
    ZipMaster->ErrCode = 20;
    ZipMaster->Message = "Bad CRC. Archive is corrupted.";
  };
  ZipMaster->LoadZipLibrary();
  ZipMaster->LoadUnzipLibrary();
  // A nonzero ErrCode after both loads means at least one library failed; the callbacks run before
  // the throw so the user sees the box.
  if (ZipMaster->ErrCode != 0) {
    if (OnFatalError) OnFatalError(kZipLibrariesMissingText);
    if (OnTerminate) OnTerminate();
    throw EZkError(kZipLibrariesMissingText);
  }
}

TGamesList::~TGamesList() {
  Clear();
  // The component goes before its libraries are unloaded.
  ZipMaster.reset();
  TZipMaster::UnloadZipLibrary();
  TZipMaster::UnloadUnzipLibrary();
}

void TGamesList::Clear() {
  // Roms and Clones free what they own first; each game's own lists only refer to them.
  Roms.Clear();
  Clones.Clear();
  displacedClones_.clear();
  for (int i = 0; i < Count(); ++i) delete Objects(i);
  TStringList<TGame>::Clear();
}

void TGamesList::ReportCounts() const {
  if (OnSetsCount) OnSetsCount(SetsCount());
  if (OnClonesCount) OnClonesCount(ClonesCount());
  if (OnRomsCount) OnRomsCount(RomsCount());
}

void TGamesList::ReportProgress(int index, int total) const {
  if (!OnProgress) return;
  // The product is taken in long long so index * 100 cannot overflow int; index 3 of total 4 gives
  // 75.
  OnProgress(total == 0 ? 100 : static_cast<int>(static_cast<long long>(index) * 100 / total));
}

void TGamesList::ReportStatus(const std::string& text) const {
  if (OnStatus) OnStatus(text);
}

TGame* TGamesList::FindOrAddGame(const std::string& name, const std::string& description) {
  const int index = IndexOf(name);
  // An existing game keeps its clones; only its description takes the latest text.
  if (index >= 0) {
    TGame* game = Objects(index);
    game->Description = description;
    return game;
  }
  auto* game = new TGame(name, description, this);
  AddObject(name, game);
  return game;
}

TGame* TGamesList::SetOfName(std::string_view name) const {
  // The clone index comes first, so a member game's name resolves to its parent set.
  if (TClone* clone = nullptr; Clones.Lookup(name, clone)) return clone->Game;
  const int at = IndexOf(name);
  return at >= 0 ? Objects(at) : nullptr;
}

std::unique_ptr<TStringList<TGame>> TGamesList::GamesUsingRom(const std::string& key) const {
  TRom* rom = nullptr;
  bool byName = false;
  // A stored CRC wins over a no-dump file name; byName marks that the key itself is the file name.
  if (const int i = Roms.IndexOf(key); i >= 0) {
    rom = Roms.Objects(i);
  } else if (const int n = NoDumpRoms.IndexOf(key); n >= 0) {
    rom = NoDumpRoms.Objects(n);
    byName = true;
  } else {
    return nullptr;
  }
  auto result = std::make_unique<TStringList<TGame>>(TListOrder::Sorted, TDuplicates::Ignore);
  auto entryName = [&](const TClone* clone, int i) {
    // The position suffix keeps keys distinct in a list that ignores duplicates: "prg.bin" at
    // position 2 gives "prg.bin 2".
    return (byName ? key : clone->RomNameInClone(key)) + " " + std::to_string(i);
  };
  // Parents first, so that a game is named by its parent entry's file name
  // whenever the parent uses the rom.
  for (int i = 0; i < rom->Clones.Count(); ++i) {
    const TClone* clone = rom->Clones.Objects(i);
    if (clone->Name == clone->Game->Name) result->AddObject(entryName(clone, i), clone->Game);
  }
  for (int i = 0; i < rom->Clones.Count(); ++i) {
    const TClone* clone = rom->Clones.Objects(i);
    // Games a parent entry already added are skipped, so each game appears once.
    if (result->IndexOfObject(clone->Game) < 0) result->AddObject(entryName(clone, i), clone->Game);
  }
  return result;
}

std::string GamesUsingRomFileName(std::string_view key) {
  const size_t blank = key.rfind(' ');
  // A key without a blank is returned whole.
  return std::string(blank == std::string_view::npos ? key : key.substr(0, blank));
}

}  // namespace zk
