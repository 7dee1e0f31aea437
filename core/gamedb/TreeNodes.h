#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace zk {

class TTreeNode;

// The nodes of a tree view, created one after the other and freed all at
// once: kept in blocks of thousands, so that a tree of hundreds of
// thousands of nodes takes a few hundred allocations and every node keeps
// its address.
template <class TNode>
class TTreeNodeStore {
 public:
  TNode& Add() {
    if (blocks_.empty() || used_ == kBlockSize) {
      blocks_.push_back(std::make_unique<TNode[]>(kBlockSize));
      used_ = 0;
    }
    ++count_;
    return blocks_.back()[used_++];
  }
  void Clear() {
    blocks_.clear();
    used_ = 0;
    count_ = 0;
  }
  size_t size() const { return count_; }

  // Every node, in creation order.
  template <class F>
  void ForEach(F&& visit) {
    for (size_t b = 0; b < blocks_.size(); ++b) {
      const size_t n = b + 1 == blocks_.size() ? used_ : kBlockSize;
      for (size_t i = 0; i < n; ++i) visit(blocks_[b][i]);
    }
  }

 private:
  static constexpr size_t kBlockSize = 4096;
  std::vector<std::unique_ptr<TNode[]>> blocks_;
  size_t used_ = 0;
  size_t count_ = 0;
};

// Orders nodes by their text (CompareText), keeping the order of equal
// texts. Most child lists of the trees are short or already in order; they
// cost a check or a few moves, without the buffer a general stable sort
// takes.
void SortNodesByText(std::vector<TTreeNode*>& nodes);

}  // namespace zk
