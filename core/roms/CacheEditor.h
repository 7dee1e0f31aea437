#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zk {

// The caches ("zelkovane.dat") of writable rom directories while a repair
// changes their archives: each is read once (or started with "1.20" and the
// directory when it does not exist), edited in memory as the archives
// change, and written back by Save. Lines are kept archive by archive, so
// that an edit costs no walk of a cache of tens of thousands of lines; the
// archives keep the order of their first lines, a new archive goes last.
class TCacheEditor {
 public:
  // A member line before the archive's other lines, or at the end when the
  // archive has none.
  void Insert(const std::string& dir, const std::string& archive, const std::string& member,
              const std::string& crc);
  // A member line after the archive's other lines.
  void Append(const std::string& dir, const std::string& archive, const std::string& member,
              const std::string& crc);
  // Removes the archive's line of that member and CRC; false when there is none.
  bool Remove(const std::string& dir, const std::string& archive, const std::string& member,
              const std::string& crc);
  // Removes every line of the archive.
  void RemoveArchive(const std::string& dir, const std::string& archive);
  // The archive's lines name newName instead.
  void RenameArchive(const std::string& dir, const std::string& oldName,
                     const std::string& newName);
  // Writes every edited cache (through a temporary file and a rename); a
  // cache left without member lines is removed, as a scan would write none.
  // Returns the directories written.
  std::vector<std::string> Save();

 private:
  struct TArchiveLines {
    std::string Archive;
    std::vector<std::string> Lines;
  };
  struct TCache {
    std::string Format;
    std::string DirLine;
    std::vector<TArchiveLines> Archives;  // emptied ones stay, with no lines
    std::unordered_map<std::string, size_t> ByName;
    std::vector<std::string> Other;  // lines without an archive field, kept as they were
    bool Edited = false;
  };
  TCache& Of(const std::string& dir);
  TArchiveLines& LinesOf(TCache& cache, const std::string& archive);

  std::map<std::string, TCache> caches_;
};

}  // namespace zk
