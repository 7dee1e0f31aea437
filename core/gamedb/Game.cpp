/*
 * Creates a game's clones through its owning database: a name already in the database's clone
 * index is returned unchanged, so a clone name exists only once across the database.
 */
#include "gamedb/Game.h"

#include "gamedb/Clone.h"
#include "gamedb/GamesList.h"
#include "util/Errors.h"

namespace zk {

TClone* TGame::AddClone(const std::string& name, const std::string& description) {
  if (!Owner) throw EZkError("Game " + Name + " belongs to no game database");
  if (TClone* known = nullptr; Owner->Clones.Lookup(name, known)) return known;
  auto* clone = new TClone(name, description, this);
  Owner->Clones.PutObject(name, clone);
  Clones.AddObject(name, clone);
  return clone;
}

}  // namespace zk
