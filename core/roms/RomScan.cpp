// The scan of the rom directories and their caches: "zelkovane.dat" in a
// writable directory, "zelkovane<n>.dat" in AppDir for a read-only one (its
// line 2 names the directory). Line 1 is the format "1.20"; each further
// line is 0xA4 archive 0xA4 member 0xA4 crc 0xA4.
//
// A cache is trusted for every archive that has not changed since: beside
// each cache the program keeps the size and modification time of the
// directory's archives (ArchiveStamps), and a start that uses the cache
// re-reads only archives added or changed since and drops those removed.
#include <algorithm>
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
// A no-dump rom that takes the CRC of a member found under its name.
struct TAdoption {
  std::string OldKey;               // its key in the database's Roms before the scan
  const TZipRom* Member = nullptr;  // the last member it was found as
  int Order = 0;                    // that member's place in ZipRomsByCrc
};

// Re-keys the adopted roms in the database's Roms under their members' CRCs,
// marked found, with the result of re-keying each rom at each adoption in
// turn (a re-keyed rom goes in front of its equals): each run of equal old
// keys is walked once, not once per rom (thousands of roms share
// "00000000").
void ReKeyAdoptedRoms(TGamesList& games, std::unordered_map<TRom*, TAdoption>& adopted) {
  if (adopted.empty()) return;
  std::set<std::string> oldKeys;
  for (const auto& [rom, adoption] : adopted) oldKeys.insert(adoption.OldKey);
  std::vector<int> gone;  // positions in Roms
  for (const std::string& key : oldKeys) {
    int at = 0;
    if (!games.Roms.Find(key, at)) continue;
    for (; at < games.Roms.Count() && SameText(games.Roms.Strings(at), key); ++at) {
      const auto found = adopted.find(games.Roms.Objects(at));
      if (found != adopted.end() && found->second.OldKey == key) gone.push_back(at);
    }
  }
  std::sort(gone.begin(), gone.end());
  for (auto at = gone.rbegin(); at != gone.rend(); ++at) games.Roms.Delete(*at);
  std::vector<std::pair<TRom*, const TAdoption*>> byOrder;
  for (const auto& [rom, adoption] : adopted) byOrder.emplace_back(rom, &adoption);
  std::sort(byOrder.begin(), byOrder.end(),
            [](const auto& a, const auto& b) { return a.second->Order < b.second->Order; });
  for (const auto& [rom, adoption] : byOrder) {
    rom->Status = kRomFound;
    rom->Crc = adoption->Member->Crc;
    games.Roms.PutObject(rom->Crc, rom);
  }
}

