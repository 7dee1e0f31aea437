#include <algorithm>
#include <functional>

#include "gamedb/TreeView.h"
#include "util/TextCompare.h"

namespace zk {

TTreeNode* TMemoryTreeView::AddChild(TTreeNode* parent, std::string text, int picture,
                                     void* object) {
  TTreeNode* added = &nodes_.emplace_back();
  added->Text = std::move(text);
  added->Picture = picture;
  added->Object = object;
  added->Parent = parent;
  (parent ? parent->Children : roots_).push_back(added);
  return added;
}

void TMemoryTreeView::Clear() {
  roots_.clear();
  nodes_.clear();
  selected_ = nullptr;
}

void TMemoryTreeView::SortAlphabetically() {
  auto byText = [](const TTreeNode* a, const TTreeNode* b) {
    return CompareText(a->Text, b->Text) < 0;
  };
  std::stable_sort(roots_.begin(), roots_.end(), byText);
  for (TTreeNode& node : nodes_)
    std::stable_sort(node.Children.begin(), node.Children.end(), byText);
}

std::string TMemoryTreeView::Dump() const {
  std::string out;
  std::function<void(const TTreeNode*)> visit = [&](const TTreeNode* node) {
    out += std::string(static_cast<size_t>(2 * node->Level()), ' ');
    if (node->Picture != kNoPicture) out += "[" + std::to_string(node->Picture) + "] ";
    out += node->Text + "\n";
    for (const TTreeNode* child : node->Children) visit(child);
  };
  for (const TTreeNode* root : roots_) visit(root);
  return out;
}

}  // namespace zk
