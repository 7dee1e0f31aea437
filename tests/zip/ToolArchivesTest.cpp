// Archives made by the zip tools people use on Linux, listed by the reader:
// each member's name and CRC must be those of what the tool was given. A
// case whose tool is not installed is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ZipFixture.h"
#include "zip/ZipMaster.h"

namespace zk {
namespace {

// A member the archive must list: its name as listed, and the input file
// whose bytes it holds (empty for a directory entry).
struct Expected {
  std::string Name;
  std::string Input;
};

struct ToolCase {
  ToolCase(std::string label, std::string tool, std::string command, std::vector<Expected> members,
           std::uint16_t flagsOnEveryFile = 0, bool zip64Records = false, std::string comment = {})
      : Label(std::move(label)),
        Tool(std::move(tool)),
        Command(std::move(command)),
        Members(std::move(members)),
        FlagsOnEveryFile(flagsOnEveryFile),
        Zip64Records(zip64Records),
        Comment(std::move(comment)) {}
  std::string Label;  // test name
  std::string Tool;   // the program that must be installed
  // Run by the shell in a directory holding the inputs; makes x.zip.
  std::string Command;
  std::vector<Expected> Members;
  std::uint16_t FlagsOnEveryFile = 0;  // general-purpose bits every file member carries
  bool Zip64Records = false;           // the archive holds a zip64 end record and locator
  std::string Comment;                 // the archive comment
};

void PrintTo(const ToolCase& c, std::ostream* os) {
  *os << c.Label;
}

const std::string kUtf8Name = "Spiel \xC3\xA4.bin";  // "Spiel ä.bin"
const std::string kUtf8NameAs437 =
    "Spiel \xE2\x94\x9C\xC3\xB1.bin";  // its bytes read as code page 437

// Inputs: compressible text, bytes that do not compress, a UTF-8 name and a
// directory with one file.
void WriteInputs(const std::string& dir) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "rom line " + std::to_string(i % 17) + "\n";
  std::string noise;
  std::uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 24));
  }
  zktest::WriteFile(dir + "rom1.bin", text);
  zktest::WriteFile(dir + "rom2.bin", noise);
  zktest::WriteFile(dir + kUtf8Name, text.substr(0, 999));
  std::filesystem::create_directories(dir + "sub");
  zktest::WriteFile(dir + "sub/rom3.bin", "sub rom");
}

bool Installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool HoldsZip64Records(const std::string& bytes) {
  return bytes.find(std::string("PK\x06\x06", 4)) != std::string::npos &&
         bytes.find(std::string("PK\x06\x07", 4)) != std::string::npos;
}

class ToolArchives : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolArchives, ListsWhatTheToolPutIn) {
  const ToolCase& c = GetParam();
  if (!Installed(c.Tool)) GTEST_SKIP() << c.Tool << " is not installed";
  const std::string dir = zktest::FreshDir("zk_tool_" + c.Label);
  WriteInputs(dir);
  // Names on the command line are UTF-8, as on a user's desktop.
  const std::string command =
      "cd '" + dir + "' && export LC_ALL=C.UTF-8 && {\n" + c.Command + "\n} >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << c.Command;
  const std::string bytes = zktest::ReadFile(dir + "x.zip");
  EXPECT_EQ(HoldsZip64Records(bytes), c.Zip64Records);

