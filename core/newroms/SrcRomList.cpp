// The intake of dropped archives: every member is recognised by its CRC, or
// as a rom without a known dump by its file name, and reported.
#include "newroms/SrcRomList.h"

#include <sys/stat.h>

#include "gamedb/GamesList.h"
#include "util/TextCompare.h"
#include "util/TextUtils.h"
#include "zip/ZipDirEntry.h"
#include "zip/ZipMaster.h"

namespace zk {
namespace {

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The rom the database knows under crc, else the rom without a dump known
// under the member's file name; byName tells which.
TRom* Recognise(const TGamesList& games, const std::string& crc, const std::string& name,
                bool& byName) {
  TRom* rom = nullptr;
  byName = false;
  if (games.Roms.Lookup(crc, rom)) return rom;
  if (games.NoDumpRoms.Lookup(name, rom)) {
    byName = true;
    return rom;
  }
  return nullptr;
}

}  // namespace

std::string BareMemberName(const std::string& name) {
  const size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

TSrcRomList::TSrcRomList()
    : TStringList<TSrcRom>(TListOrder::Unsorted),
      Report(std::make_unique<TStrings>(TListOrder::Unsorted)) {}

TSrcRomList::~TSrcRomList() {
  Clear();
}

void TSrcRomList::Clear() {
  for (int i = 0; i < Count(); ++i) delete Objects(i);
  TStringList<TSrcRom>::Clear();
}

void TSrcRomList::ReadZipFiles(const TStringListBase& files, TGamesList& games) {
  games.ReportStatus("Reading zip files ...");
  TZipMaster& zip = *games.ZipMaster;
  const int count = files.Count();
  for (int i = 0; i < count; ++i) {
    const std::string& archive = files.Strings(i);
    const std::string archiveName = ExtractName(archive);
    games.ReportProgress(i, count - 1);
    games.ReportStatus("Loading " + archiveName + " ...");
    if (!FileExists(archive)) {
      Report->Add("File " + archive + " not found");
      continue;
    }
    Report->Add("File " + archive + ":");
    zip.SetZipFileName(archive);
    if (zip.ErrCode != 0) {
      if (ShowErrorBox) ShowErrorBox("File \"" + archiveName + "\": " + zip.Message);
      Report->Add("**** " + archiveName + ": " + zip.Message);
      zip.ErrCode = 0;
      continue;
    }
    for (int j = 0; j < zip.EntryCount(); ++j) {
      const ZipDirEntry& entry = zip.Entries()[static_cast<size_t>(j)];
      // A member stored in a folder is known by its bare name throughout.
      const std::string bare = BareMemberName(entry.FileName);
      const std::string name = FoldCase(bare);
      const std::string crc = CrcToText(entry.Crc32);
      bool byName = false;
      TRom* rom = Recognise(games, crc, name, byName);
      if (!rom) {
        Report->Add("**** " + name + ": Unknown rom file");
        continue;
      }
      if (entry.UncompressedSize == 0) {
        Report->Add("**** " + name + ": Size = 0");
        continue;
      }
      if (IndexOf(crc) >= 0) continue;  // met before, in this drop or an earlier one
      auto* src = new TSrcRom();
      src->Name = bare;
      src->Crc = crc;
      src->ZipFile = archive;
      src->Rom = rom;
      AddObject(crc, src);
      if (byName) {
        src->Status = kSrcSameName;
        continue;
      }
      for (auto user : rom->Clones) {
        const TClone* clone = user.Object;
        const std::string inClone = clone->RomNameInClone(crc);
        if (name != FoldCase(inClone)) {
          Report->Add("     " + name + ": used in " + clone->Description + " renamed " + inClone);
          src->Status = kSrcRenamed;
        } else {
          Report->Add("     " + name + ": used in " + clone->Description);
          src->Status = kSrcSameName;
        }
      }
    }
    Report->Add("");
  }
}

}  // namespace zk
