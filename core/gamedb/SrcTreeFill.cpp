// The "New roms" tree: what the dropped archives bring, under the member
// games that use it. Set and member nodes are found through GameNodes and
// CloneNodes, rom nodes through RomNodes, never by walking the tree.
#include <unordered_set>
#include <utility>
#include <vector>

#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "newroms/SrcRomList.h"
#include "util/TextCompare.h"

namespace zk {
namespace {

// The file name under which clone lists rom: by the CRC of the member that
// brings it, else (a rom without dump recognised by name) by the rom itself.
std::string NameInClone(const TClone* clone, const TRom* rom, const std::string& crc) {
  std::string name = clone->RomNameInClone(crc);
  if (!name.empty()) return name;
  for (auto item : clone->Roms)
    if (item.Object == rom) return item.Key;
  return name;
}

void RemovePictures(const std::vector<TTreeNode*>& nodes) {
  for (TTreeNode* node : nodes) {
    node->Picture = kNoPicture;
    RemovePictures(node->Children);
  }
}

// Member and set pictures from the rom nodes below them: complete 2, partly
// 1, nothing 0, plus 3 when a rom without dump is involved.
void PictureFromRoms(const std::vector<TTreeNode*>& sets) {
  for (TTreeNode* set : sets) {
    bool anyComplete = false, anyPartly = false, anyNoDump = false;
    for (TTreeNode* member : set->Children) {
      size_t counted = 0;
      bool noDump = false;
      for (const TTreeNode* rom : member->Children) {
        if (rom->Picture != 0 && rom->Picture != 3) ++counted;
        if (rom->Picture >= 3) noDump = true;
      }
      member->Picture = (counted == member->Children.size() ? 2
                         : counted > 0                      ? 1
                                                            : 0) +
                        (noDump ? 3 : 0);
      anyComplete = anyComplete || member->Picture == 2 || member->Picture == 5;
      anyPartly = anyPartly || member->Picture == 1 || member->Picture == 4;
      anyNoDump = anyNoDump || member->Picture > 3;
    }
    set->Picture = (anyComplete ? 2 : anyPartly ? 1 : 0) + (anyNoDump ? 3 : 0);
  }
}

}  // namespace

TTreeNode* TGamesList::SrcMemberNode(TTreeView& tree, TClone* clone) {
  TGame* game = clone->Game;
  TTreeNode* set = nullptr;
  if (!GameNodes.Lookup(game->Description, set)) {
    set = tree.AddChild(nullptr, game->Description, 0, game);
    GameNodes.AddObject(game->Description, set);
  }
  TTreeNode* member = nullptr;
  if (!CloneNodes.Lookup(clone->Description, member)) {
    member = tree.AddChild(set, clone->Description, 0, clone);
    CloneNodes.AddObject(clone->Description, member);
  }
  return member;
}

void TGamesList::FillSrcTreeAll(TTreeView& tree, const TSrcRomList& srcRoms) {
  if (tree.Roots().empty()) {
    GameNodes.Clear();
    CloneNodes.Clear();
    RomNodes.Clear();
  }
  ReportStatus("Loading tree view...");
  ReportProgress(0, 100);
  tree.BeginUpdate();
  const int count = srcRoms.Count();
  // Rom nodes are filed all at once (the order of filing them one by one).
  std::vector<std::pair<std::string, TTreeNode*>> romNodes;
  // A member game met again (it uses several new roms) is done already.
  std::unordered_set<const TClone*> done;
  for (int r = 0; r < count; ++r) {
    ReportProgress(r, count);
    for (auto user : srcRoms.Objects(r)->Rom->Clones) {
      if (!done.insert(user.Object).second) continue;
      TTreeNode* member = SrcMemberNode(tree, user.Object);
      if (!member->Children.empty()) continue;
      for (auto item : user.Object->Roms) {
        TRom* rom = item.Object;
        TTreeNode* node = tree.AddChild(member, item.Key, 0, rom);
        romNodes.emplace_back(rom->NoDump ? item.Key : rom->Crc, node);
      }
    }
  }
  RomNodes.AddObjects(std::move(romNodes));
  // The roms the dropped archives bring, under every member that lists them.
  for (int r = 0; r < count; ++r) {
    const TSrcRom* src = srcRoms.Objects(r);
    if (src->Status == kSrcNotClassified) continue;
    // A rom without dump is filed under its name; the name of a member is
    // stored in any letter case, so keys compare without regard to case.
    int at = 0;
    if (!RomNodes.Find(src->Rom->NoDump ? src->Name : src->Crc, at)) continue;
    for (; at < RomNodes.Count(); ++at) {
      const std::string& key = RomNodes.Strings(at);
      if (!SameText(key, src->Crc) && !SameText(key, src->Name)) break;
      TTreeNode* node = RomNodes.Objects(at);
      node->Picture = static_cast<const TRom*>(node->Object)->NoDump ? 5 : 2;
    }
  }
  PictureFromRoms(tree.Roots());
  tree.SortAlphabetically();
  tree.EndUpdate();
  ReportStatus("");
  ReportProgress(0, 100);
}

void TGamesList::FillSrcTreeNew(TTreeView& tree, const TSrcRomList& srcRoms) {
  if (tree.Roots().empty()) {
    GameNodes.Clear();
    CloneNodes.Clear();
    RomNodes.Clear();
  }
  ReportStatus("Loading tree view...");
  tree.BeginUpdate();
  const int count = srcRoms.Count();
  std::vector<std::pair<std::string, TTreeNode*>> romNodes;
  for (int r = 0; r < count; ++r) {
    ReportProgress(r, count);
    const TSrcRom* src = srcRoms.Objects(r);
    TRom* rom = src->Rom;
    if (rom->Status == kRomFound) continue;
    for (auto user : rom->Clones) {
      TTreeNode* member = SrcMemberNode(tree, user.Object);
      TTreeNode* node = tree.AddChild(member, NameInClone(user.Object, rom, src->Crc), 0, rom);
      romNodes.emplace_back(rom->Crc, node);
    }
  }
  RomNodes.AddObjects(std::move(romNodes));
  RemovePictures(tree.Roots());
  tree.SortAlphabetically();
  tree.EndUpdate();
  ReportStatus("");
  ReportProgress(0, 100);
}

}  // namespace zk
