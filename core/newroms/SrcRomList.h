#pragma once

#include <functional>
#include <memory>
#include <string>

#include "newroms/SrcRom.h"
#include "util/StringList.h"

namespace zk {

class TGamesList;

// The roms found in the dropped archives: CRC -> TSrcRom, unsorted, in the
// order of discovery, one entry per CRC. Owns its entries; Clear frees them.
// Report holds the lines of the new-roms report; Clear leaves it alone.
class TSrcRomList : public TStringList<TSrcRom> {
 public:
  TSrcRomList();
  ~TSrcRomList() override;

  // Frees and removes every entry; the report stays.
  void Clear() override;

  // Reads every archive of files, in order, through the database's
  // ZipMaster; each member is recognised by CRC in games.Roms, else by its
  // file name in games.NoDumpRoms. New CRCs become entries; the report gets
  // a line per archive ("File <path>:" or "File <path> not found"), a line
  // per unreadable archive, unknown or empty member and per set using a new
  // rom, and an empty line after each listed archive. Only adds: entries and
  // lines stay until Clear.
  void ReadZipFiles(const TStringListBase& files, TGamesList& games);

  // The report lines.
  std::unique_ptr<TStrings> Report;

  // Process-wide, set by the application: its error box with an OK button.
  static inline std::function<void(const std::string& text)> ShowErrorBox;
};

// A member name without its folder part: the text after the last "\", "/"
// or ":".
std::string BareMemberName(const std::string& name);

}  // namespace zk
