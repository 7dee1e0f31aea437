/*
 * Keeps a tree view in memory: nodes live in a block store so their addresses stay fixed, while
 * roots_ and each node's Children hold the pointers that shape the tree. Clear drops those
 * pointers before freeing the store, and sorting reaches every child list through the store.
 */
#include <algorithm>
#include <functional>

#include "gamedb/TreeNodes.h"
#include "gamedb/TreeView.h"
#include "util/TextCompare.h"

namespace zk {

void SortNodesByText(std::vector<TTreeNode*>& nodes) {
  auto before = [](const TTreeNode* a, const TTreeNode* b) {
    return CompareText(a->Text, b->Text) < 0;
  };
  // A list already in order costs one pass and no writes.
  if (std::is_sorted(nodes.begin(), nodes.end(), before)) return;
  // Lists above 32 nodes take std::stable_sort; shorter ones are sorted in place by insertion.
  if (nodes.size() > 32) {
    std::stable_sort(nodes.begin(), nodes.end(), before);
    return;
  }
  // Insertion: a node moves only past nodes whose text orders after its own.
  for (size_t i = 1; i < nodes.size(); ++i) {
    TTreeNode* node = nodes[i];
    size_t at = i;
    for (; at > 0 && before(node, nodes[at - 1]); --at) nodes[at] = nodes[at - 1];
    nodes[at] = node;
  }
}

TTreeNode* TMemoryTreeView::AddChild(TTreeNode* parent, std::string text, int picture,
                                     void* object) {
  TTreeNode* added = &nodes_.Add();
  added->Text = std::move(text);
  added->Picture = picture;
  added->Object = object;
  added->Parent = parent;
  (parent ? parent->Children : roots_).push_back(added);
  return added;
}

void TMemoryTreeView::ReserveChildren(TTreeNode* parent, size_t count) {
  (parent ? parent->Children : roots_).reserve(count);
}

void TMemoryTreeView::Clear() {
  roots_.clear();
  nodes_.Clear();
  selected_ = nullptr;
}

void TMemoryTreeView::SortAlphabetically() {
  SortNodesByText(roots_);
  // ForEach reaches every node once, so child lists at every depth are sorted without recursion.
  nodes_.ForEach([](TTreeNode& node) { SortNodesByText(node.Children); });
}

std::string TMemoryTreeView::Dump() const {
  std::string out;
  std::function<void(const TTreeNode*)> visit = [&](const TTreeNode* node) {
    // Level walks up the parents: a grandchild of a root is indented by four blanks.
    out += std::string(static_cast<size_t>(2 * node->Level()), ' ');
    if (node->Picture != kNoPicture) out += "[" + std::to_string(node->Picture) + "] ";
    out += node->Text + "\n";
    for (const TTreeNode* child : node->Children) visit(child);
  };
  for (const TTreeNode* root : roots_) visit(root);
  return out;
}

}  // namespace zk
