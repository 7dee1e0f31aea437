#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zip/ZipDirEntry.h"
#include "zip/ZipInput.h"

namespace zk {

// What the directory reader tells as it goes.
struct TZipReadEvents {
  // A warning (10203, 10204); the read goes on.
  std::function<void(int id)> OnWarning;
  // Each member, with its 1-based sequence number, once it is complete.
  std::function<void(int seqNo, const ZipDirEntry& entry)> OnNewName;
};

// Reads an archive's central directory: finds the end record (the last 22
// bytes, else the match nearest the end within the last 65,557 bytes), checks
// for trailing bytes, takes the directory's size, offset and member count
// from the zip64 end record when a zip64 locator and record lie in front of
// the end record, then reads the whole directory with one read and walks it
// from memory. Members are appended to entries as they are read; the
// archive comment goes to comment. Returns 0, or the id of the failure that
// ended the read (entries then hold the members read before it).
int ReadZipDirectory(TZipInput& input, std::vector<ZipDirEntry>& entries, std::string& comment,
                     const TZipReadEvents& events);

}  // namespace zk
