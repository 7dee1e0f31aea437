#pragma once

#include <string>
#include <string_view>

namespace zk {

class TFile;

// One member of an archive of the rom directories.
class TZipRom {
 public:
  // A member of file: the name as given, the CRC lower-cased; filed in the
  // file's Roms and in the collection's ZipRomsByName and ZipRomsByCrc.
  static TZipRom* Create(TFile* file, std::string_view name, std::string_view crc);

  std::string Name;  // member name: folders as stored, the file name lower case
  std::string Crc;   // 8 lower-case hex digits
  TFile* File;

 private:
  TZipRom(std::string name, std::string crc, TFile* file)
      : Name(std::move(name)), Crc(std::move(crc)), File(file) {}
};

}  // namespace zk
