/*
 * Clear deletes each clone it holds before the base list forgets them.
 */
#include "gamedb/ClonesList.h"

#include "gamedb/Clone.h"

namespace zk {

void TClonesList::Clear() {
  for (int i = 0; i < Count(); ++i) delete Objects(i);
  TStringList<TClone>::Clear();
}

}  // namespace zk
