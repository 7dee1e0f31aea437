/*
 * Clearing frees every rom held before the entries are removed.
 */
#include "gamedb/RomsList.h"

#include "gamedb/Rom.h"

namespace zk {

void TRomsList::Clear() {
  for (int i = 0; i < Count(); ++i) delete Objects(i);
  TStringList<TRom>::Clear();
}

}  // namespace zk
