#include <filesystem>

#include "roms/File.h"
#include "roms/Path.h"
#include "roms/PathsList.h"
#include "roms/ZipRom.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zk {

TZipRom* TZipRom::Create(TFile* file, std::string_view name, std::string_view crc) {
  auto* rom = new TZipRom(std::string(name), FoldCase(crc), file);
  file->Roms.AddObject(rom->Crc, rom);
  TPathsList* owner = file->Path->Owner;
  owner->ZipRomsByName.AddObject(rom->Name, rom);
  owner->ZipRomsByCrc.AddObject(rom->Crc, rom);
  return rom;
}

std::string TFile::FullName() const {
  return Path->Name + Name;
}

std::string TFile::BaseName() const {
  return BeforeFirst(Name, '.');
}

TFile* TPath::FindOrAddFile(const std::string& name) {
  if (const int at = Files.IndexOf(name); at >= 0) return Files.Objects(at);
  auto* file = new TFile(name, this);
  Files.AddObject(name, file);
  Owner->AllFiles.AddObject(name, file);
  return file;
}

void TPath::LoadCache(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return;
  TStrings lines;
  LoadFromFile(lines, fileName);
  Owner->DoStatus("reading roms...");
  for (int i = 2; i < lines.Count(); ++i) {
    Owner->DoProgress(i, lines.Count() - 1);
    const std::string& line = lines.Strings(i);
    const std::string archive = ExtractA4Field(line, 1);
    const std::string member = ExtractA4Field(line, 2);
    if (archive.empty() || member.empty() || member.back() == '/' || member.back() == '\\')
      continue;
    TZipRom::Create(FindOrAddFile(archive), member, ExtractA4Field(line, 3));
  }
}

}  // namespace zk
