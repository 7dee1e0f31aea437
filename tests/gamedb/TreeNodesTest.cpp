#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gamedb/TreeNodes.h"
#include "gamedb/TreeView.h"
#include "util/TextCompare.h"

namespace zk {
namespace {

// The texts of nodes made from texts, after SortNodesByText; equal texts
// (letter case ignored) are told apart by their first index.
std::vector<std::string> Sorted(const std::vector<std::string>& texts) {
  std::vector<TTreeNode> nodes(texts.size());
  std::vector<TTreeNode*> order;
  for (size_t i = 0; i < texts.size(); ++i) {
    nodes[i].Text = texts[i];
    nodes[i].Picture = static_cast<int>(i);
    order.push_back(&nodes[i]);
  }
  SortNodesByText(order);
  std::vector<std::string> out;
  for (const TTreeNode* node : order)
    out.push_back(node->Text + "#" + std::to_string(node->Picture));
  return out;
}

// What a stable sort by CompareText gives.
std::vector<std::string> Reference(const std::vector<std::string>& texts) {
  std::vector<size_t> at(texts.size());
  for (size_t i = 0; i < at.size(); ++i) at[i] = i;
  std::stable_sort(at.begin(), at.end(),
                   [&](size_t a, size_t b) { return CompareText(texts[a], texts[b]) < 0; });
  std::vector<std::string> out;
  for (const size_t i : at) out.push_back(texts[i] + "#" + std::to_string(i));
  return out;
}

TEST(TreeNodes, SortingByTextKeepsTheOrderOfEqualTexts) {
  std::mt19937 rnd(7);
  std::vector<std::vector<std::string>> cases = {
      {},
      {"only"},
      {"b", "A", "a", "B", "c"},
      {"a", "b", "c", "d"},      // in order already
      {"d", "c", "b", "a", "a"}  // reversed
  };
  // Lists around and well above the length where the general sort takes
  // over, with many equal texts in different letter case.
  for (const size_t size : {31u, 32u, 33u, 500u}) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < size; ++i) {
      std::string text = "rom" + std::to_string(rnd() % 12);
      if (rnd() % 2) text[0] = 'R';
      texts.push_back(text);
    }
    cases.push_back(texts);
  }
  for (const auto& texts : cases) EXPECT_EQ(Sorted(texts), Reference(texts));
}

TEST(TreeNodes, TheStoreKeepsEveryNodeWhereItWasMade) {
  TTreeNodeStore<TTreeNode> store;
  std::vector<TTreeNode*> made;
  for (int i = 0; i < 10000; ++i) {
    TTreeNode& node = store.Add();
    node.Picture = i;
    made.push_back(&node);
  }
  EXPECT_EQ(store.size(), 10000u);
  std::vector<TTreeNode*> visited;
  store.ForEach([&](TTreeNode& node) { visited.push_back(&node); });
  EXPECT_EQ(visited, made);
  for (int i = 0; i < 10000; ++i) EXPECT_EQ(made[static_cast<size_t>(i)]->Picture, i);
  store.Clear();
  EXPECT_EQ(store.size(), 0u);
  store.ForEach([](TTreeNode&) { ADD_FAILURE() << "a node after Clear"; });
}

}  // namespace
}  // namespace zk
