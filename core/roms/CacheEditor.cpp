/*
 * Holds each rom directory's cache in memory so a repair can edit it archive by archive and write
 * it once. Of loads a cache on first use and files its lines under their archive field, and
 * LinesOf finds or opens an archive's group. Save writes each edited cache as the header, then the
 * archive groups in order, then the lines without an archive. ByName keeps indices into Archives,
 * so groups are emptied and unmapped, never erased.
 */
#include "roms/CacheEditor.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "roms/FixOperation.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

// Field 1 is the archive, 2 the member and 3 the CRC, the fields the methods below read back
// through ExtractA4Field.
std::string MemberLine(const std::string& archive, const std::string& member,
                       const std::string& crc) {
  return fixop::Line({archive, member, crc});
}

}  // namespace

TCacheEditor::TCache& TCacheEditor::Of(const std::string& dir) {
  // try_emplace adds an empty cache only for a directory not asked for yet; later calls return it
  // without reading the disk again.
  auto [it, fresh] = caches_.try_emplace(dir);
  TCache& cache = it->second;
  if (!fresh) return cache;
  const std::string file = dir + "zelkovane.dat";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    cache.Format = "1.20";
    cache.DirLine = dir;
    return cache;
  }
  const std::string bytes = ReadWholeFile(file);
  const std::vector<std::string_view> lines = SplitLines(bytes);
  cache.Format = lines.size() > 0 ? std::string(lines[0]) : "1.20";
  cache.DirLine = lines.size() > 1 ? std::string(lines[1]) : dir;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string archive = ExtractA4Field(lines[i], 1);
    if (archive.empty())
      cache.Other.emplace_back(lines[i]);
    else
      LinesOf(cache, archive).Lines.emplace_back(lines[i]);
  }
  return cache;
}

TCacheEditor::TArchiveLines& TCacheEditor::LinesOf(TCache& cache, const std::string& archive) {
  if (const auto it = cache.ByName.find(archive); it != cache.ByName.end())
    return cache.Archives[it->second];
  cache.ByName[archive] = cache.Archives.size();
  cache.Archives.push_back({archive, {}});
  return cache.Archives.back();
}

void TCacheEditor::Insert(const std::string& dir, const std::string& archive,
                          const std::string& member, const std::string& crc) {
  TCache& cache = Of(dir);
  cache.Edited = true;
  TArchiveLines* lines = &LinesOf(cache, archive);
  if (lines->Lines.empty()) {
    // Without lines of its own the archive's line goes at the end.
    cache.ByName.erase(archive);
    lines = &LinesOf(cache, archive);
  }
  lines->Lines.insert(lines->Lines.begin(), MemberLine(archive, member, crc));
}

void TCacheEditor::Append(const std::string& dir, const std::string& archive,
                          const std::string& member, const std::string& crc) {
  TCache& cache = Of(dir);
  cache.Edited = true;
  TArchiveLines* lines = &LinesOf(cache, archive);
  if (lines->Lines.empty()) {
    cache.ByName.erase(archive);
    lines = &LinesOf(cache, archive);
  }
  lines->Lines.push_back(MemberLine(archive, member, crc));
}

bool TCacheEditor::Remove(const std::string& dir, const std::string& archive,
                          const std::string& member, const std::string& crc) {
  TCache& cache = Of(dir);
  const auto it = cache.ByName.find(archive);
  // Only the first line matching both member and CRC exactly goes, and the cache counts as edited
  // only when one did.
  if (it == cache.ByName.end()) return false;
  std::vector<std::string>& lines = cache.Archives[it->second].Lines;
  for (auto line = lines.begin(); line != lines.end(); ++line) {
    if (ExtractA4Field(*line, 2) == member && ExtractA4Field(*line, 3) == crc) {
      lines.erase(line);
      cache.Edited = true;
      return true;
    }
  }
  return false;
}

void TCacheEditor::RemoveArchive(const std::string& dir, const std::string& archive) {
  TCache& cache = Of(dir);
  const auto it = cache.ByName.find(archive);
  if (it == cache.ByName.end()) return;
  // Emptied, not erased, so the indices in ByName stay valid; a later Insert or Append opens a new
  // group at the end.
  cache.Archives[it->second].Lines.clear();
  cache.ByName.erase(it);
  cache.Edited = true;
}

void TCacheEditor::RenameArchive(const std::string& dir, const std::string& oldName,
                                 const std::string& newName) {
  TCache& cache = Of(dir);
  // Marked edited even when oldName has no group, so Save writes the cache anyway.
  cache.Edited = true;
  const auto it = cache.ByName.find(oldName);
  if (it == cache.ByName.end()) return;
  const size_t at = it->second;
  cache.ByName.erase(it);
  std::vector<std::string>& lines = cache.Archives[at].Lines;
  // Each line is rebuilt from its member and CRC fields under the new name.
  for (std::string& line : lines)
    line = MemberLine(newName, ExtractA4Field(line, 2), ExtractA4Field(line, 3));
  if (cache.ByName.count(newName) == 0) {
    // Renamed where they stand.
    cache.Archives[at].Archive = newName;
    cache.ByName[newName] = at;
    return;
  }
  // newName already has a group: the lines move to its end and the old group stays empty and
  // unmapped.
  std::vector<std::string>& target = cache.Archives[cache.ByName[newName]].Lines;
  target.insert(target.end(), lines.begin(), lines.end());
  lines.clear();
}

std::vector<std::string> TCacheEditor::Save() {
  std::vector<std::string> written;
  for (auto& [dir, cache] : caches_) {
    if (!cache.Edited) continue;
    TStrings lines;
    lines.Add(cache.Format);
    lines.Add(cache.DirLine);
    for (const TArchiveLines& archive : cache.Archives)
      for (const std::string& line : archive.Lines) lines.Add(line);
    for (const std::string& line : cache.Other) lines.Add(line);
    const std::string file = dir + "zelkovane.dat";
    // Only the two header lines left means no member line, so the file is deleted instead.
    if (lines.Count() > 2)
      SaveToFile(lines, file);
    else
      ::unlink(file.c_str());
    cache.Edited = false;
    written.push_back(dir);
  }
  return written;
}

}  // namespace zk
