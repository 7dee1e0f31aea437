#pragma once

#include "util/StringList.h"

namespace zk {

class TClone;

// clone name -> TClone. Clear frees every clone held, then empties the list;
// destroying the list frees nothing. Only the database's global index is ever
// cleared; the lists of games and roms only refer to clones.
class TClonesList : public TStringList<TClone> {
 public:
  using TStringList<TClone>::TStringList;
  ~TClonesList() override = default;
  void Clear() override;
};

}  // namespace zk
