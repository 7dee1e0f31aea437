#include "roms/CacheFileEditor.h"

#include <filesystem>
#include <system_error>

#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

// The text after a leading 0xA4 up to the next 0xA4 or the end; false for a
// line that does not begin with 0xA4.
bool FirstField(const std::string& line, std::string& field) {
  if (line.empty() || line[0] != kSepA4) return false;
  const size_t end = line.find(kSepA4, 1);
  field = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  return true;
}

}  // namespace

TCacheFileEditor::TCacheFileEditor(const std::string& fileName, const std::string& format,
                                   const std::string& dirName)
    : fileName_(fileName) {
  std::error_code ec;
  if (std::filesystem::exists(fileName, ec)) {
    const std::string bytes = ReadWholeFile(fileName);
    for (std::string_view line : SplitLines(bytes)) lines_.emplace_back(line);
  } else {
    lines_ = {format, dirName};
  }
  Reindex();
}

void TCacheFileEditor::Reindex() {
  first_.clear();
  std::string field;
  for (Handle it = lines_.begin(); it != lines_.end(); ++it)
    if (FirstField(*it, field)) first_.emplace(field, it);  // keeps the first
  indexValid_ = true;
}

TCacheFileEditor::Handle TCacheFileEditor::FirstOf(const std::string& archive) {
  // A line begins with 0xA4 + archive exactly when its first field begins
  // with archive, unless archive itself holds the separator byte.
  if (archive.find(kSepA4) != std::string::npos) {
    const std::string prefix = kSepA4 + archive;
    for (Handle it = lines_.begin(); it != lines_.end(); ++it)
      if (it->compare(0, prefix.size(), prefix) == 0) return it;
    return lines_.end();
  }
  if (!indexValid_) Reindex();
  auto at = first_.lower_bound(archive);
  if (at == first_.end() || at->first.compare(0, archive.size(), archive) != 0) return lines_.end();
  auto next = std::next(at);
  if (next == first_.end() || next->first.compare(0, archive.size(), archive) != 0)
    return at->second;  // the one field that begins with archive: the usual case
  // Several archives whose names begin with this one: the earliest line.
  const std::string prefix = kSepA4 + archive;
  for (Handle it = lines_.begin(); it != lines_.end(); ++it)
    if (it->compare(0, prefix.size(), prefix) == 0) return it;
  return lines_.end();
}

TCacheFileEditor::Handle TCacheFileEditor::Insert(const std::string& archive, std::string line) {
  const Handle before = FirstOf(archive);
  const Handle added = lines_.insert(before, std::move(line));
  std::string field;
  if (indexValid_ && FirstField(*added, field)) {
    if (field.compare(0, archive.size(), archive) == 0)
      // Every line whose field begins with archive is at or after before:
      // the new line is now the first of its field.
      first_[field] = added;
    else
      indexValid_ = false;
  }
  return added;
}

void TCacheFileEditor::Remove(Handle line) {
  lines_.erase(line);
  indexValid_ = false;
}

void TCacheFileEditor::Save() const {
  std::string bytes;
  for (const std::string& line : lines_) {
    bytes += line;
    bytes += "\r\n";
  }
  WriteFileAtomically(fileName_, bytes);
}

}  // namespace zk
