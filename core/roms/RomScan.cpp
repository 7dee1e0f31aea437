// The scan of the rom directories and their caches: "zelkovane.dat" in a
// writable directory, "zelkovane<n>.dat" in AppDir for a read-only one (its
// line 2 names the directory). Line 1 is the format "1.20"; each further
// line is 0xA4 archive 0xA4 member 0xA4 crc 0xA4.
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "gamedb/GamesList.h"
#include "roms/PathsList.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"
#include "zip/ZipDirEntry.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
constexpr const char* kCacheFormat = "1.20";

bool IsZipName(const std::string& name) {
  return name.size() > 4 && SameText(std::string_view(name).substr(name.size() - 4), ".zip");
}

// The archives of a directory, in the order the listing gives them.
std::vector<std::string> ZipFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (IsZipName(it->path().filename().string()) && it->is_regular_file(typeError))
      names.push_back(it->path().filename().string());
  }
  return names;
}

// A member name as the model keeps it: folders as stored, the file name
// lower-cased.
std::string MemberName(const std::string& entryName) {
  const size_t cut = entryName.find_last_of("\\:/");
  const size_t folderEnd = cut == std::string::npos ? 0 : cut + 1;
  return entryName.substr(0, folderEnd) + FoldCase(std::string_view(entryName).substr(folderEnd));
}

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

}  // namespace

void TPathsList::ScanDirectory(TPath* dir, int& done, int total, TStrings& lines,
                               TZipRomBatch& batch) {
  lines.Clear();
  lines.Add(kCacheFormat);
  lines.Add(dir->Name);
  TZipMaster& zip = *RomsZipMaster;
  for (const std::string& name : ZipFilesIn(dir->Name)) {
    ++done;
    if (done % (total / 50 + 1) == 0) DoProgress(done, total);
    zip.SetZipFileName(dir->Name + name);
    if (zip.ErrCode != 0) {
      if (ShowErrorBox) ShowErrorBox("File \"" + name + "\": " + zip.Message);
      zip.ErrCode = 0;
      continue;
    }
    TFile* file = dir->FindOrAddFile(name);
    for (int e = 0; e < zip.EntryCount(); ++e) {
      const ZipDirEntry& entry = zip.Entries()[static_cast<size_t>(e)];
      const std::string member = MemberName(entry.FileName);
      const std::string crc = CrcToText(entry.Crc32);
      if (!IsFolderEntry(member)) TZipRom::Create(file, member, crc, &batch);
      lines.Add(std::string(1, kSepA4) + name + kSepA4 + member + kSepA4 + crc + kSepA4);
    }
  }
}

void TPathsList::ScanRoms(TGamesList& games, bool force) {
  ClearAll(true);
  DoStatus("Reading current roms files ...");
  DoProgress(0, 100);
  int total = 0;
  for (int d = 0; d < Count(); ++d) total += static_cast<int>(ZipFilesIn(GetPath(d)->Name).size());
  int done = 0;
  TZipRomBatch batch;
  for (int d = 0; d < Count(); ++d) {
    TPath* dir = GetPath(d);
    std::error_code ec;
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
          dir->LoadCache(it->path().string(), &batch);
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
        dir->LoadCache(cache, &batch);
        continue;
      }
      fs::remove(cache, ec);
    }
    TStrings lines;
    ScanDirectory(dir, done, total, lines, batch);
    if (lines.Count() <= 2) continue;  // no members: no cache
    if (dir->ReadOnly) {
      int n = 0;
      while (fs::exists(games.AppDir + "zelkovane" + std::to_string(n) + ".dat", ec)) ++n;
      SaveToFile(lines, games.AppDir + "zelkovane" + std::to_string(n) + ".dat");
    } else {
      SaveToFile(lines, dir->Name + "zelkovane.dat");
    }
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
