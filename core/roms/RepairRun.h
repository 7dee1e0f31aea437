#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "roms/CacheEditor.h"
#include "roms/PathsList.h"
#include "zip/ArchiveEdits.h"

namespace zk {

class TGamesList;

// One repair: carries out the fix-operation lines in order, through the file
// system and the archive edits, following each change in the model and in
// the directory caches.
//
// Archive changes (members added and removed) are judged line by line on
// the archives as the earlier lines leave them, with the messages of each
// line, but written in stages (TArchiveEdits): every archive is rewritten
// once per stage however many changes it gets, and a member's data leaves
// an archive only once its copies are durable. Lines that work on whole
// archives (rename, copy, delete) first write every pending change. The
// caches are edited in memory and written at the end; meanwhile the
// directories are noted as changing (TChangingDirs), so a run stopped at any
// instant is followed by a scan of their archives.
//
// Beyond the lines as written, for a collection that never loses a rom:
// a member is never added over a member of the same name holding other data,
// a removal takes only the member of that name with that CRC, and neither a
// member nor an archive holding the last copy of a rom the database knows
// is removed. Nothing is written into a directory that is not a writable
// rom directory. The extracted copies are gone from the work directory when
// the repair ends, however it ends.
class TRepairRun {
 public:
  TRepairRun(TPathsList& paths, TGamesList& games, const TStrings& fixOps);
  TRepairResult Run();

 private:
  // Each handler returns false when the repair stops.
  bool ExtractRom(int line);
  bool ZipFile(int line);
  bool DeleteFile(int line);
  bool DeleteRom(int line);
  bool CopyFile(int line);
  bool RenameFile(int line);
  // Writes every pending archive change; false (after a message) when an
  // archive could not be written.
  bool Settle();
  void Warning(const std::string& text);

  std::string Field(int line, int n) const;
  // The rom directory of a path, when it is one that may be written to.
  TPath* WritableDirOf(const std::string& path) const;
  // Whether the database knows the content of that CRC.
  bool Known(const std::string& crc) const;
  // Whether the model holds data of that CRC outside the member named name
  // of archive (without a name: outside archive).
  bool HeldElsewhere(const std::string& crc, const TFile* archive,
                     const std::optional<std::string>& name) const;
  // The directories whose archives the lines change.
  std::vector<std::string> DirectoriesChanged() const;
  // For each extractrom line, the CRC its later zipfile lines give the
  // extracted copy (tells apart two members of one name).
  void LookAhead();

  TPathsList& paths_;
  TGamesList& games_;
  const TStrings& fixOps_;
  std::string workDir_;
  TArchiveEdits edits_;
  TCacheEditor caches_;
  // Extracted copies in the work directory: bare name -> CRC of the data.
  std::unordered_map<std::string, std::uint32_t> extracted_;
  std::vector<std::optional<std::uint32_t>> wantedCrc_;
  bool incomplete_ = false;
  bool settledFailed_ = false;
};

}  // namespace zk
