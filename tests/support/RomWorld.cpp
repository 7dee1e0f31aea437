/*
 * Builds the audit and repair fixtures: rom data and CRC texts from content ids, database entries
 * from game specs, stored zip archives from member lists, and snapshots of directory trees and
 * cache files to compare against. RomWorld's SetUp creates the database and path list, then points
 * the static hooks of TPathsList and TZipMaster at lambdas that capture this, so shown boxes are
 * recorded and write probes honour readOnly. TearDown clears those hooks before the fixture is
 * gone and restores the working directory. RomDir needs SetUp first, since it adds to paths, and
 * Expand resolves only the directory names RomDir recorded.
 */
#include "RomWorld.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ZipFixture.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zktest {

namespace fs = std::filesystem;

std::string RomData(const std::string& id) {
  // An id starting with '=' gives the rest as data, so "=abc" yields "abc"; any other id, "x" say,
  // yields "rom data of x".
  return !id.empty() && id[0] == '=' ? id.substr(1) : "rom data of " + id;
}

std::string RomCrc(const std::string& id) {
  char text[9];
  // Eight zero-padded lowercase hex digits plus the terminator fill the nine-byte buffer exactly.
  std::snprintf(text, sizeof text, "%08x", Crc32Of(RomData(id)));
  return text;
}

void AddGames(zk::TGamesList& games, const std::vector<GameSpec>& specs) {
  for (const GameSpec& spec : specs) {
    // A clone goes under its parent's game and a parent under its own name, that name passed as
    // both arguments.
    zk::TGame* game = games.FindOrAddGame(spec.CloneOf.empty() ? spec.Name : spec.CloneOf,
                                          spec.CloneOf.empty() ? spec.Name : spec.CloneOf);
    zk::TClone* clone = game->AddClone(spec.Name, spec.Name);
    for (const auto& [name, id] : spec.Roms)
      games.LinkListedRom(clone, id == "nodump" ? zk::kNoDumpCrc : RomCrc(id), name);
  }
}

void WriteArchive(const std::string& path, const ArchiveSpec& members) {
  FixtureArchive archive;
  for (const auto& [name, id] : members)
    archive.Members.emplace_back(
        name, RomData(id),
        static_cast<std::uint16_t>(0x0314));  // Unix host: bytes as they are
  WriteFile(path, BuildZip(archive));
}

std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  // An iterator error ends the walk quietly, so a missing directory gives an empty map.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files[fs::relative(it->path(), dir).string()] = ReadFile(it->path());
  return files;
}

std::multiset<std::string> CacheMemberLines(const std::string& file) {
  std::multiset<std::string> lines;
  std::error_code ec;
  if (!fs::exists(file, ec)) return lines;
  const std::string bytes = ReadFile(file);
  const auto all = zk::SplitLines(bytes);
  // The first two lines are skipped; every later line counts, and the multiset keeps duplicates.
  for (size_t i = 2; i < all.size(); ++i) lines.emplace(all[i]);
  return lines;
}

RomWorld::RomWorld(std::string name) : dir(FreshDir(name)) {}

void RomWorld::SetUp() {
  fs::create_directories(dir + "work");
  fs::create_directories(dir + "app");
  games = std::make_unique<zk::TGamesList>(dir + "app", dir + "work");
  paths = std::make_unique<zk::TPathsList>();
  // A directory is writable only if it exists and RomDir did not mark it read-only.
  zk::TPathsList::WriteProbe = [this](const std::string& d) {
    return fs::is_directory(d) && !readOnly.count(d);
  };
  zk::TPathsList::ShowErrorBox = [this](const std::string& t) { boxes.push_back("error: " + t); };
  zk::TPathsList::ShowWarningBox = [this](const std::string& t) {
    boxes.push_back("warning: " + t);
  };
  zk::TPathsList::AskYesNo = [this](const std::string& t) {
    boxes.push_back("confirmation: " + t);
    return confirm;
  };
  zk::TZipMaster::ShowMessageBox = [this](const std::string& t) { boxes.push_back("zip: " + t); };
}

void RomWorld::TearDown() {
  paths.reset();
  games.reset();
  zk::TPathsList::WriteProbe = nullptr;
  zk::TPathsList::ShowErrorBox = nullptr;
  zk::TPathsList::ShowWarningBox = nullptr;
  zk::TPathsList::AskYesNo = nullptr;
  zk::TZipMaster::ShowMessageBox = nullptr;
  fs::current_path(previous);
}

std::string RomWorld::RomDir(const std::string& name, bool writable) {
  const std::string d = dir + name + "/";
  fs::create_directories(d);
  if (!writable) readOnly.insert(d);
  dirs[name] = d;
  paths->AddPath(d);
  return d;
}

std::string RomWorld::Expand(const std::string& text) const {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // The UTF-8 "¤" (C2 A4) becomes the single byte A4; other bytes pass through one at a time.
    if (text.compare(i, 2, "\xC2\xA4") == 0) {
      out += '\xA4';
      i += 2;
    } else if (text[i] == '{') {
      const size_t close = text.find('}', i);
      const std::string key = text.substr(i + 1, close - i - 1);
      // "{crc:ID}" becomes RomCrc(ID); any other key must be a name given to RomDir, or at throws.
      out += key.rfind("crc:", 0) == 0 ? RomCrc(key.substr(4)) : dirs.at(key);
      i = close + 1;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::vector<std::string> RomWorld::Expand(const std::vector<std::string>& lines) const {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(Expand(line));
  return out;
}

std::vector<std::string> RomWorld::Lines(const zk::TStringListBase& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

}  // namespace zktest
