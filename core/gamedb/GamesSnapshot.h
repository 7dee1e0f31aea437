#pragma once

#include <cstdint>
#include <string>

namespace zk {

class TGamesList;

// A binary image of the database as games.dat builds it, kept beside
// games.dat as games.dat.model, so that a later start rebuilds the model
// without searching: every list comes back with its pairs in their order, in
// one rebuild each. games.dat stays the database; the image only holds for
// the games.dat whose size and modification time it recorded, and anything
// else (another games.dat, a damaged or foreign file) makes the start read
// games.dat as before. Written only from a model that games.dat built.
class TGamesSnapshot {
 public:
  // The image's file for the games.dat at datPath.
  static std::string PathFor(const std::string& datPath);

  // What tells one games.dat from another: its size and modification time.
  struct TStamp {
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    bool operator==(const TStamp&) const = default;
  };
  // The stamp of the file at path; false when it cannot be read.
  static bool StampOf(const std::string& path, TStamp& stamp);

  // Fills the empty database from the image of datPath; false (the database
  // left empty) when there is no image for that very games.dat.
  static bool Load(TGamesList& games, const std::string& datPath);

  // Writes the image of games, built from the games.dat of that stamp.
  // Failure to write only costs the next start the longer read: not an error.
  static void Save(const TGamesList& games, const std::string& datPath, const TStamp& stamp);

  // Removes the image of datPath (games.dat is rewritten or removed).
  static void Remove(const std::string& datPath);
};

}  // namespace zk
