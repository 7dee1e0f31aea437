// The scan of the rom directories and their caches: "zelkovane.dat" in a
// writable directory, "zelkovane<n>.dat" in AppDir for a read-only one (its
// line 2 names the directory). Line 1 is the format "1.20"; each further
// line is 0xA4 archive 0xA4 member 0xA4 crc 0xA4.
//
// A cache is trusted for every archive that has not changed since: beside
// each cache the program keeps the size and modification time of the
// directory's archives (ArchiveStamps), and a start that uses the cache
// re-reads only archives added or changed since and drops those removed.
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "gamedb/GamesList.h"
#include "roms/ArchiveStamps.h"
#include "roms/ChangingDirs.h"
#include "roms/PathsList.h"
#include "util/FileUtils.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"
#include "zip/ZipDirEntry.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
constexpr const char* kCacheFormat = "1.20";

bool IsFolderEntry(const std::string& name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// First two lines of a cache file, read from its first block; a file of
// fewer than two lines gives an empty format (it is no cache).
void CacheHeader(const std::string& file, std::string& format, std::string& dir) {
  std::ifstream in(file, std::ios::binary);
  std::string head(8192, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  const std::vector<std::string_view> lines = SplitLines(head);
  format = lines.size() >= 2 ? std::string(lines[0]) : std::string();
  dir = lines.size() >= 2 ? std::string(lines[1]) : std::string();
}

std::string_view ArchiveOfLine(std::string_view line) {
  std::string_view field[2];
  SplitFields(line, kSepA4, field, 1);
  return field[1];
}

// Writes a directory's cache lines (or removes its cache when they hold no
// member line), then the stamps of the archives they came from.
void SaveCache(const TStrings& lines, const std::string& cacheFile, const std::string& appDir,
               const std::string& dirName, const std::vector<TArchiveStamp>& archives) {
  if (lines.Count() > 2) {
    SaveToFile(lines, cacheFile);
  } else {
    std::error_code ec;
    fs::remove(cacheFile, ec);
  }
  WriteArchiveStamps(appDir, dirName, archives);
}

// Removes the files an archive change of the program leaves behind when it
// is stopped half-way (new archives not yet in place, copies not finished).
void RemoveLeftovers(const std::string& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(".zk-edit-", 0) == 0 || name.rfind(".zk-copy-", 0) == 0) {
      std::error_code removeError;
      fs::remove(it->path(), removeError);
    }
  }
}

}  // namespace

bool TPathsList::ReadArchive(TPath* dir, const std::string& name, TStrings& lines,
                             TZipRomBatch& batch) {
  TZipMaster& zip = *RomsZipMaster;
  zip.SetZipFileName(dir->Name + name);
  if (zip.ErrCode != 0) {
    if (ShowErrorBox) ShowErrorBox("File \"" + name + "\": " + zip.Message);
    zip.ErrCode = 0;
    return false;
  }
  TFile* file = dir->FindOrAddFile(name);
  for (int e = 0; e < zip.EntryCount(); ++e) {
    const ZipDirEntry& entry = zip.Entries()[static_cast<size_t>(e)];
    const std::string member = ScannedMemberName(entry.FileName);
    const std::string crc = CrcToText(entry.Crc32);
    if (!IsFolderEntry(member)) TZipRom::Create(file, member, crc, &batch);
    lines.Add(std::string(1, kSepA4) + name + kSepA4 + member + kSepA4 + crc + kSepA4);
  }
  return true;
}

void TPathsList::ScanDirectory(TPath* dir, const std::vector<TArchiveStamp>& archives, int& done,
                               int total, TStrings& lines, TZipRomBatch& batch) {
  lines.Clear();
  lines.Add(kCacheFormat);
  lines.Add(dir->Name);
  for (const TArchiveStamp& archive : archives) {
    ++done;
    if (done % (total / 50 + 1) == 0) DoProgress(done, total);
    ReadArchive(dir, archive.Name, lines, batch);
  }
}

void TPathsList::UseCache(TPath* dir, const std::string& cacheFile,
                          const std::vector<TArchiveStamp>& archives, const std::string& appDir,
                          TZipRomBatch& batch) {
  const std::string bytes = ReadWholeFile(cacheFile);
  const std::vector<std::string_view> lines = SplitLines(bytes);
  // The archives the cache lists (its lines come archive by archive).
  std::unordered_set<std::string_view> cached;
  std::string_view previous;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string_view archive = ArchiveOfLine(lines[i]);
    if (i == 2 || archive != previous) cached.insert(archive);
    previous = archive;
  }

  // Archives to read again: changed since their stamp, or unknown. Without
  // stamps (a cache of an earlier version) only the cache can tell what is
  // known, and an archive it lists is taken as it stands.
  TArchiveStampMap stamps;
  const bool stamped = ReadArchiveStamps(appDir, dir->Name, stamps);
  std::unordered_set<std::string_view> stale;
  std::unordered_set<std::string_view> onDisk;
  for (const TArchiveStamp& archive : archives) {
    onDisk.insert(archive.Name);
    const auto known = stamps.find(archive.Name);
    const bool fresh = stamped ? known != stamps.end() && known->second == archive
                               : cached.count(archive.Name) > 0;
    if (!fresh) stale.insert(archive.Name);
  }
  bool removed = false;
  for (const std::string_view name : cached) removed = removed || !onDisk.count(name);

  if (stale.empty() && !removed) {
    dir->LoadCacheLines(lines, &batch);
    if (!stamped) WriteArchiveStamps(appDir, dir->Name, archives);
    return;
  }
  // The lines of unchanged archives stay; the others are read again.
  std::vector<std::string_view> kept(lines.begin(), lines.begin() + 2);
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string_view archive = ArchiveOfLine(lines[i]);
    if (onDisk.count(archive) && !stale.count(archive)) kept.push_back(lines[i]);
  }
  dir->LoadCacheLines(kept, &batch);
  TStrings updated;
  for (const std::string_view line : kept) updated.Add(std::string(line));
  for (const TArchiveStamp& archive : archives)
    if (stale.count(archive.Name)) ReadArchive(dir, archive.Name, updated, batch);
  SaveCache(updated, cacheFile, appDir, dir->Name, archives);
}

