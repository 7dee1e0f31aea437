/*
 * Reads the emulator's rompath and turns it into the list of rom directories, each named with a
 * trailing "/" and probed for writing. The rompath comes from mame.cfg when it exists, then from
 * the first mame.ini found, else from a default; ReadRomPath rebuilds the list from it. ClearAll
 * deletes the directories with their archives and members and empties the collection's indexes.
 * FindTargetPath chooses where a file goes, and DoStatus and DoProgress pass reports to optional
 * callbacks.
 */
#include "roms/PathsList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "util/Errors.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// An empty name becomes "/", "roms" becomes "roms/", and "roms/" stays as it is.
std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Creates and removes a uniquely named file in dir.
bool ProbeByFile(const std::string& dir) {
  // mkstemp replaces the six X's in the buffer itself. The directory counts as writable only if
  // the file can be both created and unlinked.
  std::string probe = WithSlash(dir) + ".zelkovane-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  return ::unlink(probe.c_str()) == 0;
}

// The value of the first line "key = value" whose key, before the first
// "=", is exactly keyBeforeEquals (letter case ignored); empty when none.
std::string CfgValue(const TStrings& lines, std::string_view keyBeforeEquals) {
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines.Strings(i);
    // The key is everything before the first "=", spaces included. This is why ReadRomPathSpec
    // asks for "rompath " with its trailing space.
    const size_t eq = line.find('=');
    if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), keyBeforeEquals))
      return line.substr(eq + 1);
  }
  return {};
}

// The rompath of a mame.ini ("rompath" blanks value), $HOME expanded; false
// when no mame.ini is found.
bool IniRomPath(const std::string& mameDir, std::string& value) {
  const char* home = std::getenv("HOME");
  // A MameIniPlaces callback replaces the default search order: the emulator directory, then
  // ~/.mame, then /etc/mame. Without HOME, the second place is empty and skipped.
  const std::vector<std::string> places =
      TPathsList::MameIniPlaces
          ? TPathsList::MameIniPlaces(mameDir)
          : std::vector<std::string>{mameDir + "mame.ini",
                                     home ? std::string(home) + "/.mame/mame.ini" : std::string(),
                                     "/etc/mame/mame.ini"};
  for (const std::string& ini : places) {
    std::error_code ec;
    if (ini.empty() || !fs::is_regular_file(ini, ec)) continue;
    TStrings lines;
    LoadFromFile(lines, ini);
    // The first mame.ini that exists decides, even one with no rompath line; the value is then
    // empty and true is still returned.
    value.clear();
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string line = CompactSpaces(lines.Strings(i));
      if (FoldCase(BeforeFirst(line, ' ')) != "rompath") continue;
      // After spaces are compacted, the first word is the key and the rest of the line is the
      // value. A bare "rompath" gives an empty value.
      value = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
      break;
    }
    // Each pass searches again from the start; 5 is the length of "$HOME".
    for (size_t at; home && (at = value.find("$HOME")) != std::string::npos;)
      value.replace(at, 5, home);
    return true;
  }
  return false;
}

}  // namespace

TPathsList::TPathsList() : TStringList<TPath>(TListOrder::Unsorted) {
  RomsZipMaster = std::make_unique<TZipMaster>();
}

TPathsList::~TPathsList() {
  ClearAll(false);
}

void TPathsList::Assign(const TPathsList& other) {
  TStringListBase::Clear();
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Strings(i), other.Objects(i));
  AllFiles.Clear();
  for (int i = 0; i < other.AllFiles.Count(); ++i)
    AllFiles.AddObject(other.AllFiles.Strings(i), other.AllFiles.Objects(i));
  ZipRomsByName.Clear();
  for (int i = 0; i < other.ZipRomsByName.Count(); ++i)
    ZipRomsByName.AddObject(other.ZipRomsByName.Strings(i), other.ZipRomsByName.Objects(i));
  ZipRomsByCrc.Clear();
  for (int i = 0; i < other.ZipRomsByCrc.Count(); ++i)
    ZipRomsByCrc.AddObject(other.ZipRomsByCrc.Strings(i), other.ZipRomsByCrc.Objects(i));
}

TPath* TPathsList::AddPath(const std::string& name) {
  auto* path = new TPath(WithSlash(name), this);
  // A WriteProbe callback, when set, replaces the probe by file; ReadOnly is the negation of its
  // answer.
  path->ReadOnly = !(WriteProbe ? WriteProbe(path->Name) : ProbeByFile(path->Name));
  AddObject(path->Name, path);
  return path;
}