  TZipMaster zip;
  zip.Unattended = true;
  zip.SetZipFileName(dir + "x.zip");
  EXPECT_EQ(zip.ErrCode, 0) << zip.Message;
  EXPECT_EQ(zip.ZipComment(), c.Comment);
  std::vector<std::pair<std::string, std::string>> listed;
  for (int i = 0; i < zip.EntryCount(); ++i) {
    const ZipDirEntry& e = zip.Entries()[static_cast<std::size_t>(i)];
    listed.emplace_back(e.FileName, CrcToText(e.Crc32));
    if (!e.FileName.empty() && e.FileName.back() != '\\') {
      EXPECT_EQ(e.Flags & c.FlagsOnEveryFile, c.FlagsOnEveryFile) << e.FileName;
    }
  }
  std::vector<std::pair<std::string, std::string>> expected;
  for (const Expected& m : c.Members) {
    const std::string data = m.Input.empty() ? "" : zktest::ReadFile(dir + m.Input);
    expected.emplace_back(m.Name, CrcToText(zktest::Crc32Of(data)));
  }
  // Tools differ in the order they store a directory and its files.
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

const std::vector<Expected> kTwoRoms = {{"rom1.bin", "rom1.bin"}, {"rom2.bin", "rom2.bin"}};
const std::vector<Expected> kSubDirectory = {{"sub\\", ""}, {"sub\\rom3.bin", "sub/rom3.bin"}};
constexpr std::uint16_t kDataDescriptor = 0x0008;
constexpr std::uint16_t kUtf8 = 0x0800;

// Python's zipfile, told the archive comes from an MS-DOS host, as archives
// made on Windows do; it flags the name that is not ASCII as UTF-8.
const std::string kPythonDosHost = R"(python3 - <<'PY'
import zipfile
with zipfile.ZipFile("x.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for name in ["rom1.bin", "Spiel \u00e4.bin"]:
        info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
        info.create_system = 0
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, open(name, "rb").read())
PY)";

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolArchives,
    testing::Values(
        ToolCase{"zip_deflate", "zip", "zip -q x.zip rom1.bin rom2.bin", kTwoRoms},
        ToolCase{"zip_stored", "zip", "zip -q -0 x.zip rom1.bin rom2.bin", kTwoRoms},
        ToolCase{"zip_zip64_forced", "zip", "zip -q -fz x.zip rom1.bin rom2.bin", kTwoRoms, 0,
                 true},
        ToolCase{"zip_streamed_input",
                 "zip",
                 "cat rom1.bin | zip -q x.zip -",
                 {{"-", "rom1.bin"}},
                 0,
                 true},
        ToolCase{"zip_streamed_output_data_descriptors", "zip",
                 "zip -q - rom1.bin rom2.bin | cat > x.zip", kTwoRoms, kDataDescriptor},
        ToolCase{"zip_directory_entries", "zip", "zip -q -r x.zip sub", kSubDirectory},
        ToolCase{"zip_comment",
                 "zip",
                 "echo 'set comment' | zip -q -z x.zip rom1.bin",
                 {{"rom1.bin", "rom1.bin"}},
                 0,
                 false,
                 "set comment"},
        // A Unix host and no flag: the UTF-8 bytes are kept as they are.
        ToolCase{"zip_utf8_name_without_flag",
                 "zip",
                 "zip -q x.zip 'Spiel ä.bin'",
                 {{kUtf8Name, kUtf8Name}}},
        ToolCase{"7z_deflate", "7z", "7z a -tzip x.zip rom1.bin rom2.bin", kTwoRoms},
        ToolCase{"7z_stored", "7z", "7z a -tzip -mx=0 x.zip rom1.bin rom2.bin", kTwoRoms},
        ToolCase{"7z_directory_entries", "7z", "7z a -tzip x.zip sub", kSubDirectory},
        ToolCase{"7z_utf8_name_with_flag",
                 "7z",
                 "7z a -tzip -mcu=on x.zip 'Spiel ä.bin'",
                 {{kUtf8Name, kUtf8Name}},
                 kUtf8},
        ToolCase{"bsdtar_deflate_data_descriptors", "bsdtar",
                 "bsdtar --format zip -cf x.zip rom1.bin rom2.bin", kTwoRoms, kDataDescriptor},
        ToolCase{"bsdtar_stored", "bsdtar",
                 "bsdtar --format zip --options zip:compression=store -cf x.zip rom1.bin rom2.bin",
                 kTwoRoms},
        ToolCase{"bsdtar_zip64", "bsdtar",
                 "bsdtar --format zip --options zip:zip64 -cf x.zip rom1.bin rom2.bin", kTwoRoms, 0,
                 true},
        ToolCase{"bsdtar_directory_entries", "bsdtar", "bsdtar --format zip -cf x.zip sub",
                 kSubDirectory},
        ToolCase{"bsdtar_utf8_name_with_flag",
                 "bsdtar",
                 "bsdtar --format zip -cf x.zip 'Spiel ä.bin'",
                 {{kUtf8Name, kUtf8Name}},
                 kUtf8},
        // advzip marks its members as written on MS-DOS and sets no flag: an
        // unflagged name from that host is read as code page 437.
        ToolCase{"advzip_dos_host_without_flag",
                 "advzip",
                 "advzip -a x.zip rom1.bin rom2.bin 'Spiel ä.bin'",
                 {{"rom1.bin", "rom1.bin"}, {"rom2.bin", "rom2.bin"}, {kUtf8NameAs437, kUtf8Name}}},
        ToolCase{"python_dos_host_utf8_name_with_flag",
                 "python3",
                 kPythonDosHost,
                 {{"rom1.bin", "rom1.bin"}, {kUtf8Name, kUtf8Name}}}),
    [](const testing::TestParamInfo<ToolCase>& param) { return param.param.Label; });

}  // namespace
}  // namespace zk
