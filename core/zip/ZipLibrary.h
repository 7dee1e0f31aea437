#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct zip;

// The archive-changing jobs of the zip component, done by libzip. libzip
// writes a changed archive to a temporary file and renames it over the old
// one only when the whole job succeeded, so a failed job leaves the archive
// as it was.
namespace zk::ziplib {

// Asked when an extracted member's data does not match its CRC: true lets the
// member be written all the same.
using BadCrcHandler =
    std::function<bool(const std::string& forFile, std::uint32_t found, std::uint32_t expected)>;

// Writes the members at the given directory positions into destDir under
// their bare names (after the last "\" or "/" of name), never over an existing
// file. expectedCount is the number of members the caller listed; a different
// count in the archive fails the job. Returns the number of members written;
// error receives the library's text when the job could not run.
int ExtractMembers(const std::string& archive, std::uint64_t expectedCount,
                   const std::vector<std::uint64_t>& indices, const std::vector<std::string>& names,
                   const std::string& destDir, const BadCrcHandler& onBadCrc, std::string& error);

// Stores each file under its bare name, compressed at level (stored without
// compression for already-packed extensions), replacing a member of the same
// name; creates the archive when missing. Missing files are skipped. Returns
// the number of files added, 0 when the archive could not be written.
int AddFiles(const std::string& archive, const std::vector<std::string>& files, int level,
             std::string& error);

// What an addition does to a member of the same name.
enum class TSameName { Replace, Keep };

// Stores each file under the name paired with it, in one job: the archive
// is written once, whole, whatever the number of files. Otherwise as
// AddFiles: compressed at level (stored for already-packed extensions), the
// archive created when missing, missing files skipped. A member of the same
// name (one already there, or an earlier pair) is replaced, or with
// TSameName::Keep kept, the pair being skipped. Returns the number of files
// added, 0 when the archive could not be written (it is then left as it
// was); added, when given, tells for each pair whether it is in the archive
// now.
int AddFilesAs(const std::string& archive,
               const std::vector<std::pair<std::string, std::string>>& filesAndNames, int level,
               std::string& error, std::vector<bool>* added = nullptr,
               TSameName sameName = TSameName::Replace);

// The same with the members' data held in memory (each pointer stays valid
// until the call returns).
int AddBuffersAs(const std::string& archive,
                 const std::vector<std::pair<const std::string*, std::string>>& dataAndNames,
                 int level, std::string& error, std::vector<bool>* added = nullptr,
                 TSameName sameName = TSameName::Replace);

// Whether archive can be opened for a change (a missing archive can: the
// change creates it).
bool CanUpdate(const std::string& archive, std::string& error);

// Reads members of one archive, kept open for the reader's lifetime, so that
// many members cost one opening.
class TArchiveReader {
 public:
  TArchiveReader() = default;
  ~TArchiveReader();
  TArchiveReader(const TArchiveReader&) = delete;
  TArchiveReader& operator=(const TArchiveReader&) = delete;

  // Opens archive for reading; false, with error, when it cannot be opened
  // or no longer holds expectedCount members (it changed since it was
  // listed).
  bool Open(const std::string& archive, std::uint64_t expectedCount, std::string& error);
  // The data of the member at a directory position. False when it cannot be
  // read or does not match its CRC.
  bool Read(std::uint64_t index, std::string& data);

 private:
  struct zip* za_ = nullptr;
};

// Removes the members at the given directory positions. Returns the number
// removed, 0 when the archive could not be written.
int DeleteMembers(const std::string& archive, std::uint64_t expectedCount,
                  const std::vector<std::uint64_t>& indices, std::string& error);

// Proves that archives can be read (unzip) and written (zip) in-process:
// opens a small archive held in memory and reads its member back.
bool CanUnzip();
bool CanZip();

// True for the extensions stored without compression (gif, png, z, zip, zoo,
// arc, lzh, arj, taz, tgz, lha), in any letter case.
bool IsStoredExtension(const std::string& fileName);

}  // namespace zk::ziplib
