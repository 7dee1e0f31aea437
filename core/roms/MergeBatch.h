#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "roms/CacheFileEditor.h"
#include "roms/ChangingDirs.h"

namespace zk {

class TFile;
class TGamesList;
class TPath;
class TPathsList;
class TRom;
class TZipRom;

// The additions of a merge that are decided but not written yet. Recording
// one does at once what a written addition does to the program's state (the
// cache line in the directory's cache held in memory, the member in the
// model, the rom marked found, a rom without dump re-keyed under the
// member's CRC); Write then writes every archive concerned in one job and
// each changed cache once, and takes back exactly what was recorded for an
// addition its archive refused.
//
// Crash safety: an archive is written whole or not at all (libzip writes a
// temporary file and renames it). After the archives the caches are
// written, then the stamps of the archives written, so that the next start
// trusts them without reading them. A kill before that leaves archives that
// differ from their stamps, which the next start reads again; for a
// directory without stamps (a cache of an earlier version), the directories
// of a batch are noted (TChangingDirs) before its first archive is written
// and forgotten after the stamps, and a noted directory is read again.
class TMergeBatch {
 public:
  TMergeBatch(TPathsList& paths, TGamesList& games);
  ~TMergeBatch();
  TMergeBatch(const TMergeBatch&) = delete;
  TMergeBatch& operator=(const TMergeBatch&) = delete;

  // Records the addition of a member's data to archive (its name in dir,
  // which may not hold it yet) under name; member is the source member's
  // name for a warning. The data is shared by the destinations of a member.
  void Record(TPath* dir, const std::string& archive, const std::string& name,
              const std::string& crc, TRom* rom, std::shared_ptr<const std::string> data,
              const std::string& member);
  bool Empty() const { return pending_.empty(); }

  // Writes what was recorded and empties the batch. An addition its archive
  // refuses is taken back and warned about ("File <member>: Zip problem...
  // not copied."). An error on the way takes back what was not written and
  // passes on.
  void Write(int level, const std::function<void(const std::string&)>& warn);

 private:
  // One addition recorded.
  struct TAddition {
    std::string Member;
    std::shared_ptr<const std::string> Data;
    std::string Name;
    TPath* Dir = nullptr;
    std::string Archive;  // its name in Dir
    TCacheFileEditor::Handle Line;
    TRom* Rom = nullptr;
    TFile* ArchiveFile = nullptr;
    bool ArchiveCreated = false;
    TZipRom* ZipRom = nullptr;
  };
  // What a rom was before the merge first marked it, and how many of its
  // recorded additions stand.
  struct TRomBefore {
    std::uint8_t Status = 0;
    std::string Crc;
    int Additions = 0;
  };

  TCacheFileEditor& CacheOf(TPath* dir);
  void Undo(const TAddition& addition);
  void UpdateStamps(const std::vector<const TAddition*>& written);

  TPathsList& paths_;
  TGamesList& games_;
  TChangingDirs changing_;
  std::vector<TAddition> pending_;
  std::vector<std::string> targets_;  // in the order of their first addition
  std::unordered_map<std::string, std::vector<size_t>> byTarget_;
  // The caches stay in memory from one batch to the next.
  std::map<TPath*, std::unique_ptr<TCacheFileEditor>> caches_;
  std::unordered_map<TRom*, TRomBefore> romsBefore_;
};

}  // namespace zk
