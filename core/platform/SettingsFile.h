#pragma once

#include <string>
#include <vector>

namespace zk {

// The program's settings for the current user: a small INI file standing in
// for a registry key of string values. A group "[Name]" is a key, "Name=text"
// lines are its values (names compared without regard to ASCII case, values
// kept byte for byte). Every write saves the whole file through a temporary
// file and a rename, so it is never left half-written; lines the program does
// not know are kept.
class TSettingsFile {
 public:
  // Reads fileName when it exists (a missing file is an empty store).
  // EZkError when it exists but cannot be read.
  explicit TSettingsFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }
  // Whether the file holds the group.
  bool KeyExists(const std::string& key) const;
  // Makes key the current group; with create, a missing group is added and
  // saved at once. Returns whether the group now exists.
  bool OpenKey(const std::string& key, bool create);
  // Values of the current group.
  bool ValueExists(const std::string& name) const;
  // The value's text; empty when it does not exist.
  std::string ReadString(const std::string& name) const;
  // Sets the value (added at the end of the group when new) and saves; a
  // value set to what it already holds on disk writes nothing. EZkError when
  // no group is open or the file cannot be written.
  void WriteString(const std::string& name, const std::string& value);

 private:
  // Index of the group's header line, or -1.
  int GroupLine(const std::string& key) const;
  // Index of the value's line in the current group, or -1.
  int ValueLine(const std::string& name) const;
  // One past the last line of the current group.
  int GroupEnd() const;
  void Save();

  std::string fileName_;
  std::vector<std::string> lines_;
  std::string key_;
  bool saved_ = true;  // the file holds lines_ (no save has failed since)
};

}  // namespace zk