TRomPathSource ReadRomPathSpec(const std::string& mameDir, std::string& spec) {
  const std::string dir = WithSlash(mameDir);
  std::error_code ec;
  if (fs::exists(dir + "mame.cfg", ec)) {
    TStrings lines;
    LoadFromFile(lines, dir + "mame.cfg");
    // The value is enclosed in ";" so that RomPathEntries can read its entries as fields from 1
    // on.
    spec = ";" + CfgValue(lines, "rompath ") + ";";
    return TRomPathSource::MameCfg;
  }
  if (std::string value; IniRomPath(dir, value)) {
    spec = ";" + value + ";";
    return TRomPathSource::MameIni;
  }
  // This means the emulator's roms/ directory and the emulator directory itself.
  spec = ";roms/;.;";
  return TRomPathSource::Default;
}

std::string RomDirUnder(const std::string& mameDir, const std::string& entry) {
  // Relative entries are resolved under mameDir: "/opt/mame" with "roms/../roms" gives
  // "/opt/mame/roms/".
  const fs::path full =
      fs::path(entry).is_absolute() ? fs::path(entry) : fs::path(WithSlash(mameDir)) / entry;
  return WithSlash(CompactSpaces(full.lexically_normal().string()));
}

std::vector<std::string> RomPathEntries(const std::string& mameDir, const std::string& spec,
                                        bool& dotSeen) {
  std::vector<std::string> dirs;
  dotSeen = false;
  for (int k = 1;; ++k) {
    const std::string entry = CompactSpaces(ExtractField(spec, ';', ';', k));
    // The first empty entry ends the list.
    if (entry.empty()) break;
    // "." is not resolved here; ReadRomPath adds the emulator directory for it.
    if (entry == ".")
      dotSeen = true;
    else
      dirs.push_back(RomDirUnder(mameDir, entry));
  }
  return dirs;
}

std::string TPathsList::ReadRomPath(const std::string& mameDir) {
  const std::string dir = WithSlash(mameDir);
  std::string spec;
  const bool fromIni = ReadRomPathSpec(dir, spec) == TRomPathSource::MameIni;
  std::error_code ec;
  // The directories go with their archives and members (a no-op when the
  // caller has already reset the model).
  ClearAll(false);
  std::string romsPaths = ";";
  bool dotSeen = false;
  for (const std::string& name : RomPathEntries(dir, spec, dotSeen)) {
    romsPaths += name + ";";
    AddPath(name);
  }
  // The emulator's own "roms" directory; an emulator installed by the
  // system lives where the user cannot write, which is no error.
  if (!fromIni) fs::create_directories(dir + "roms", ec);
  // Added last, so FindTargetPath prefers every other writable directory over it.
  if (dotSeen) {
    romsPaths += dir + ";";
    AddPath(dir);
  }
  return romsPaths;
}

// Read-only directories are skipped even when they hold the file. A writable one that holds it
// wins; otherwise the first writable one in list order is chosen.
TPath* TPathsList::FindTargetPath(const std::string& fileName) const {
  TPath* firstWritable = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TPath* path = GetPath(i);
    if (path->ReadOnly) continue;
    if (path->Files.IndexOf(fileName) >= 0) return path;
    if (!firstWritable) firstWritable = path;
  }
  if (!firstWritable)
    throw EZkError("No rom directory can be written to: " + fileName + " has nowhere to go");
  return firstWritable;
}

void TPathsList::DoStatus(const std::string& text) const {
  if (OnStatus) OnStatus(text);
}

void TPathsList::DoProgress(int position, int max) const {
  if (!OnProgress) return;
  // The long long product avoids overflow; 3 of 8 gives 37, and a max of 0 gives 100.
  OnProgress(max == 0 ? 100 : static_cast<int>(static_cast<long long>(position) * 100 / max));
}

void TPathsList::ClearAll(bool keepDirectories) {
  std::vector<std::string> names;
  for (int d = 0; d < Count(); ++d) {
    TPath* path = GetPath(d);
    if (keepDirectories) names.push_back(path->Name);
    for (int f = 0; f < path->Files.Count(); ++f) {
      TFile* file = path->Files.Objects(f);
      for (int r = 0; r < file->Roms.Count(); ++r) delete file->Roms.Objects(r);
      delete file;
    }
    delete path;
  }
  // These indexes refer to the objects just deleted, so they are emptied without deleting
  // anything.
  ZipRomsByCrc.Clear();
  ZipRomsByName.Clear();
  AllFiles.Clear();
  TStringListBase::Clear();
  // Kept directories come back empty and are probed again, so ReadOnly reflects the disk as it is
  // now.
  for (const std::string& name : names) AddPath(name);
}

}  // namespace zk
