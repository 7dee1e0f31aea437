#pragma once

#include <set>
#include <string>
#include <vector>

namespace zk {

// The rom directories whose caches may no longer match their archives
// because the program was changing those archives (a repair, a merge) when
// it stopped: the file AppDir + "rescan.txt", one directory name per line.
// A directory is put on the list, durably, before its first archive
// changes, and taken off once its cache is written and durable again; the
// scan reads a listed directory from its archives, as a forced scan does,
// and takes it off the list. So a power cut or a kill at any instant never
// leaves a cache trusted that tells something else than the disk.
class TRescanMark {
 public:
  explicit TRescanMark(const std::string& appDir);
  std::set<std::string> Directories() const;
  // Puts directories on the list; on the disk when it returns.
  void Add(const std::vector<std::string>& dirs);
  // Takes directories off the list; the file goes with the last one.
  void Remove(const std::vector<std::string>& dirs);

 private:
  void Write(const std::set<std::string>& dirs);
  std::string appDir_;
  std::string file_;
};

}  // namespace zk
