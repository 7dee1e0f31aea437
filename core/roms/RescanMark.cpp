/*
 * Keeps the set of rom directories to be rescanned as one line each in rescan.txt in appDir. Add
 * and Remove read the file, change the set and rewrite it only when the set changed. An empty set
 * deletes the file, and the directory is synced after each write so the change survives a crash.
 */
#include "roms/RescanMark.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "util/FileUtils.h"
#include "util/TextFile.h"

namespace zk {

TRescanMark::TRescanMark(const std::string& appDir)
    : appDir_(appDir), file_(appDir + "rescan.txt") {}

std::set<std::string> TRescanMark::Directories() const {
  std::set<std::string> dirs;
  std::error_code ec;
  // With no file, no directory is marked.
  if (!std::filesystem::exists(file_, ec)) return dirs;
  TStrings lines;
  LoadFromFile(lines, file_);
  for (int i = 0; i < lines.Count(); ++i)
    if (!lines.Strings(i).empty()) dirs.insert(lines.Strings(i));
  return dirs;
}

void TRescanMark::Write(const std::set<std::string>& dirs) {
  // An empty set is stored as no file at all.
  if (dirs.empty()) {
    ::unlink(file_.c_str());
  } else {
    TStrings lines;
    for (const std::string& dir : dirs) lines.Add(dir);
    SaveToFile(lines, file_);
  }
  SyncDirectory(appDir_);
}

void TRescanMark::Add(const std::vector<std::string>& dirs) {
  std::set<std::string> marked = Directories();
  const size_t before = marked.size();
  marked.insert(dirs.begin(), dirs.end());
  if (marked.size() != before) Write(marked);
}

void TRescanMark::Remove(const std::vector<std::string>& dirs) {
  std::set<std::string> marked = Directories();
  const size_t before = marked.size();
  for (const std::string& dir : dirs) marked.erase(dir);
  if (marked.size() != before) Write(marked);
}

}  // namespace zk
