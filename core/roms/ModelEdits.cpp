// The changes of the rom-collection model that the audit simulates and the
// repair follows: files renamed or copied, members renamed, copied and
// removed. They change the model only, never the disk, and keep every
// archive in its directory's Files and in AllFiles, and every member in its
// archive's Roms, ZipRomsByName and ZipRomsByCrc.
#include "roms/PathsList.h"
#include "util/TextCompare.h"

namespace zk {
namespace {

// The archive named name in a directory (letter case ignored); none when
// there is none.
TFile* FileIn(const TPath* dir, const std::string& name) {
  TFile* file = nullptr;
  const int at = dir->Files.IndexOf(name);
  if (at >= 0) file = dir->Files.Objects(at);
  return file;
}

}  // namespace

TPath* TPathsList::PathNamed(std::string_view dirName) const {
  const int at = IndexOf(dirName);
  return at < 0 ? nullptr : GetPath(at);
}

bool TPathsList::FindZipRom(const std::string& zipName, const std::string& romName,
                            const std::string& crc, TZipRom*& found) const {
  return FindZipRom(zipName, romName, crc, FindTargetPath(zipName), found);
}

bool TPathsList::FindZipRom(const std::string& zipName, const std::string& romName,
                            const std::string& crc, const TPath* target, TZipRom*& found) const {
  found = nullptr;
  int i = 0;
  if (!AllFiles.Find(zipName, i)) return false;
  for (; i < AllFiles.Count() && SameText(AllFiles.Strings(i), zipName); ++i) {
    const TFile* file = AllFiles.Objects(i);
    int r = 0;
    if (!file->Roms.Find(crc, r)) continue;
    for (; r < file->Roms.Count() && SameText(file->Roms.Strings(r), crc); ++r) {
      TZipRom* member = file->Roms.Objects(r);
      if (member->Crc != crc || member->Name != romName) continue;
      found = member;
      if (file->Path == target) return true;
    }
  }
  return found != nullptr;
}

bool TPathsList::RenameFileEntry(TFile* file, const std::string& newName, TFile*& result) {
  result = file;
  if (file->Path->ReadOnly) return CopyFileEntry(file, newName, result);
  // Refused when the name is taken in the directory a file of its name
  // belongs to, and also where it is renamed: its own directory.
  TPath* dir = file->Path;
  if (FindTargetPath(file->Name)->Files.IndexOf(newName) >= 0) return false;
  if (dir->Files.IndexOf(newName) >= 0) return false;
  if (const int at = AllFiles.IndexOfObject(file->Name, file); at >= 0) AllFiles.Delete(at);
  AllFiles.AddObject(newName, file);
  dir->Files.SetString(dir->Files.IndexOfObject(file), newName);
  file->Name = newName;
  return true;
}

bool TPathsList::CopyFileEntry(TFile* file, const std::string& newName, TFile*& result) {
  result = file;
  // Where a file of the new name belongs (not where one of the old name
  // would: then a copy made at one audit is made again at the next).
  TPath* target = FindTargetPath(newName);
  // A set's archive found anywhere, a read-only directory included, makes
  // the copy needless: the members that are missing are copied one by one,
  // while a whole copy would be emptied and deleted again at every audit.
  if (target->Files.IndexOf(newName) >= 0 || AllFiles.IndexOf(newName) >= 0) return false;
  TFile* copy = target->FindOrAddFile(newName);
  // The members in list order; the copy's own list grows as they are made.
  std::vector<TZipRom*> members;
  for (int r = 0; r < file->Roms.Count(); ++r) members.push_back(file->Roms.Objects(r));
  for (const TZipRom* member : members) TZipRom::Create(copy, member->Name, member->Crc);
  result = copy;
  return true;
}

bool TPathsList::RenameRomEntry(TZipRom* rom, const std::string& newName, TZipRom*& result) {
  result = rom;
  if (rom->Name == newName) return false;
  if (rom->File->Path->ReadOnly) {
    TPath* target = FindTargetPath(rom->File->Name);
    TFile* copy = target->FindOrAddFile(rom->File->Name);
    result = TZipRom::Create(copy, newName, rom->Crc);
    RemoveRomEntry(rom);  // refused: the read-only member stays
    return true;
  }
  int i = 0;
  if (ZipRomsByCrc.Find(rom->Crc, i)) {
    for (; i < ZipRomsByCrc.Count() && SameText(ZipRomsByCrc.Strings(i), rom->Crc); ++i) {
      const TZipRom* other = ZipRomsByCrc.Objects(i);
      if (other != rom && other->File == rom->File && other->Name == newName) return false;
    }
  }
  if (const int at = ZipRomsByName.IndexOfObject(rom->Name, rom); at >= 0) ZipRomsByName.Delete(at);
  rom->Name = newName;
  ZipRomsByName.AddObject(newName, rom);
  return true;
}

bool TPathsList::CopyRomEntry(TZipRom* rom, const std::string& zipName, const std::string& romName,
                              TZipRom*& result) {
  result = rom;
  TPath* target = FindTargetPath(zipName);
  if (const TFile* existing = FileIn(target, zipName)) {
    int i = 0;
    if (existing->Roms.Find(rom->Crc, i)) {
      for (; i < existing->Roms.Count() && SameText(existing->Roms.Strings(i), rom->Crc); ++i)
        if (existing->Roms.Objects(i)->Name == romName) return false;
    }
  }
  TFile* file = target->FindOrAddFile(zipName);
  result = TZipRom::Create(file, romName, rom->Crc);
  return true;
}

bool TPathsList::RemoveRomEntry(TZipRom* rom) {
  if (rom->File->Path->ReadOnly) return false;
  if (const int at = ZipRomsByName.IndexOfObject(rom->Name, rom); at >= 0) ZipRomsByName.Delete(at);
  if (const int at = ZipRomsByCrc.IndexOfObject(rom->Crc, rom); at >= 0) ZipRomsByCrc.Delete(at);
  if (const int at = rom->File->Roms.IndexOfObject(rom->Crc, rom); at >= 0)
    rom->File->Roms.Delete(at);
  delete rom;
  return true;
}

void TPathsList::RemoveFileEntry(TFile* file) {
  if (const int at = AllFiles.IndexOfObject(file->Name, file); at >= 0) AllFiles.Delete(at);
  TFilesList& files = file->Path->Files;
  if (const int at = files.IndexOfObject(file); at >= 0) files.Delete(at);
  for (int r = 0; r < file->Roms.Count(); ++r) {
    TZipRom* rom = file->Roms.Objects(r);
    if (const int at = ZipRomsByName.IndexOfObject(rom->Name, rom); at >= 0)
      ZipRomsByName.Delete(at);
    if (const int at = ZipRomsByCrc.IndexOfObject(rom->Crc, rom); at >= 0) ZipRomsByCrc.Delete(at);
    delete rom;
  }
  delete file;
}

}  // namespace zk
