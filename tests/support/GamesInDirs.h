#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ZipFixture.h"
#include "gamedb/GamesList.h"

namespace zktest {

// A game database with application and work directories of its own in a
// fresh test directory (dir + "app/", dir + "work/"); the database enters
// its work directory, and the test's current directory comes back after.
struct GamesInDirs : testing::Test {
  explicit GamesInDirs(const std::string& name) : dir(FreshDir(name)) {}
  void SetUp() override {
    std::filesystem::create_directories(dir + "work");
    std::filesystem::create_directories(dir + "app");
    games = std::make_unique<zk::TGamesList>(dir + "app", dir + "work");
  }
  void TearDown() override {
    games.reset();
    std::filesystem::current_path(previous);
  }

  std::string dir;
  std::filesystem::path previous = std::filesystem::current_path();
  std::unique_ptr<zk::TGamesList> games;
};

}  // namespace zktest
