#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zk {

// An archive of a rom directory as the file system shows it: the name as
// spelled on disk, its size and its modification time. Two stamps of the
// same name that differ mean the archive was replaced or changed.
struct TArchiveStamp {
  std::string Name;
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // nanoseconds since the epoch
  bool operator==(const TArchiveStamp&) const = default;
};

// The "*.zip" entries (any letter case) of dir that are regular files, links
// followed, in the order the listing returns them. A missing directory has
// none.
std::vector<TArchiveStamp> ListArchives(const std::string& dir);

// What a directory's archives looked like when its cache was last brought in
// step with them: a side file of the program's own in appDir + "stamps/",
// one per directory (named by a hash of the directory name, which the file
// repeats). A start that trusts a cache compares these stamps with the disk
// and re-reads only the archives that were added or changed since.
using TArchiveStampMap = std::unordered_map<std::string, TArchiveStamp>;

// The stamp of one archive of dir as it is now; false when it is no regular
// file.
bool StampArchive(const std::string& dir, const std::string& name, TArchiveStamp& stamp);

// The stamps recorded for dirName; false when there are none (no file, a
// file of another directory or format, or an unreadable one).
bool ReadArchiveStamps(const std::string& appDir, const std::string& dirName,
                       TArchiveStampMap& stamps);

// Records stamps for dirName (through a temporary file and a rename).
// Failure to write only costs archive reads at the next start: not an error.
void WriteArchiveStamps(const std::string& appDir, const std::string& dirName,
                        const std::vector<TArchiveStamp>& stamps);

// Forgets the stamps of dirName (its cache was deleted).
void RemoveArchiveStamps(const std::string& appDir, const std::string& dirName);

}  // namespace zk
