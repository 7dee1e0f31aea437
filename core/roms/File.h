#pragma once

#include <string>

#include "roms/RomLists.h"

namespace zk {

class TPath;

// A zip archive of a rom directory.
class TFile {
 public:
  TFile(std::string name, TPath* path) : Name(std::move(name)), Path(path) {}

  std::string Name;   // file name as spelled on disk, without directory
  TZipRomsList Roms;  // members by CRC; the members are freed by ClearAll
  TPath* Path;

  // The directory's name followed by the file name.
  std::string FullName() const;
  // Name up to its first "."; all of it when it has none.
  std::string BaseName() const;
};

}  // namespace zk
