#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "roms/ArchiveStamps.h"
#include "roms/ZipRom.h"

namespace zk {

// What the first part of a scan (TPathsList::BeginScan) leaves for the
// rest (TPathsList::FinishScan): per directory, its archives, what its
// cache gave and what is left to read.
struct TScanStart {
  struct TDir {
    std::vector<TArchiveStamp> Archives;  // as listed on disk
    // The members filed so far, kept for the collection-wide indexes until
    // every directory before this one has filed its own.
    TZipRomBatch Batch;
    bool Cached = false;  // filled from CacheFile; otherwise read from its archives
    std::string CacheFile;
    // Cached only: archives added or changed since the cache (read again),
    // and whether the cache and the stamps must be rewritten (an archive was
    // added, changed or removed) or only the stamps recorded (a cache of an
    // earlier version).
    std::vector<std::string> Stale;
    bool RewriteCache = false;
    bool WriteStamps = false;
    std::unique_ptr<const std::string> CacheBytes;  // the cache read, while KeptLines need it
    std::vector<std::string_view> KeptLines;        // its lines still true (RewriteCache)
  };
  std::vector<TDir> Dirs;  // in directory-list order
  // Directories whose last change was cut short: read from their archives.
  std::set<std::string> Unfinished;
  bool AnyCached = false;
  bool IndexesFiled = false;  // AllFiles and the member indexes are filled
};

}  // namespace zk
