// The "Mame roms" tree: sets, their member games and their roms, filtered
// by availability, each node pictured by its state.
#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"

namespace zk {
namespace {

// 0 nothing available, 1 partly, 2 complete; 3 more when a rom without dump
// is involved.
int Picture(bool complete, bool someAvailable, bool hasNoDump) {
  return (complete ? 2 : someAvailable ? 1 : 0) + (hasNoDump ? 3 : 0);
}

// Whether a set or member game of that state passes the filter.
bool Shown(TTreeFilter filter, bool complete, bool someAvailable) {
  return filter == TTreeFilter::All || (filter == TTreeFilter::Available && someAvailable) ||
         (filter == TTreeFilter::Missing && !complete);
}

void Prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace

void TGamesList::FillTreeView(TTreeView& tree, TTreeFilter filter) {
  ReportStatus("Updating list...");
  tree.BeginUpdate();
  tree.ClearSelection();
  tree.Clear();
  const int sets = Count();
  tree.ReserveChildren(nullptr, static_cast<size_t>(sets));
  for (int i = 0; i < sets; ++i) {
    ReportProgress(i, sets);
    TGame* game = Objects(i);
    if (!Shown(filter, game->Complete, game->SomeAvailable)) continue;
    TTreeNode* setNode =
        tree.AddChild(nullptr, game->Description,
                      Picture(game->Complete, game->SomeAvailable, game->HasNoDump), game);
    tree.ReserveChildren(setNode, static_cast<size_t>(game->Clones.Count()));
    for (auto member : game->Clones) {
      TClone* clone = member.Object;
      if (!Shown(filter, clone->Complete, clone->SomeAvailable)) continue;
      TTreeNode* cloneNode =
          tree.AddChild(setNode, clone->Description,
                        Picture(clone->Complete, clone->SomeAvailable, clone->HasNoDump), clone);
      tree.ReserveChildren(cloneNode, static_cast<size_t>(clone->Roms.Count()));
      // The roms lie all over memory: ask for all of them before the first
      // is read, so that their loads overlap instead of queueing.
      for (auto item : clone->Roms) Prefetch(&item.Object->Status);
      for (auto item : clone->Roms) {
        TRom* rom = item.Object;
        const bool found = rom->Status == kRomFound;
        if (filter == TTreeFilter::Missing && found) continue;
        tree.AddChild(cloneNode, item.Key, (found ? 2 : 0) + (rom->NoDump ? 3 : 0), rom);
      }
    }
  }
  ReportStatus("Sorting list");
  tree.SortAlphabetically();
  tree.EndUpdate();
  ReportProgress(0, 100);
}

}  // namespace zk
