#include "RandomCollection.h"

#include <algorithm>
#include <filesystem>

#include "ZipFixture.h"
#include "util/TextUtils.h"
#include "zip/ArchiveEdit.h"

namespace zktest {

using zk::ExtractName;
using zk::MemberKey;

Generated Generator::Make() {
  Generated g;
  const int games = Pick(2, maxSets_);
  std::vector<std::string> shared;
  for (int i = Pick(0, 2); i > 0; --i) shared.push_back(Content());
  // The sets: each content's name in its set (the parent's, else the first
  // clone's that uses it), for the archives below.
  std::vector<std::vector<std::pair<std::string, std::string>>> setRoms;
  std::vector<std::vector<std::string>> clonesOf;
  for (int s = 0; s < games; ++s) {
    const std::string name = "s" + std::to_string(s);
    GameSpec parent{name, "", {}};
    std::vector<std::pair<std::string, std::string>> roms;  // (name, content)
    for (int r = Pick(1, 4); r > 0; --r) roms.emplace_back(RomName(), Content());
    for (const std::string& c : shared)
      if (Chance(0.4)) roms.emplace_back(RomName(), c);
    parent.Roms = roms;
    std::vector<std::pair<std::string, std::string>> inSet = roms;
    if (Chance(0.2)) {
      // A rom without a dump; its file is found in the set's archive.
      const std::string noDump = "nd" + std::to_string(s) + ".bin";
      parent.Roms.emplace_back(noDump, "nodump");
      inSet.emplace_back(noDump, "nd" + std::to_string(s));
    }
    g.Games.push_back(parent);
    clonesOf.emplace_back();
    for (int c = Pick(0, 2); c > 0; --c) {
      GameSpec clone{name + "c" + std::to_string(c), name, {}};
      for (const auto& rom : roms)
        if (Chance(0.6)) clone.Roms.push_back(rom);
      int own = Pick(0, 2);
      if (clone.Roms.empty() && own == 0) own = 1;
      for (; own > 0; --own) {
        clone.Roms.emplace_back(RomName(), Content());
        inSet.push_back(clone.Roms.back());  // named by its first clone
      }
      // The parent's content under a name of the clone's own: the set
      // keeps the parent's name for it.
      if (Chance(0.2)) clone.Roms.emplace_back(RomName(), roms[0].second);
      clonesOf.back().push_back(clone.Name);
      g.Games.push_back(clone);
    }
    setRoms.push_back(inSet);
  }
  // The rom directories, the read-only one anywhere in the list.
  g.DirOrder = {"W1", "W2"};
  g.DirOrder.insert(g.DirOrder.begin() + Pick(0, 2), "R");

  for (int s = 0; s < games; ++s) {
    const std::string name = "s" + std::to_string(s);
    if (Chance(0.1)) continue;  // a missing set
    ArchiveSpec members;
    for (const auto& [rom, content] : setRoms[static_cast<size_t>(s)])
      if (Chance(0.85)) members.emplace_back(rom, content);
    // Faults in the members.
    for (auto& member : members) {
      if (Chance(0.1))
        member.first = "w" + std::to_string(counter_++) + ".bin";
      else if (Chance(0.05))
        member.first = Upper(member.first);
      else if (Chance(0.05))
        member.first = "sub/" + member.first;
    }
    if (members.size() >= 2 && Chance(0.1)) std::swap(members[0].first, members[1].first);
    if (!members.empty() && Chance(0.05))
      members.emplace_back("dup" + std::to_string(counter_++) + ".bin", members[0].second);
    if (Chance(0.1)) members.emplace_back("junk" + std::to_string(counter_++) + ".txt", Content());
    // Clones' roms in clone archives.
    if (!clonesOf[static_cast<size_t>(s)].empty() && !members.empty() && Chance(0.2)) {
      const std::string clone = clonesOf[static_cast<size_t>(s)][0];
      ArchiveSpec moved(members.begin(),
                        members.begin() + Pick(1, static_cast<int>(members.size())));
      members.erase(members.begin(), members.begin() + static_cast<long>(moved.size()));
      Put(g, Chance(0.2) ? "R" : "W1", clone + ".zip", moved);
    }
    // Roms of this set in another set's archive.
    if (!members.empty() && games > 1 && Chance(0.1)) {
      const int other = (s + Pick(1, games - 1)) % games;
      Put(g, "W1", "s" + std::to_string(other) + ".zip", {members.back()});
      members.pop_back();
    }
    std::string dir = Chance(0.15) ? "R" : "W1";
    std::string file = Chance(0.1) ? "bad" + std::to_string(counter_++) + ".zip" : name + ".zip";
    if (members.empty() && Chance(0.5)) continue;
    Put(g, dir, file, members);
    if (Chance(0.1)) Put(g, "W2", file, members);  // a second copy in a later directory
  }
  if (Chance(0.1)) Put(g, "W1", "empty" + std::to_string(counter_++) + ".zip", {});
  if (Chance(0.1))
    Put(g, "W2", "junk" + std::to_string(counter_++) + ".zip", {{"x.txt", Content()}});
  return g;
}

std::string Generator::Content() {
  return "c" + std::to_string(counter_++) + "-" + std::to_string(rng_());
}
// Rom names with blanks and non-ASCII characters, the separator bytes
// 0xA4 and 0xAC inside some ("ä" is C3 A4, "¤" C2 A4, "¬" C2 AC).
std::string Generator::RomName() {
  static const char* const kStems[] = {"r", "rom ", "käse ", "¤x", "n¬", "名前", "ñ a b "};
  return kStems[Pick(0, 6)] + std::to_string(counter_++) + ".bin";
}
std::string Generator::Upper(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}
void Generator::Put(Generated& g, const std::string& dir, const std::string& file,
                    const ArchiveSpec& members) {
  ArchiveSpec& archive = g.Archives[{dir, file}];
  for (auto member : members) {
    const bool taken = std::any_of(archive.begin(), archive.end(), [&](const auto& m) {
      return MemberKey(m.first) == MemberKey(member.first);
    });
    if (taken) member.first = "d" + std::to_string(counter_++) + "_" + ExtractName(member.first);
    archive.push_back(member);
  }
}

std::map<std::string, std::string> WriteCollection(const Generated& g, const std::string& dir) {
  std::map<std::string, std::string> dirs;
  for (const std::string& name : g.DirOrder) {
    dirs[name] = dir + name + "/";
    std::filesystem::create_directories(dirs[name]);
  }
  for (const auto& [where, members] : g.Archives) {
    if (members.empty())
      WriteFile(dirs[where.first] + where.second, BuildZip({}));
    else
      WriteArchive(dirs[where.first] + where.second, members);
  }
  return dirs;
}

}  // namespace zktest
