#pragma once

#include <string>

namespace zk {

// The program's own directories, each ending with "/".
struct TWorkDirs {
  // Private hand-over directory for temporary, output and report files and
  // extracted members: $XDG_CACHE_HOME/zelkovane/work/ (~/.cache/...).
  std::string WorkDir;
  // games.dat and the caches of read-only rom directories:
  // $XDG_DATA_HOME/zelkovane/ (~/.local/share/...).
  std::string AppDir;
  // The settings file's directory: $XDG_CONFIG_HOME/zelkovane/ (~/.config/...).
  std::string ConfigDir;
};

// The directories for the current user, created when missing. WorkDir gets
// mode 0700. EZkError, with a message that says what is wrong, when WorkDir
// is a symbolic link, is not a directory, belongs to another user, or a
// directory cannot be created.
TWorkDirs PrepareWorkDirs();

// The directories without creating or checking anything.
TWorkDirs WorkDirsFromEnvironment();

}  // namespace zk
