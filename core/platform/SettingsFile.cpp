/*
 * Keeps the settings file in memory as its lines, read once by the constructor, and finds groups
 * and values by scanning those lines on every query. OpenKey sets key_, the current group, which
 * ValueLine, ReadString and WriteString then work within; a group runs from its header up to the
 * next header line or the end of the file. Each write edits lines_ and then Save rewrites the
 * whole file. saved_ records whether the last save finished, so an unchanged value can skip the
 * rewrite only while the disk is known to hold lines_.
 */
#include "platform/SettingsFile.h"

#include <filesystem>
#include <system_error>

#include "util/Errors.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"

namespace zk {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The group a "[name]" line opens; false for other lines.
bool GroupName(std::string_view line, std::string_view& name) {
  line = Trim(line);
  // "  [Main] " gives "Main"; "[]" gives an empty name, and a lone "[" is no header.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  name = line.substr(1, line.size() - 2);
  return true;
}

}  // namespace

TSettingsFile::TSettingsFile(std::string fileName) : fileName_(std::move(fileName)) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName_, ec)) return;
  const std::string text = ReadWholeFile(fileName_);
  for (std::string_view line : SplitLines(text)) lines_.emplace_back(line);
}

// The first matching header wins, so a later group with the same name is never reached.
int TSettingsFile::GroupLine(const std::string& key) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (std::string_view name; GroupName(lines_[i], name) && SameText(name, key))
      return static_cast<int>(i);
  return -1;
}

bool TSettingsFile::KeyExists(const std::string& key) const {
  return GroupLine(key) >= 0;
}

bool TSettingsFile::OpenKey(const std::string& key, bool create) {
  if (GroupLine(key) < 0) {
    if (!create) return false;
    // A new group goes at the end of the file; an existing group leads to no save.
    lines_.push_back("[" + key + "]");
    Save();
  }
  key_ = key;
  return true;
}

int TSettingsFile::GroupEnd() const {
  const int first = GroupLine(key_);
  if (first < 0) return -1;
  size_t end = static_cast<size_t>(first) + 1;
  // With the lines "[A]", "x=1", "[B]" and key_ "A", first is 0 and end becomes 2.
  for (std::string_view name; end < lines_.size() && !GroupName(lines_[end], name);) ++end;
  return static_cast<int>(end);
}

int TSettingsFile::ValueLine(const std::string& name) const {
  const int first = GroupLine(key_);
  // An empty key_ finds nothing even if a "[]" group exists.
  if (key_.empty() || first < 0) return -1;
  const int end = GroupEnd();
  for (int i = first + 1; i < end; ++i) {
    const std::string& line = lines_[static_cast<size_t>(i)];
    // Lines without '=' are passed over but stay in lines_.
    const size_t eq = line.find('=');
    // Only the name is trimmed: "Size = 3" matches "Size", and ReadString then returns " 3" with
    // its space.
    if (eq != std::string::npos && SameText(Trim(std::string_view(line).substr(0, eq)), name))
      return i;
  }
  return -1;
}

bool TSettingsFile::ValueExists(const std::string& name) const {
  return ValueLine(name) >= 0;
}

std::string TSettingsFile::ReadString(const std::string& name) const {
  const int i = ValueLine(name);
  if (i < 0) return {};
  const std::string& line = lines_[static_cast<size_t>(i)];
  return line.substr(line.find('=') + 1);
}

void TSettingsFile::WriteString(const std::string& name, const std::string& value) {
  if (key_.empty() || GroupLine(key_) < 0)
    throw EZkError("No settings group is open to write " + name + " in " + fileName_);
  // A line break would split the value into separate lines when the file is read back.
  if (value.find_first_of("\r\n") != std::string::npos)
    throw EZkError("A setting cannot hold a line break: " + name);
  const std::string line = name + "=" + value;
  if (const int i = ValueLine(name); i >= 0) {
    // Rewriting the file (through a flush to disk) for nothing cost every
    // start a few milliseconds per value.
    if (saved_ && lines_[static_cast<size_t>(i)] == line) return;
    lines_[static_cast<size_t>(i)] = line;
  } else {
    // GroupEnd places the new value just before the next group's header, or at the end of the
    // file.
    lines_.insert(lines_.begin() + GroupEnd(), line);
  }
  Save();
}

void TSettingsFile::Save() {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  std::error_code ec;
  // Its error code is not checked; the write that follows is what succeeds or throws.
  std::filesystem::create_directories(std::filesystem::path(fileName_).parent_path(), ec);
  // Cleared first, so an exception from the write leaves saved_ false and a repeat of the same
  // value still saves.
  saved_ = false;
  WriteFileAtomically(fileName_, text);
  saved_ = true;
}

}  // namespace zk
