#pragma once

#include "util/StringList.h"

namespace zk {

class TRom;

// key -> TRom (a CRC or a rom file name). Clear frees every rom held, then
// empties the list; destroying the list frees nothing. Only the database's
// global index is ever cleared; the lists of clones only refer to roms.
class TRomsList : public TStringList<TRom> {
 public:
  using TStringList<TRom>::TStringList;
  ~TRomsList() override = default;
  void Clear() override;
};

}  // namespace zk
