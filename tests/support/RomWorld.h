#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gamedb/GamesList.h"
#include "roms/PathsList.h"

// Small rom collections for the audit and repair tests: a game database
// built in code, rom directories holding archives of known data, and the
// texts to compare with.
namespace zktest {

// The data of a rom content by its id ("=DATA" stands for DATA itself), and
// that data's CRC text.
std::string RomData(const std::string& id);
std::string RomCrc(const std::string& id);

// One game entry: its roms as (file name, content id), the id "nodump" for
// a rom of which no dump is known.
struct GameSpec {
  std::string Name;
  std::string CloneOf;  // empty for a parent
  std::vector<std::pair<std::string, std::string>> Roms;
};
void AddGames(zk::TGamesList& games, const std::vector<GameSpec>& specs);

// An archive of stored members (member name, content id).
using ArchiveSpec = std::vector<std::pair<std::string, std::string>>;
void WriteArchive(const std::string& path, const ArchiveSpec& members);

// Every file of a directory tree, relative path -> bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir);

// The member lines of a cache file, as a set (none when the file is missing).
std::multiset<std::string> CacheMemberLines(const std::string& file);

// A database in a directory of its own (app/ and work/), rom directories
// below it made read-only through the write-probe seam, and the boxes the
// lower layers show, recorded.
struct RomWorld : testing::Test {
  explicit RomWorld(std::string name);
  void SetUp() override;
  void TearDown() override;

  // A rom directory dir + name + "/" added to the list.
  std::string RomDir(const std::string& name, bool writable = true);
  // Replaces "{X}" by the directory named X, "{crc:ID}" by RomCrc(ID) and
  // the two-byte "¤" by the separator byte 0xA4.
  std::string Expand(const std::string& text) const;
  std::vector<std::string> Expand(const std::vector<std::string>& lines) const;
  static std::vector<std::string> Lines(const zk::TStringListBase& list);

  std::string dir;
  std::filesystem::path previous = std::filesystem::current_path();
  std::unique_ptr<zk::TGamesList> games;
  std::unique_ptr<zk::TPathsList> paths;
  std::set<std::string> readOnly;
  std::map<std::string, std::string> dirs;  // name -> path
  std::vector<std::string> boxes;           // "kind: text"
  bool confirm = true;                      // the answer to confirmations
};

}  // namespace zktest