template <class T>
void MoveAppend(std::vector<T>& to, std::vector<T>& from) {
  if (to.empty()) {
    to = std::move(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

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
  TFile* file = dir->FindOrAddFile(name, &batch);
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

void TPathsList::UseCache(TPath* dir, const std::string& cacheFile, const std::string& appDir,
                          TScanStart::TDir& plan) {
  plan.Cached = true;
  plan.CacheFile = cacheFile;
  plan.CacheBytes = std::make_unique<const std::string>(ReadWholeFile(cacheFile));
  std::vector<std::string_view> lines = SplitLines(*plan.CacheBytes);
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
  for (const TArchiveStamp& archive : plan.Archives) {
    onDisk.insert(archive.Name);
    const auto known = stamps.find(archive.Name);
    const bool fresh = stamped ? known != stamps.end() && known->second == archive
                               : cached.count(archive.Name) > 0;
    if (!fresh) {
      stale.insert(archive.Name);
      plan.Stale.push_back(archive.Name);
    }
  }
  bool removed = false;
  for (const std::string_view name : cached) removed = removed || !onDisk.count(name);

  if (stale.empty() && !removed) {
    dir->FillFromCacheLines(lines, plan.Batch);
    plan.WriteStamps = !stamped;
    plan.CacheBytes.reset();  // no line of it is written again
    return;
  }
  // The lines of unchanged archives stay; the others are read again.
  plan.RewriteCache = true;
  std::vector<std::string_view> kept(lines.begin(), lines.begin() + 2);
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string_view archive = ArchiveOfLine(lines[i]);
    if (onDisk.count(archive) && !stale.count(archive)) kept.push_back(lines[i]);
  }
  dir->FillFromCacheLines(kept, plan.Batch);
  plan.KeptLines = std::move(kept);
}

TScanStart TPathsList::BeginScan(const std::string& appDir, bool forceAll) {
  ClearAll(true);
  TScanStart start;
  // A directory whose change was cut short (a repair or a merge stopped
  // half-way): its cache is not to be trusted, and the files the change was
  // writing are left over.
  start.Unfinished = TChangingDirs(appDir).Noted();
  for (int d = 0; d < Count(); ++d) {
    TPath* dir = GetPath(d);
    if (start.Unfinished.count(dir->Name) && !dir->ReadOnly) RemoveLeftovers(dir->Name);
    TScanStart::TDir& plan = start.Dirs.emplace_back();
    plan.Archives = ListArchives(dir->Name);
  }
  for (int d = 0; d < Count(); ++d) {
    TPath* dir = GetPath(d);
    TScanStart::TDir& plan = start.Dirs[static_cast<size_t>(d)];
    std::error_code ec;
    const bool force = forceAll || start.Unfinished.count(dir->Name) > 0;
    if (dir->ReadOnly) {
      // Its cache is one of the numbered files in AppDir, told by line 2.
      for (fs::directory_iterator it(appDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.rfind("zelkovane", 0) != 0 || RightStr(file, 4) != ".dat") continue;
        std::string format, named;
        CacheHeader(it->path().string(), format, named);
        if (format != kCacheFormat || named != dir->Name) continue;
        if (!force) {
          UseCache(dir, it->path().string(), appDir, plan);
          break;
        }
        fs::remove(it->path(), ec);
      }
    } else if (const std::string cache = dir->Name + "zelkovane.dat"; fs::exists(cache, ec)) {
      std::string format, named;
      CacheHeader(cache, format, named);
      if (format == kCacheFormat && !force)
        UseCache(dir, cache, appDir, plan);
      else
        fs::remove(cache, ec);
    }
    start.AnyCached = start.AnyCached || plan.Cached;
  }
  // A start from caches that are all still true (the usual one) leaves
  // nothing to read: the indexes are filed here too.
  const bool allRead = std::all_of(start.Dirs.begin(), start.Dirs.end(), [](const auto& plan) {
    return plan.Cached && plan.Stale.empty();
  });
  if (allRead) FileIndexes(start);
  return start;
}

void TPathsList::FileIndexes(TScanStart& start) {
  // Directory by directory, in list order, as a scan filing each archive
  // and member as it comes would file them.
  TZipRomBatch all;
  for (TScanStart::TDir& plan : start.Dirs) {
    MoveAppend(all.Files, plan.Batch.Files);
    MoveAppend(all.ByName, plan.Batch.ByName);
    MoveAppend(all.ByCrc, plan.Batch.ByCrc);
  }
  AllFiles.AddObjects(std::move(all.Files));
  ZipRomsByName.AddObjects(std::move(all.ByName));
  ZipRomsByCrc.AddObjects(std::move(all.ByCrc));
  start.IndexesFiled = true;
}

void TPathsList::FinishScan(TGamesList& games, TScanStart start) {
  DoStatus("Reading current roms files ...");
  DoProgress(0, 100);
  int total = 0;
  for (const TScanStart::TDir& plan : start.Dirs) total += static_cast<int>(plan.Archives.size());
  int done = 0;
  std::set<std::string> reread;
  for (int d = 0; d < Count(); ++d) {
    TPath* dir = GetPath(d);
    TScanStart::TDir& plan = start.Dirs[static_cast<size_t>(d)];
    if (plan.Cached) {
      if (plan.RewriteCache) {
        TStrings updated;
        for (const std::string_view line : plan.KeptLines) updated.Add(std::string(line));
        for (const std::string& name : plan.Stale) ReadArchive(dir, name, updated, plan.Batch);
        SaveCache(updated, plan.CacheFile, games.AppDir, dir->Name, plan.Archives);
      } else if (plan.WriteStamps) {
        WriteArchiveStamps(games.AppDir, dir->Name, plan.Archives);
      }
      continue;
    }
    if (start.Unfinished.count(dir->Name)) reread.insert(dir->Name);
    TStrings lines;
    ScanDirectory(dir, plan.Archives, done, total, lines, plan.Batch);
    if (lines.Count() <= 2) {  // no members: no cache
      RemoveArchiveStamps(games.AppDir, dir->Name);
      continue;
    }
    std::string cacheFile = dir->Name + "zelkovane.dat";
    if (dir->ReadOnly) {
      std::error_code ec;
      int n = 0;
      while (fs::exists(games.AppDir + "zelkovane" + std::to_string(n) + ".dat", ec)) ++n;
      cacheFile = games.AppDir + "zelkovane" + std::to_string(n) + ".dat";
    }
    SaveCache(lines, cacheFile, games.AppDir, dir->Name, plan.Archives);
  }
  if (start.AnyCached) {
    DoStatus("reading roms...");
    DoProgress(100, 100);
  }
  if (!start.Unfinished.empty()) {
    // Their new caches are durable before they are trusted again.
    SyncFileSystems({reread.begin(), reread.end()});
    TChangingDirs(games.AppDir).Forget(reread);
  }
  if (!start.IndexesFiled) FileIndexes(start);
  AdoptNoDumpCrcs(games);
}

void TPathsList::ScanRoms(TGamesList& games, bool forceAll) {
  FinishScan(games, BeginScan(games.AppDir, forceAll));
}

void TPathsList::AdoptNoDumpCrcs(TGamesList& games) {
  // The members that are no-dump roms of their own set (a no-dump rom takes
  // the CRC of a member of its own set's archives only), archive by archive.
  std::unordered_map<const TZipRom*, TRom*> finds;
  for (int i = 0; games.NoDumpRoms.Count() > 0 && i < AllFiles.Count(); ++i) {
    const TFile* file = AllFiles.Objects(i);
    const TGame* set = games.SetOfName(file->BaseName());
    if (!set || set->NoDumpRoms.Count() == 0) continue;
    for (auto item : file->Roms)
      if (TRom* rom = nullptr; set->NoDumpRoms.Lookup(item.Object->Name, rom))
        finds.emplace(item.Object, rom);
  }
  // One walk of the members in CRC order. A find gives its rom the member's
  // CRC (a rom found by several keeps the last); every other member marks
  // the first rom under its CRC found, in a walk of the database's index in
  // step with this one (both are in CRC order).
  std::unordered_map<TRom*, TAdoption> adopted;
  int lowerBound = 0;
  const int romCount = games.Roms.Count();
  for (int i = 0; i < ZipRomsByCrc.Count(); ++i) {
    if (!finds.empty()) {
      const TZipRom* member = ZipRomsByCrc.Objects(i);
      if (const auto found = finds.find(member); found != finds.end()) {
        auto [at, added] = adopted.try_emplace(found->second);
        if (added) at->second.OldKey = found->second->Crc;
        at->second.Member = member;
        at->second.Order = i;
        continue;
      }
    }
    const std::string& crc = ZipRomsByCrc.Strings(i);
    while (lowerBound < romCount && CompareText(games.Roms.Strings(lowerBound), crc) < 0)
      ++lowerBound;
    if (lowerBound < romCount && SameText(games.Roms.Strings(lowerBound), crc))
      games.Roms.Objects(lowerBound)->Status = kRomFound;
  }
  // The statuses matter only until the analysis that follows every scan;
  // the adopted CRCs last.
  ReKeyAdoptedRoms(games, adopted);
}

}  // namespace zk
