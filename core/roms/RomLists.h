#pragma once

#include "util/StringList.h"

namespace zk {

class TFile;
class TZipRom;

// file name -> TFile: unsorted as a directory's files, sorted with
// duplicates accepted as the collection's AllFiles.
using TFilesList = TStringList<TFile>;

// CRC or member name -> TZipRom, sorted, duplicates accepted; not owning.
class TZipRomsList : public TStringList<TZipRom> {
 public:
  TZipRomsList() : TStringList<TZipRom>(TListOrder::Sorted, TDuplicates::Accept) {}
};

}  // namespace zk
