/*
 * Builds a small game database and zip archives that match it, for tests. Each rom's CRC is the
 * CRC32 of a text made from a label, so an archive member written with Rom(name, label) matches
 * the database rom added with that same label. FillSmallGames fills a TGamesList, and WriteArchive
 * writes stored members to disk. ArchiveMembers reads an archive back through TZipMaster as
 * "name=crc" strings, so a test can compare the result with a list.
 */
#include "SmallGames.h"

#include "gamedb/GamesList.h"
#include "zip/ZipDirEntry.h"
#include "zip/ZipMaster.h"

namespace zktest {

// For example, label "A1" gives "content of rom A1 (2)", and that text's CRC32 becomes the CRC of
// every rom added with "A1".
std::string LabelData(const std::string& label) {
  return "content of rom " + label + " (" + std::to_string(label.size()) + ")";
}

std::string LabelCrc(const std::string& label) {
  return zk::CrcToText(Crc32Of(LabelData(label)));
}

void FillSmallGames(zk::TGamesList& games) {
  auto add = [&](zk::TClone* clone, const std::string& label, const std::string& name) {
    // An empty label gives a rom with no dump: it gets kNoDumpCrc instead of a computed CRC, which
    // is how pal.bin in epsilon is added.
    clone->AddRom(games, label.empty() ? zk::kNoDumpCrc : LabelCrc(label), name);
  };
  zk::TGame* alpha = games.FindOrAddGame("alpha", "Alpha One");
  zk::TClone* alphaClone = alpha->AddClone("alpha", "Alpha One");
  add(alphaClone, "A1", "a1.bin");
  add(alphaClone, "A2", "a2.bin");
  zk::TClone* alphab = alpha->AddClone("alphab", "Alpha One (bootleg)");
  add(alphab, "A1", "a1.bin");
  // The same content can appear under different names: A2 here is b1x.bin, and S is shared.bin in
  // gamma but other.bin in delta.
  add(alphab, "A2", "b1x.bin");
  add(alphab, "AB2", "ab2.bin");
  zk::TClone* beta = games.FindOrAddGame("beta", "Beta Two")->AddClone("beta", "Beta Two");
  add(beta, "B1", "b1.bin");
  add(beta, "B2", "b2.bin");
  zk::TClone* gamma = games.FindOrAddGame("gamma", "Gamma Three")->AddClone("gamma", "Gamma Three");
  add(gamma, "G1", "g1.bin");
  add(gamma, "S", "shared.bin");
  zk::TClone* delta = games.FindOrAddGame("delta", "Delta Four")->AddClone("delta", "Delta Four");
  add(delta, "S", "other.bin");
  zk::TClone* epsilon =
      games.FindOrAddGame("epsilon", "Epsilon Five")->AddClone("epsilon", "Epsilon Five");
  add(epsilon, "E1", "e1.bin");
  add(epsilon, "", "pal.bin");
  zk::TClone* zeta = games.FindOrAddGame("zeta", "Zeta Six")->AddClone("zeta", "Zeta Six");
  add(zeta, "W", "three wishes.bin");
}

FixtureMember Rom(const std::string& name, const std::string& label) {
  return FixtureMember(name, LabelData(label));
}

void WriteArchive(const std::string& path, const std::vector<FixtureMember>& members) {
  FixtureArchive archive;
  archive.Members = members;
  WriteFile(path, BuildZip(archive));
}

std::vector<std::string> ArchiveMembers(const std::string& path) {
  zk::TZipMaster zip;
  zip.Unattended = true;
  zip.SetZipFileName(path);
  // A nonzero ErrCode after opening is reported as the single entry "unreadable" rather than an
  // empty list, so a broken archive can be told apart from an archive with no members.
  if (zip.ErrCode != 0) return {"unreadable"};
  std::vector<std::string> members;
  for (int i = 0; i < zip.EntryCount(); ++i) {
    const zk::ZipDirEntry& e = zip.Entries()[static_cast<size_t>(i)];
    members.push_back(e.FileName + "=" + zk::CrcToText(e.Crc32));
  }
  return members;
}

}  // namespace zktest
