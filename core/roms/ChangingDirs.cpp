/*
 * Keeps a set of directory names in a text file, one per CR LF line. Note and Forget read the
 * current set through Noted, change it, and rewrite the file, or remove it when empty, only when
 * the set changed.
 */
#include "roms/ChangingDirs.h"

#include <filesystem>
#include <system_error>

#include "util/FileUtils.h"
#include "util/TextFile.h"

namespace zk {

TChangingDirs::TChangingDirs(std::string appDir) {
  // Makes the file name join appDir with one separator.
  if (!appDir.empty() && appDir.back() != '/') appDir += '/';
  fileName_ = appDir + "changing-dirs.txt";
}

std::set<std::string> TChangingDirs::Noted() const {
  std::set<std::string> dirs;
  std::error_code ec;
  if (!std::filesystem::exists(fileName_, ec)) return dirs;
  const std::string bytes = ReadWholeFile(fileName_);
  // Blank lines are skipped and the set drops duplicates.
  for (std::string_view line : SplitLines(bytes))
    if (!line.empty()) dirs.emplace(line);
  return dirs;
}

void TChangingDirs::Note(const std::set<std::string>& dirs) {
  std::set<std::string> all = Noted();
  const size_t before = all.size();
  all.insert(dirs.begin(), dirs.end());
  // Nothing is written when every dir was already noted.
  if (all.size() != before) Write(all);
}

void TChangingDirs::Forget(const std::set<std::string>& dirs) {
  std::set<std::string> all = Noted();
  const size_t before = all.size();
  for (const std::string& dir : dirs) all.erase(dir);
  if (all.size() != before) Write(all);
}

void TChangingDirs::Write(const std::set<std::string>& dirs) {
  if (dirs.empty()) {
    std::error_code ec;
    // A failed removal is ignored through ec.
    std::filesystem::remove(fileName_, ec);
  } else {
    std::string bytes;
    for (const std::string& dir : dirs) bytes += dir + "\r\n";
    WriteFileAtomically(fileName_, bytes);
  }
  // The note (or its removal) is on the disk before any archive changes
  // (or any cache is trusted again), also across a power cut.
  SyncDirectory(fileName_.substr(0, fileName_.rfind('/') + 1));
}

}  // namespace zk
