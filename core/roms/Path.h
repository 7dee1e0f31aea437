#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "roms/RomLists.h"

namespace zk {

class TFile;
class TPathsList;
struct TZipRomBatch;

// A rom directory.
class TPath {
 public:
  TPath(std::string name, TPathsList* owner) : Name(std::move(name)), Owner(owner) {}

  std::string Name;  // as spelled on disk, ending with "/"
  bool ReadOnly = false;
  TFilesList Files{TListOrder::Unsorted};  // its archives; freed by ClearAll
  TPathsList* Owner;

  // The archive of that name (letter case ignored), or a new one filed here
  // and in the collection's AllFiles (or, with a batch, in the batch for it).
  TFile* FindOrAddFile(const std::string& name, TZipRomBatch* batch = nullptr);
  // Fills the directory from a cache file: a member line gives its archive
  // (FindOrAddFile) and a member; folder entries and lines without archive
  // or member name are skipped. Nothing happens when the file is missing.
  void LoadCache(const std::string& fileName, TZipRomBatch* batch = nullptr);
  // The same from the lines of a cache (line 1 and 2 are the header).
  void LoadCacheLines(const std::vector<std::string_view>& lines, TZipRomBatch* batch = nullptr);
  // LoadCacheLines without status or progress reports, filing archives and
  // members in batch only: the part of a scan that may run off the user
  // interface's thread.
  void FillFromCacheLines(const std::vector<std::string_view>& lines, TZipRomBatch& batch);
};

}  // namespace zk
