#pragma once

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RomWorld.h"

// Seeded random rom collections over a small generated game database, with
// the faults collections have, for the property and crash tests of the
// audit and the repair.
namespace zktest {

// A generated database and collection.
struct Generated {
  std::vector<GameSpec> Games;
  std::map<std::pair<std::string, std::string>, ArchiveSpec> Archives;  // (dir, file) -> members
  std::vector<std::string> DirOrder;  // "W1", "W2", "R" in list order
};

class Generator {
 public:
  // maxSets: the most sets the database gets (at least 2).
  explicit Generator(unsigned seed, int maxSets = 6) : rng_(seed), maxSets_(maxSets) {}
  Generated Make();

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  std::string Content();
  std::string RomName();
  static std::string Upper(std::string name);
  void Put(Generated& g, const std::string& dir, const std::string& file,
           const ArchiveSpec& members);

  std::mt19937 rng_;
  int maxSets_;
  int counter_ = 0;
};

// Writes the generated archives into dir + "W1/", "W2/" and "R/"; returns
// the directories' paths by name.
std::map<std::string, std::string> WriteCollection(const Generated& g, const std::string& dir);

}  // namespace zktest
