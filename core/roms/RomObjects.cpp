/*
 * Builds the in-memory model of a rom directory: archives as TFile and their members as TZipRom,
 * either from a cache file's lines or one by one. Create and FindOrAddFile file each new object in
 * its owner right away, and either in the collection's indexes through the directory's Owner or,
 * given a batch, in that batch to be filed later. The cache readers skip the two header lines and
 * send each further line through FillFromCacheLine, which reuses the previous line's archive while
 * consecutive lines share it.
 */
#include <filesystem>

#include "roms/File.h"
#include "roms/Path.h"
#include "roms/PathsList.h"
#include "roms/ZipRom.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zk {

TZipRom* TZipRom::Create(TFile* file, std::string_view name, std::string_view crc,
                         TZipRomBatch* batch) {
  auto* rom = new TZipRom(std::string(name), FoldCase(crc), file);
  file->Roms.AddObject(rom->Crc, rom);
  // With a batch, ZipRomsByName and ZipRomsByCrc are not touched here; the pairs wait in the
  // batch.
  if (batch) {
    batch->ByName.emplace_back(rom->Name, rom);
    batch->ByCrc.emplace_back(rom->Crc, rom);
    return rom;
  }
  TPathsList* owner = file->Path->Owner;
  owner->ZipRomsByName.AddObject(rom->Name, rom);
  owner->ZipRomsByCrc.AddObject(rom->Crc, rom);
  return rom;
}

std::string ScannedMemberName(std::string_view entryName) {
  const size_t cut = entryName.find_last_of("\\:/");
  // For "Sub\ROM.BIN", cut is 3 and folderEnd is 4, giving "Sub\" plus the folded "ROM.BIN"; with
  // no separator, folderEnd is 0 and the whole name is folded.
  const size_t folderEnd = cut == std::string_view::npos ? 0 : cut + 1;
  return std::string(entryName.substr(0, folderEnd)) + FoldCase(entryName.substr(folderEnd));
}

namespace {

// One cache line into dir: its archive (last, the archive of the line
// before, when it is the same: lines come archive by archive) and member.
void FillFromCacheLine(TPath* dir, std::string_view line, TZipRomBatch* batch, TFile*& last) {
  std::string_view field[4];
  SplitFields(line, kSepA4, field, 3);
  const std::string_view archive = field[1];
  const std::string_view member = field[2];
  // Folder entries and lines lacking an archive or member create nothing, not even an empty TFile.
  if (archive.empty() || member.empty() || member.back() == '/' || member.back() == '\\') return;
  // An archive seen again later is still found by FindOrAddFile; last only saves the lookup.
  if (!last || last->Name != archive) last = dir->FindOrAddFile(std::string(archive), batch);
  TZipRom::Create(last, member, field[3], batch);
}

}  // namespace

std::string TFile::FullName() const {
  return Path->Name + Name;
}

std::string TFile::BaseName() const {
  return BeforeFirst(Name, '.');
}

TFile* TPath::FindOrAddFile(const std::string& name, TZipRomBatch* batch) {
  // An existing file is returned without being filed again, so AllFiles and the batch get no
  // duplicate.
  if (const int at = Files.IndexOf(name); at >= 0) return Files.Objects(at);
  auto* file = new TFile(name, this);
  Files.AddObject(name, file);
  if (batch)
    batch->Files.emplace_back(name, file);
  else
    Owner->AllFiles.AddObject(name, file);
  return file;
}

void TPath::LoadCache(const std::string& fileName, TZipRomBatch* batch) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return;
  const std::string bytes = ReadWholeFile(fileName);
  LoadCacheLines(SplitLines(bytes), batch);
}

void TPath::LoadCacheLines(const std::vector<std::string_view>& lines, TZipRomBatch* batch) {
  const int count = static_cast<int>(lines.size());
  Owner->DoStatus("reading roms...");
  TFile* last = nullptr;
  // Index 2 skips the format and directory lines; a file of two lines or fewer loads nothing.
  for (int i = 2; i < count; ++i) {
    Owner->DoProgress(i, count - 1);
    FillFromCacheLine(this, lines[static_cast<size_t>(i)], batch, last);
  }
}

void TPath::FillFromCacheLines(const std::vector<std::string_view>& lines, TZipRomBatch& batch) {
  TFile* last = nullptr;
  // Same filling as LoadCacheLines without the status and progress calls; members always go to the
  // batch.
  for (size_t i = 2; i < lines.size(); ++i) FillFromCacheLine(this, lines[i], &batch, last);
}

}  // namespace zk
