#pragma once

#include <set>
#include <string>

namespace zk {

// The rom directories whose archives the program is changing, noted in a
// file of the program's data directory (appDir + "changing-dirs.txt") for as
// long as the change is under way. A directory still noted there at the next
// scan may hold archives that its cache does not describe (the program was
// killed between an archive change and the cache edit that follows it), so
// the scan reads its archives again instead of trusting the cache.
//
// A change that touches several directories notes them all before the first
// archive is written and forgets them once every cache is written.
class TChangingDirs {
 public:
  explicit TChangingDirs(std::string appDir);

  // The directories noted now.
  std::set<std::string> Noted() const;
  // Notes dirs (names as in the directory list), written through a
  // temporary file and a rename. EZkError when the note cannot be written.
  void Note(const std::set<std::string>& dirs);
  // Forgets dirs; the file goes when none is left.
  void Forget(const std::set<std::string>& dirs);

 private:
  void Write(const std::set<std::string>& dirs);
  std::string fileName_;
};

}  // namespace zk
