#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gamedb/TreeNodes.h"

namespace zk {

// The picture of a node shown without one.
inline constexpr int kNoPicture = -1;

// One node of a tree view: its text, picture, the database object it shows
// and its children. Owned by its tree view.
class TTreeNode {
 public:
  std::string Text;
  int Picture = 0;  // kNoPicture: none; set directly between BeginUpdate and EndUpdate
  void* Object = nullptr;
  TTreeNode* Parent = nullptr;
  std::vector<TTreeNode*> Children;

  int Level() const { return Parent ? Parent->Level() + 1 : 0; }
};

// What the tree fills need of a tree view. The GUI draws its own widget
// from the nodes; TMemoryTreeView is the implementation of the tests and the
// console front end.
class TTreeView {
 public:
  virtual ~TTreeView() = default;
  // A new last child of parent (a root when parent is null).
  virtual TTreeNode* AddChild(TTreeNode* parent, std::string text, int picture, void* object) = 0;
  // Room for count children of parent (the roots when parent is null):
  // a hint of the fills, which know how many children a node can get.
  virtual void ReserveChildren(TTreeNode* parent, size_t count) = 0;
  // Deletes every node.
  virtual void Clear() = 0;
  virtual void ClearSelection() = 0;
  virtual TTreeNode* Selected() const = 0;
  // Repainting is suspended between BeginUpdate and EndUpdate.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Orders the children of every node, and the roots, by their text.
  virtual void SortAlphabetically() = 0;
  virtual const std::vector<TTreeNode*>& Roots() const = 0;

  // Empties the tree: repainting suspended, selection cleared, every node
  // deleted, repainting resumed.
  void DeleteAll() {
    BeginUpdate();
    ClearSelection();
    Clear();
    EndUpdate();
  }
};

// A tree view held in memory.
class TMemoryTreeView : public TTreeView {
 public:
  TTreeNode* AddChild(TTreeNode* parent, std::string text, int picture, void* object) override;
  void ReserveChildren(TTreeNode* parent, size_t count) override;
  void Clear() override;
  void ClearSelection() override { selected_ = nullptr; }
  TTreeNode* Selected() const override { return selected_; }
  void Select(TTreeNode* node) { selected_ = node; }
  void BeginUpdate() override { ++updating_; }
  void EndUpdate() override { --updating_; }
  bool Updating() const { return updating_ > 0; }
  void SortAlphabetically() override;
  const std::vector<TTreeNode*>& Roots() const override { return roots_; }
  // One line per node, depth first: two blanks per level, "[", the picture,
  // "] ", the text; a node without a picture: the blanks and the text.
  std::string Dump() const;

 private:
  // Every node, in creation order: the full tree has some 390,000 of them.
  TTreeNodeStore<TTreeNode> nodes_;
  std::vector<TTreeNode*> roots_;
  TTreeNode* selected_ = nullptr;
  int updating_ = 0;
};

}  // namespace zk
