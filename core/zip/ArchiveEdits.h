#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zip/ArchiveEdit.h"

namespace zk {

// The changes planned for many archives, written in stages so that a power
// cut or a kill at any instant leaves every archive either as it was or as
// one stage of changes leaves it (never half-written), and so that a
// member's data leaves an archive only once every copy of it added to
// another archive is durable.
//
// Each archive is written once per stage, whatever number of changes it
// receives: the zip library rewrites an archive on every change it commits,
// so grouping them is what keeps a repair of thousands of changes fast.
//
// A stage: every archive changed in it is written into a new file beside it;
// the file systems are flushed; the new files take the archives' places (an
// archive left without members is removed); the file systems are flushed
// again. A removal goes into a later stage than every pending addition of
// the same data (same CRC) to another archive.
class TArchiveEdits {
 public:
  // holdDir: a directory of the program's own where the data of pending
  // additions is kept (created when first needed, emptied by Clear).
  explicit TArchiveEdits(std::string holdDir);
  ~TArchiveEdits();
  TArchiveEdits(const TArchiveEdits&) = delete;
  TArchiveEdits& operator=(const TArchiveEdits&) = delete;

  // The edit of the archive at path, made (and the archive listed) when
  // first asked for.
  TArchiveEdit& Of(const std::string& path);
  // The edit of path when there is one with changes; nullptr otherwise.
  const TArchiveEdit* Pending(const std::string& path) const;
  bool Empty() const;

  // Records that file's data is added to the archive at path under name.
  // The data is kept aside at once (a hard link, else a copy), so the file
  // may be renamed or removed afterwards. False, with the reason in error,
  // when the archive cannot take it (see TArchiveEdit::Add) or the data
  // cannot be kept.
  bool Add(const std::string& path, const std::string& name, std::uint32_t crc,
           const std::string& file, std::string& error);
  // Records the removal of the members named name with CRC crc from the
  // archive at path; returns how many there are.
  int Delete(const std::string& path, const std::string& name, std::uint32_t crc);

  // Writes every recorded change, stage by stage. progress(done, total)
  // counts archive writes. False when an archive could not be written:
  // failedPath and error then say which and why, the changes of later stages
  // are not written (those of the failing stage that succeeded are), and
  // failedAdd tells whether the failing archive was to receive data. Every
  // edit is forgotten afterwards, written or not.
  bool Flush(const std::function<void(int done, int total)>& progress, std::string& failedPath,
             std::string& error, bool& failedAdd);

  // Forgets every edit and removes the kept data.
  void Clear();

 private:
  bool Hold(const std::string& file, std::string& held, std::string& error);

  std::string holdDir_;
  unsigned held_ = 0;
  std::vector<std::unique_ptr<TArchiveEdit>> edits_;  // in the order first asked for
  std::unordered_map<std::string, TArchiveEdit*> byPath_;
  // CRC -> (archive, stage) of every pending addition.
  std::unordered_map<std::uint32_t, std::vector<std::pair<const TArchiveEdit*, int>>> addsOfCrc_;
};

}  // namespace zk
