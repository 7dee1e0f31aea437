#include "gamedb/GamesList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "util/Errors.h"
#include "util/TextCompare.h"

namespace zk {

namespace {
std::string WithTrailingSlash(std::string dir) {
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
  ZipMaster->OnCRC32Error = [this](const std::string&, std::uint32_t, std::uint32_t,
                                   bool& doExtract) {
    doExtract = false;
    ZipMaster->ErrCode = 20;
    ZipMaster->Message = "Bad CRC. Archive is corrupted.";
  };
  ZipMaster->LoadZipLibrary();
  ZipMaster->LoadUnzipLibrary();
  if (ZipMaster->ErrCode != 0) {
    if (OnFatalError) OnFatalError(kZipLibrariesMissingText);
    if (OnTerminate) OnTerminate();
    throw EZkError(kZipLibrariesMissingText);
  }
}

TGamesList::~TGamesList() {
  Clear();
  ZipMaster.reset();
  TZipMaster::UnloadZipLibrary();
  TZipMaster::UnloadUnzipLibrary();
}

void TGamesList::Clear() {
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
  OnProgress(total == 0 ? 100 : static_cast<int>(static_cast<long long>(index) * 100 / total));
}

void TGamesList::ReportStatus(const std::string& text) const {
  if (OnStatus) OnStatus(text);
}

TGame* TGamesList::FindOrAddGame(const std::string& name, const std::string& description) {
  const int index = IndexOf(name);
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
  if (TClone* clone = nullptr; Clones.Lookup(name, clone)) return clone->Game;
  const int at = IndexOf(name);
  return at >= 0 ? Objects(at) : nullptr;
}

std::string GamesUsingRomFileName(std::string_view key) {
  const size_t blank = key.rfind(' ');
  return std::string(blank == std::string_view::npos ? key : key.substr(0, blank));
}

std::vector<std::pair<std::string, TGame*>> TGamesList::GamesUsingRomEntries(
    const std::string& key) const {
  std::vector<std::pair<std::string, TGame*>> entries;
  TRom* rom = nullptr;
  bool byName = false;
  // The first rom of the key, through the indexes' hashes.
  if (!Roms.Lookup(key, rom)) {
    if (!NoDumpRoms.Lookup(key, rom)) return entries;
    byName = true;
  }
  auto entryName = [&](const TClone* clone, int i) {
    return (byName ? key : clone->RomNameInClone(key)) + " " + std::to_string(i);
  };
  const int count = rom->Clones.Count();
  if (count == 1) {  // most roms: one member game, one entry
    const TClone* clone = rom->Clones.Objects(0);
    entries.emplace_back(entryName(clone, 0), clone->Game);
    return entries;
  }
  // Parents first, so that a game is named by its parent entry's file name
  // whenever the parent uses the rom. Each game once: the games taken are
  // remembered aside (a rom of a thousand clones must not cost a million
  // comparisons).
  std::unordered_set<const TGame*> taken;
  auto take = [&](const TGame* game) {
    // Most roms have a few users: a look at the entries beats a set.
    if (count <= 16) {
      for (const auto& entry : entries)
        if (entry.second == game) return false;
      return true;
    }
    return taken.insert(game).second;
  };
  for (int i = 0; i < count; ++i) {
    const TClone* clone = rom->Clones.Objects(i);
    if (clone->Name == clone->Game->Name && take(clone->Game))
      entries.emplace_back(entryName(clone, i), clone->Game);
  }
  for (int i = 0; i < count; ++i) {
    const TClone* clone = rom->Clones.Objects(i);
    if (take(clone->Game)) entries.emplace_back(entryName(clone, i), clone->Game);
  }
  // In the order of a sorted string list: the texts differ by their numbers.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
  return entries;
}

std::unique_ptr<TStringList<TGame>> TGamesList::GamesUsingRom(const std::string& key) const {
  std::vector<std::pair<std::string, TGame*>> entries = GamesUsingRomEntries(key);
  if (entries.empty()) return nullptr;
  auto result = std::make_unique<TStringList<TGame>>(TListOrder::Sorted, TDuplicates::Ignore);
  result->AddObjects(std::move(entries));
  return result;
}

}  // namespace zk