void TPathsList::ScanRoms(TGamesList& games, bool forceAll) {
  ClearAll(true);
  DoStatus("Reading current roms files ...");
  DoProgress(0, 100);
  // A directory whose change was cut short (a repair or a merge stopped
  // half-way): its cache is not to be trusted, and the files the change was
  // writing are left over.
  TChangingDirs changing(games.AppDir);
  const std::set<std::string> unfinished = changing.Noted();
  std::set<std::string> reread;
  std::vector<std::vector<TArchiveStamp>> listings;
  int total = 0;
  for (int d = 0; d < Count(); ++d) {
    if (unfinished.count(GetPath(d)->Name) && !GetPath(d)->ReadOnly)
      RemoveLeftovers(GetPath(d)->Name);
    listings.push_back(ListArchives(GetPath(d)->Name));
    total += static_cast<int>(listings.back().size());
  }
  int done = 0;
  TZipRomBatch batch;
  for (int d = 0; d < Count(); ++d) {
    TPath* dir = GetPath(d);
    const std::vector<TArchiveStamp>& archives = listings[static_cast<size_t>(d)];
    std::error_code ec;
    const bool force = forceAll || unfinished.count(dir->Name) > 0;
    if (force) reread.insert(dir->Name);
    if (dir->ReadOnly) {
      // Its cache is one of the numbered files in AppDir, told by line 2.
      bool loaded = false;
      for (fs::directory_iterator it(games.AppDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.rfind("zelkovane", 0) != 0 || RightStr(file, 4) != ".dat") continue;
        std::string format, named;
        CacheHeader(it->path().string(), format, named);
        if (format != kCacheFormat || named != dir->Name) continue;
        if (!force) {
          UseCache(dir, it->path().string(), archives, games.AppDir, batch);
          loaded = true;
          break;
        }
        fs::remove(it->path(), ec);
      }
      if (loaded) continue;
    } else if (const std::string cache = dir->Name + "zelkovane.dat"; fs::exists(cache, ec)) {
      std::string format, named;
      CacheHeader(cache, format, named);
      if (format == kCacheFormat && !force) {
        UseCache(dir, cache, archives, games.AppDir, batch);
        continue;
      }
      fs::remove(cache, ec);
    }
    TStrings lines;
    ScanDirectory(dir, archives, done, total, lines, batch);
    if (lines.Count() <= 2) {  // no members: no cache
      RemoveArchiveStamps(games.AppDir, dir->Name);
      continue;
    }
    std::string cacheFile = dir->Name + "zelkovane.dat";
    if (dir->ReadOnly) {
      int n = 0;
      while (fs::exists(games.AppDir + "zelkovane" + std::to_string(n) + ".dat", ec)) ++n;
      cacheFile = games.AppDir + "zelkovane" + std::to_string(n) + ".dat";
    }
    SaveCache(lines, cacheFile, games.AppDir, dir->Name, archives);
  }
  if (!unfinished.empty()) {
    // Their new caches are durable before they are trusted again.
    SyncFileSystems({reread.begin(), reread.end()});
    changing.Forget(reread);
  }
  ZipRomsByName.AddObjects(std::move(batch.ByName));
  ZipRomsByCrc.AddObjects(std::move(batch.ByCrc));
  AdoptNoDumpCrcs(games);
}
void TPathsList::AdoptNoDumpCrcs(TGamesList& games) {
  // The set of each archive whose set has no-dump roms: a no-dump rom takes
  // the CRC of a member of its own set's archives only.
  std::unordered_map<const TFile*, const TGame*> setOfFile;
  for (int i = 0; i < AllFiles.Count(); ++i) {
    const TFile* file = AllFiles.Objects(i);
    const TGame* set = games.SetOfName(file->BaseName());
    if (set && set->NoDumpRoms.Count() > 0) setOfFile.emplace(file, set);
  }
  for (int i = 0; i < ZipRomsByCrc.Count(); ++i) {
    const TZipRom* member = ZipRomsByCrc.Objects(i);
    const auto set = setOfFile.find(member->File);
    if (TRom* rom = nullptr;
        set != setOfFile.end() && set->second->NoDumpRoms.Lookup(member->Name, rom)) {
      rom->Status = kRomFound;
      const std::string oldKey = rom->Crc;
      rom->Crc = member->Crc;
      if (const int at = games.Roms.IndexOfObject(oldKey, rom); at >= 0) games.Roms.Delete(at);
      games.Roms.PutObject(rom->Crc, rom);
    } else if (games.Roms.Lookup(member->Crc, rom)) {
      rom->Status = kRomFound;
    }
  }
}

}  // namespace zk
