#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

namespace zk {

// The lines of one directory cache ("zelkovane.dat") held in memory while
// members are added to the directory's archives: read once, edited line by
// line, written whole. A new line for an archive goes in front of the first
// line that begins with 0xA4 and the archive's name (exact comparison),
// else at the end, so that many additions cost one reading and one writing
// of the file and not one each.
class TCacheFileEditor {
 public:
  using Handle = std::list<std::string>::iterator;

  // The lines of fileName when it exists, else the two header lines format
  // and dirName. EZkError when an existing file cannot be read.
  TCacheFileEditor(const std::string& fileName, const std::string& format,
                   const std::string& dirName);

  // Files line for archive by the rule above; the handle removes it again.
  Handle Insert(const std::string& archive, std::string line);
  void Remove(Handle line);

  // Writes the lines (each ending with CR LF) through a temporary file and a
  // rename; EZkError when that fails.
  void Save() const;
  const std::string& FileName() const { return fileName_; }
  std::vector<std::string> Lines() const { return {lines_.begin(), lines_.end()}; }

 private:
  // The first line beginning with 0xA4 + archive, or the end.
  Handle FirstOf(const std::string& archive);
  void Reindex();

  std::string fileName_;
  std::list<std::string> lines_;
  // The first field of member lines -> the first line with that field.
  std::map<std::string, Handle> first_;
  bool indexValid_ = true;
};

}  // namespace zk
