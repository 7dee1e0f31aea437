#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk {

class TFile;
class TZipRom;

// Archives and members created by a scan, filed in the collection's
// indexes (AllFiles, ZipRomsByName, ZipRomsByCrc) all at once at its end:
// the same order as one by one, far faster.
struct TZipRomBatch {
  std::vector<std::pair<std::string, TFile*>> Files;
  std::vector<std::pair<std::string, TZipRom*>> ByName;
  std::vector<std::pair<std::string, TZipRom*>> ByCrc;
};

// A member name as the model and the caches keep it, from an archive's
// entry name ("\" separators): the folders as stored, the file name after
// the last "\", "/" or ":" lower-cased.
std::string ScannedMemberName(std::string_view entryName);

// One member of an archive of the rom directories.
class TZipRom {
 public:
  // A member of file: the name as given, the CRC lower-cased; filed in the
  // file's Roms and in the collection's ZipRomsByName and ZipRomsByCrc (or,
  // with a batch, in the batch for them).
  static TZipRom* Create(TFile* file, std::string_view name, std::string_view crc,
                         TZipRomBatch* batch = nullptr);

  std::string Name;  // member name: folders as stored, the file name lower case
  std::string Crc;   // 8 lower-case hex digits
  TFile* File;

 private:
  TZipRom(std::string name, std::string crc, TFile* file)
      : Name(std::move(name)), Crc(std::move(crc)), File(file) {}
};

}  // namespace zk
