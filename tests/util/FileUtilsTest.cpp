/*
 * Checks that ClearReadOnly gives a read-only file back its owner write permission and returns
 * true, and that it returns false for a missing path and for a directory.
 */
#include "util/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "TestEnv.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

TEST(FileUtils, ClearReadOnlyMakesAnExistingFileWritable) {
  const fs::path dir = fs::path(zktest::ScratchRoot()) / "zk_clear_read_only";
  fs::create_directories(dir);
  const fs::path file = dir / "a.zip";
  std::ofstream(file) << "x";
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_TRUE(ClearReadOnly(file.string()));
  EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_FALSE(ClearReadOnly((dir / "missing.zip").string()));
  EXPECT_FALSE(ClearReadOnly(dir.string()));  // a directory is not a file
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zk
