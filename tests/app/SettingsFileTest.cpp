/*
 * Checks that the INI-style settings file keeps sections and values while leaving the lines it
 * does not own alone. A section must be opened, or created with OpenKey(..., true), before values
 * can be written; creating it writes the file at once. Section and value names match without
 * regard to case, and CRLF files are read and written back with LF. Writing a value that is
 * already stored does not touch the file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "ZipFixture.h"
#include "platform/SettingsFile.h"
#include "util/Errors.h"

namespace zk {
namespace {

TEST(SettingsFile, KeysAndValuesAreKeptAndOtherLinesSurvive) {
  const std::string dir = zktest::FreshDir("zk_settings");
  const std::string file = dir + "sub/zelkovane.ini";
  {
    TSettingsFile settings(file);
    EXPECT_FALSE(settings.KeyExists("Zelkovane"));
    EXPECT_FALSE(settings.OpenKey("Zelkovane", false));
    // Writing with no section open throws and creates no file.
    EXPECT_THROW(settings.WriteString("Version", "1.30"), EZkError);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(settings.OpenKey("Zelkovane", true));
    // Creating the section also creates the missing sub directory and writes the header at once.
    EXPECT_EQ(zktest::ReadFile(file), "[Zelkovane]\n");  // the key exists at once
  }
  zktest::WriteFile(file,
                    "; a comment\n[Other]\nMameExe=elsewhere\n[zelkovane]\r\n"
                    "mameexe = /games/mame\r\nEmpty=\n");
  TSettingsFile settings(file);
  EXPECT_TRUE(settings.KeyExists("Zelkovane"));
  ASSERT_TRUE(settings.OpenKey("Zelkovane", false));
  // The value is everything after "=", so the leading space stays, and the line's CR is dropped.
  // The name "mameexe" matches MameExe.
  EXPECT_EQ(settings.ReadString("MameExe"), " /games/mame");
  EXPECT_TRUE(settings.ValueExists("Empty"));
  EXPECT_EQ(settings.ReadString("Empty"), "");
  EXPECT_FALSE(settings.ValueExists("RomsPaths"));
  // A missing value reads as an empty string, just like an empty one.
  EXPECT_EQ(settings.ReadString("RomsPaths"), "");

  settings.WriteString("MameExe", "/usr/games/mame");
  settings.WriteString("RomsPaths", ";/a b/;C:=x;");
  // A value with a line break is refused, and the file keeps its previous content.
  EXPECT_THROW(settings.WriteString("RomsPaths", "two\nlines"), EZkError);
  // The rewrite keeps the comment and [Other] and the section header as written. The rewritten
  // name takes the spelling given (MameExe), and the new value is added at the end of the section.
  EXPECT_EQ(zktest::ReadFile(file),
            "; a comment\n[Other]\nMameExe=elsewhere\n[zelkovane]\nMameExe=/usr/games/mame\n"
            "Empty=\nRomsPaths=;/a b/;C:=x;\n");
  // A fresh object with no section opened reads every value as an empty string.
  EXPECT_EQ(TSettingsFile(file).ReadString("MameExe"), "");  // no key opened yet

  // A value written again as it stands leaves the file alone.
  namespace fs = std::filesystem;
  // The modification time is set a day back, so any rewrite would show as a change.
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24));
  // The time is read back rather than computed, because the file system may round it.
  const auto longAgo = fs::last_write_time(file);  // as the file system keeps it
  // The same value as stored leaves the file untouched.
  settings.WriteString("MameExe", "/usr/games/mame");
  EXPECT_EQ(fs::last_write_time(file), longAgo);
  settings.WriteString("MameExe", "/usr/bin/mame");
  EXPECT_NE(fs::last_write_time(file), longAgo);
  TSettingsFile reread(file);
  ASSERT_TRUE(reread.OpenKey("Zelkovane", false));
  EXPECT_EQ(reread.ReadString("MameExe"), "/usr/bin/mame");
}

}  // namespace
}  // namespace zk
