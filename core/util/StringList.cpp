#include "util/StringList.h"

#include <algorithm>
#include <functional>

#include "util/Errors.h"
#include "util/TextCompare.h"

// Storage. While a list holds at most kLeafMax pairs they sit in small_. Past
// that they move into a B+ tree: leaves are arrays of pairs, inner nodes hold
// for each child its pair count (positional access) and, in sorted lists, a
// separator key Sep with  max(keys left of the child) <= Sep <= min(keys of the
// child).  Descending by key to the last child whose Sep orders below the key
// reaches the leaf where the key's lower bound lies, and inserting there keeps
// the separators valid, so pairs equal to the key in later leaves stay behind
// the new pair. Deletes only ever tighten the bounds; a leaf that runs empty is
// unlinked and the root collapses when it is left with one child.

namespace zk {
namespace {
constexpr int kLeafMax = 64;
constexpr int kInnerMax = 64;
// Unsorted lists shorter than this are searched by a plain scan.
constexpr int kHashFrom = 32;
}  // namespace

TStringListBase::TStringListBase(TListOrder order, TDuplicates duplicates, TKeyIndex keyIndex)
    : order_(order), duplicates_(duplicates) {
  if (keyIndex == TKeyIndex::Hashed && order == TListOrder::Sorted)
    keyHash_ = std::make_unique<TKeyHash>();
}

TStringListBase::~TStringListBase() {
  if (root_) FreeTree(root_);
}

void TStringListBase::Inner::InsertKid(int at, void* node, int count, std::string sep) {
  Nodes.insert(Nodes.begin() + at, node);
  Counts.insert(Counts.begin() + at, count);
  SepPrefixes.insert(SepPrefixes.begin() + at, FoldedPrefix(sep));
  Seps.insert(Seps.begin() + at, std::move(sep));
}

void TStringListBase::Inner::EraseKid(int at) {
  Nodes.erase(Nodes.begin() + at);
  Counts.erase(Counts.begin() + at);
  Seps.erase(Seps.begin() + at);
  SepPrefixes.erase(SepPrefixes.begin() + at);
}

void TStringListBase::Inner::MoveTail(int from, Inner& right) {
  right.Nodes.assign(Nodes.begin() + from, Nodes.end());
  right.Counts.assign(Counts.begin() + from, Counts.end());
  right.Seps.assign(std::make_move_iterator(Seps.begin() + from),
                    std::make_move_iterator(Seps.end()));
  right.SepPrefixes.assign(SepPrefixes.begin() + from, SepPrefixes.end());
  Nodes.resize(static_cast<size_t>(from));
  Counts.resize(static_cast<size_t>(from));
  Seps.resize(static_cast<size_t>(from));
  SepPrefixes.resize(static_cast<size_t>(from));
}

void TStringListBase::FreeTree(Inner* node) {
  for (void* kid : node->Nodes) {
    if (node->LeafKids)
      delete static_cast<Leaf*>(kid);
    else
      FreeTree(static_cast<Inner*>(kid));
  }
  delete node;
}

void TStringListBase::Clear() {
  if (root_) FreeTree(root_);
  root_ = nullptr;
  Leaf().swap(small_);
  count_ = 0;
  if (keyHash_) keyHash_->Clear();
  keyHashBuilt_ = true;
  Changed(false);
}

TKeyHash* TStringListBase::KeyHash() const {
  if (keyHash_ && !keyHashBuilt_) {
    keyHash_->Reserve(static_cast<size_t>(count_));
    const Entry* previous = nullptr;
    for (int index = 0; index < count_;) {
      int local = index;
      const Leaf* leaf = LeafAt(local);
      for (size_t i = static_cast<size_t>(local); i < leaf->size(); ++i, ++index) {
        const Entry& entry = (*leaf)[i];
        if (!previous || !SameText(previous->Key, entry.Key))
          keyHash_->Assign(entry.Key, entry.Object);
        previous = &entry;
      }
    }
    keyHashBuilt_ = true;
  }
  return keyHashBuilt_ ? keyHash_.get() : nullptr;
}

void TStringListBase::Changed(bool appendOnly) {
  fingerLeaf_ = nullptr;
  lastLocateValid_ = false;
  if (!appendOnly) firstIndex_.reset();
}

void TStringListBase::CheckIndex(int index) const {
  if (index < 0 || index >= count_) throw EListIndexError(index);
}

// ---- positional access ------------------------------------------------------

const TStringListBase::Leaf* TStringListBase::LeafAt(int& index) const {
  if (!root_) return &small_;
  if (fingerLeaf_ && index >= fingerStart_ &&
      index - fingerStart_ < static_cast<int>(fingerLeaf_->size())) {
    index -= fingerStart_;
    return fingerLeaf_;
  }
  const Inner* node = root_;
  int start = 0;
  for (;;) {
    size_t k = 0;
    while (index >= node->Counts[k]) {
      index -= node->Counts[k];
      start += node->Counts[k];
      ++k;
    }
    if (node->LeafKids) {
      fingerLeaf_ = static_cast<const Leaf*>(node->Nodes[k]);
      fingerStart_ = start;
      return fingerLeaf_;
    }
    node = static_cast<const Inner*>(node->Nodes[k]);
  }
}

const TStringListBase::Entry& TStringListBase::EntryAt(int index) const {
  CheckIndex(index);
  const Leaf* leaf = LeafAt(index);
  return (*leaf)[static_cast<size_t>(index)];
}

void TStringListBase::SetObjectAt(int index, void* object) {
  CheckIndex(index);
  int local = index;
  const Leaf* leaf = LeafAt(local);
  Entry& entry = const_cast<Leaf*>(leaf)->at(static_cast<size_t>(local));
  entry.Object = object;
  if (BuiltKeyHash() && (index == 0 || !SameText(Strings(index - 1), entry.Key)))
    keyHash_->Assign(entry.Key, object);
}

void TStringListBase::HashFirstOf(std::string_view key, int firstIndex) {
  if (firstIndex < count_ && SameText(Strings(firstIndex), key))
    keyHash_->Assign(key, ObjectAt(firstIndex));
  else
    keyHash_->Erase(key);
}

bool TStringListBase::LookupAt(std::string_view key, void*& object) const {
  if (TKeyHash* hash = KeyHash()) {
    object = nullptr;
    return hash->Find(key, object);
  }
  const int index = IndexOf(key);
  object = index >= 0 ? ObjectAt(index) : nullptr;
  return index >= 0;
}

void TStringListBase::PutObjectAt(std::string_view key, void* object) {
  if (BuiltKeyHash() && duplicates_ == TDuplicates::Ignore) {
    void* present = nullptr;
    if (keyHash_->Find(key, present) && present == object) return;
  }
  AddObjectAt(std::string(key), object, true);
}

void TStringListBase::SetString(int index, std::string key) {
  if (Sorted()) throw EListOperationError();
  CheckIndex(index);
  const int position = index;
  const Leaf* leaf = LeafAt(index);
  Entry& entry = const_cast<Leaf*>(leaf)->at(static_cast<size_t>(index));
  std::string oldKey = std::move(entry.Key);
  entry.Prefix = FoldedPrefix(key);
  entry.Key = std::move(key);
  if (!firstIndex_) {
    Changed(false);
    return;
  }
  // The first-position hash follows the rename instead of being rebuilt
  // (a rebuild per rename made renaming many keys of a long list
  // quadratic): the old key's first position moves to its next occurrence,
  // and the new key's may become this one.
  const std::string newKey = FoldCase(Strings(position));
  if (const auto old = firstIndex_->find(FoldCase(oldKey));
      old != firstIndex_->end() && old->second == position) {
    int next = -1;
    for (int i = position + 1; i < count_ && next < 0; ++i)
      if (SameText(Strings(i), oldKey)) next = i;
    if (next < 0)
      firstIndex_->erase(old);
    else
      old->second = next;
  }
  if (const auto [at, added] = firstIndex_->emplace(newKey, position);
      !added && at->second > position)
    at->second = position;
  Changed(true);
}

// Walks down to the leaf holding position index (for an insert, the leaf whose
// end may take it) and records the path. index becomes the leaf position.
TStringListBase::Leaf* TStringListBase::DescendByIndex(int& index, Path& path, bool forInsert) {
  Inner* node = root_;
  for (;;) {
    int k = 0;
    const int last = node->Size() - 1;
    while (k < last && (forInsert ? index > node->Counts[k] : index >= node->Counts[k])) {
      index -= node->Counts[k];
      ++k;
    }
    path.Steps[path.Depth++] = {node, k};
    if (node->LeafKids) return static_cast<Leaf*>(node->Nodes[k]);
    node = static_cast<Inner*>(node->Nodes[k]);
  }
}

// ---- sorted search ----------------------------------------------------------

bool TStringListBase::Locate(std::string_view key, Path& path, Leaf*& leaf, int& local,
                             int& index) const {
  if (!Sorted()) throw EListOperationError();
  const std::uint64_t keyPrefix = FoldedPrefix(key);
  auto below = [&](const Entry& e, std::string_view k) {
    return e.Prefix != keyPrefix ? e.Prefix < keyPrefix : CompareText(e.Key, k) < 0;
  };
  if (root_ && lastLocateValid_ && lastLocate_->Key == key) {
    const LastLocate& last = *lastLocate_;
    path.Depth = last.Where.Depth;
    std::copy(last.Where.Steps, last.Where.Steps + last.Where.Depth, path.Steps);
    leaf = last.InLeaf;
    local = last.Local;
    index = last.Index;
    return last.Found;
  }
  int before = 0;
  if (!root_) {
    leaf = const_cast<Leaf*>(&small_);
  } else {
    Inner* node = root_;
    for (;;) {
      // The last child (after the first) whose separator orders below key.
      int lo = 1;
      int hi = node->Size();
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const std::uint64_t p = node->SepPrefixes[static_cast<size_t>(mid)];
        const bool isBelow = p != keyPrefix
                                 ? p < keyPrefix
                                 : CompareText(node->Seps[static_cast<size_t>(mid)], key) < 0;
        if (isBelow)
          lo = mid + 1;
        else
          hi = mid;
      }
      const int k = lo - 1;
      for (int j = 0; j < k; ++j) before += node->Counts[j];
      path.Steps[path.Depth++] = {node, k};
      if (node->LeafKids) {
        leaf = static_cast<Leaf*>(node->Nodes[k]);
        break;
      }
      node = static_cast<Inner*>(node->Nodes[k]);
    }
  }
  local =
      static_cast<int>(std::lower_bound(leaf->begin(), leaf->end(), key, below) - leaf->begin());
  index = before + local;
  bool found = false;
  if (local < static_cast<int>(leaf->size()))
    found = SameText((*leaf)[static_cast<size_t>(local)].Key, key);
  else  // past the leaf's end, the lower bound is the first pair of the next leaf
    found = index < count_ && SameText(Strings(index), key);
  if (root_) {
    if (!lastLocate_) lastLocate_ = std::make_unique<LastLocate>();
    LastLocate& last = *lastLocate_;
    last.Key.assign(key);
    last.Where.Depth = path.Depth;
    std::copy(path.Steps, path.Steps + path.Depth, last.Where.Steps);
    last.InLeaf = leaf;
    last.Local = local;
    last.Index = index;
    last.Found = found;
    lastLocateValid_ = true;
  }
  return found;
}

bool TStringListBase::Find(std::string_view key, int& index) const {
  Path path;
  Leaf* leaf = nullptr;
  int local = 0;
  return Locate(key, path, leaf, local, index);
}

int TStringListBase::IndexOf(std::string_view key) const {
  if (Sorted()) {
    int index = 0;
    return Find(key, index) ? index : -1;
  }
  if (count_ < kHashFrom) {
    for (int i = 0; i < count_; ++i)
      if (SameText(Strings(i), key)) return i;
    return -1;
  }
  if (!firstIndex_) {
    firstIndex_ = std::make_unique<std::unordered_map<std::string, int>>();
    firstIndex_->reserve(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) firstIndex_->emplace(FoldCase(Strings(i)), i);
  }
  auto it = firstIndex_->find(FoldCase(key));
  return it == firstIndex_->end() ? -1 : it->second;
}

int TStringListBase::IndexOfObjectAt(const void* object) const {
  for (int i = 0; i < count_; ++i)
    if (ObjectAt(i) == object) return i;
  return -1;
}

int TStringListBase::IndexOfObjectUnderKey(std::string_view key, const void* object) const {
  // The run of equal keys can be thousands long (every rom without dump is
  // keyed "00000000" in the database's index): walk it leaf by leaf looking
  // at the objects, and let the folded prefix tell where the run ends
  // (keys longer than the prefix are compared in full).
  Path path;
  Leaf* leaf = nullptr;
  int local = 0;
  int index = 0;
  if (Locate(key, path, leaf, local, index)) {
    const std::uint64_t prefix = FoldedPrefix(key);
    const bool prefixDecides = key.size() <= 8;
    while (index < count_) {
      if (local >= static_cast<int>(leaf->size())) {
        local = index;
        leaf = const_cast<Leaf*>(LeafAt(local));
      }
      const Entry* e = leaf->data() + local;
      const Entry* end = leaf->data() + leaf->size();
      for (; e != end; ++e) {
        const bool inRun = e->Prefix == prefix &&
                           (prefixDecides ? e->Key.size() == key.size() : SameText(e->Key, key));
        if (!inRun) return IndexOfObjectAt(object);
        if (e->Object == object) return index + static_cast<int>(e - (leaf->data() + local));
      }
      index += static_cast<int>(end - (leaf->data() + local));
      local = static_cast<int>(leaf->size());
    }
  }
  return IndexOfObjectAt(object);
}

// ---- insertion --------------------------------------------------------------

int TStringListBase::Add(std::string key) {
  return AddObjectAt(std::move(key), nullptr, false);
}

void TStringListBase::Insert(int index, std::string key) {
  InsertObjectAt(index, std::move(key), nullptr);
}

int TStringListBase::AddObjectAt(std::string key, void* object, bool replaceObject) {
  if (!Sorted()) {
    InsertObjectAt(count_, std::move(key), object);
    return count_ - 1;
  }
  Path path;
  Leaf* leaf = nullptr;
  int local = 0;
  int index = 0;
  if (Locate(key, path, leaf, local, index) && duplicates_ == TDuplicates::Ignore) {
    if (replaceObject) SetObjectAt(index, object);
    return index;
  }
  Changed(false);
  if (BuiltKeyHash()) keyHash_->Assign(key, object);  // the new pair is the first of its key
  const std::uint64_t prefix = FoldedPrefix(key);
  InsertInLeaf(leaf, local, path, Entry{std::move(key), object, prefix});
  return index;
}

void TStringListBase::AddObjectsAt(std::vector<std::pair<std::string, void*>> pairs) {
  if (!Sorted() || pairs.size() < 64) {
    for (auto& [key, object] : pairs) AddObjectAt(std::move(key), object, true);
    return;
  }
  auto below = [](const Entry& a, const Entry& b) {
    return a.Prefix != b.Prefix ? a.Prefix < b.Prefix : CompareText(a.Key, b.Key) < 0;
  };
  // The pairs are sorted as positions (4 bytes each) and moved into their
  // order once: sorting the 48-byte entries themselves spent most of a
  // scan's filing in moving strings about.
  std::vector<std::uint64_t> prefixes(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) prefixes[i] = FoldedPrefix(pairs[i].first);
  std::vector<std::uint32_t> order(pairs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  // Each new pair of an accepting list goes in front of its equals: among
  // equal keys the later pairs first.
  if (duplicates_ == TDuplicates::Accept) std::reverse(order.begin(), order.end());
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return prefixes[a] != prefixes[b] ? prefixes[a] < prefixes[b]
                                      : CompareText(pairs[a].first, pairs[b].first) < 0;
  });
  std::vector<Entry> batch;
  batch.reserve(pairs.size());
  for (const std::uint32_t i : order)
    batch.push_back(Entry{std::move(pairs[i].first), pairs[i].second, prefixes[i]});
  if (count_ == 0 && duplicates_ == TDuplicates::Accept) {
    Rebuild(std::move(batch));  // nothing to merge with (a scan's indexes)
    return;
  }
  std::vector<Entry> existing;
  CollectEntries(existing);
  std::vector<Entry> merged;
  merged.reserve(existing.size() + batch.size());
  if (duplicates_ == TDuplicates::Accept) {
    // All of the new pairs go before the equal pairs already there.
    std::merge(std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()),
               std::make_move_iterator(existing.begin()), std::make_move_iterator(existing.end()),
               std::back_inserter(merged), below);
  } else {
    // One pair per key: the spelling first added, the object last added.
    size_t e = 0;
    for (size_t b = 0; b < batch.size();) {
      size_t last = b;
      while (last + 1 < batch.size() && SameText(batch[last + 1].Key, batch[b].Key)) ++last;
      while (e < existing.size() && below(existing[e], batch[b]))
        merged.push_back(std::move(existing[e++]));
      if (e < existing.size() && SameText(existing[e].Key, batch[b].Key)) {
        existing[e].Object = batch[last].Object;
        merged.push_back(std::move(existing[e++]));
      } else {
        batch[b].Object = batch[last].Object;
        merged.push_back(std::move(batch[b]));
      }
      b = last + 1;
    }
    while (e < existing.size()) merged.push_back(std::move(existing[e++]));
  }
  Rebuild(std::move(merged));
}

void TStringListBase::AssignInOrderAt(std::vector<std::pair<std::string, void*>> pairs) {
  std::vector<Entry> entries;
  entries.reserve(pairs.size());
  for (auto& [key, object] : pairs) entries.push_back(MakeEntry(std::move(key), object));
  Rebuild(std::move(entries));
}

void TStringListBase::AssignEntries(std::vector<Entry> entries) {
  Rebuild(std::move(entries));
}

void TStringListBase::CollectEntries(std::vector<Entry>& out) {
  out.reserve(static_cast<size_t>(count_));
  if (!root_) {
    std::move(small_.begin(), small_.end(), std::back_inserter(out));
    return;
  }
  std::function<void(Inner*)> walk = [&](Inner* node) {
    for (void* kid : node->Nodes) {
      if (node->LeafKids) {
        auto* leaf = static_cast<Leaf*>(kid);
        std::move(leaf->begin(), leaf->end(), std::back_inserter(out));
      } else {
        walk(static_cast<Inner*>(kid));
      }
    }
  };
  walk(root_);
}

void TStringListBase::Rebuild(std::vector<Entry> entries) {
  if (root_) FreeTree(root_);
  root_ = nullptr;
  Leaf().swap(small_);
  count_ = static_cast<int>(entries.size());
  Changed(false);
  // The hash of the keys is built at the first lookup: a list read back
  // whole is often walked, not searched.
  if (keyHash_) keyHash_->Clear();
  keyHashBuilt_ = entries.empty();
  if (count_ <= kLeafMax) {
    small_ = std::move(entries);
    return;
  }
  // Leaves three quarters full, then levels of inner nodes above them.
  constexpr size_t kLeafFill = kLeafMax * 3 / 4;
  constexpr size_t kInnerFill = kInnerMax * 3 / 4;
  struct Built {
    void* Node;
    int Count;
    std::string First;
  };
  std::vector<Built> level;
  for (size_t at = 0; at < entries.size(); at += kLeafFill) {
    auto* leaf = new Leaf();
    const size_t end = std::min(entries.size(), at + kLeafFill);
    // Exactly the pairs it holds: rebuilt lists (a model read back whole,
    // a scan's indexes) mostly stay as they are, and room for a quarter
    // more in every leaf was a tenth of a start's memory. A leaf that is
    // added to later grows as a vector does.
    leaf->reserve(end - at);
    std::move(entries.begin() + static_cast<std::ptrdiff_t>(at),
              entries.begin() + static_cast<std::ptrdiff_t>(end), std::back_inserter(*leaf));
    level.push_back({leaf, static_cast<int>(end - at), leaf->front().Key});
  }
  bool leafKids = true;
  while (level.size() > 1) {
    std::vector<Built> above;
    for (size_t at = 0; at < level.size(); at += kInnerFill) {
      auto* inner = new Inner{leafKids, {}, {}, {}, {}};
      int total = 0;
      for (size_t k = at; k < std::min(level.size(), at + kInnerFill); ++k) {
        inner->InsertKid(inner->Size(), level[k].Node, level[k].Count,
                         Sorted() ? level[k].First : std::string());
        total += level[k].Count;
      }
      above.push_back({inner, total, level[at].First});
    }
    level = std::move(above);
    leafKids = false;
  }
  if (leafKids) {  // a single leaf: the root holds it
    root_ = new Inner{true, {}, {}, {}, {}};
    root_->InsertKid(0, level[0].Node, level[0].Count, std::string());
    CollapseRoot();
    return;
  }
  root_ = static_cast<Inner*>(level[0].Node);
}

void TStringListBase::InsertObjectAt(int index, std::string key, void* object) {
  if (Sorted()) throw EListOperationError();
  if (index < 0 || index > count_) throw EListIndexError(index);
  const bool append = index == count_;
  if (append && firstIndex_) firstIndex_->emplace(FoldCase(key), index);
  Changed(append);
  Path path;
  Leaf* leaf = &small_;
  if (root_) leaf = DescendByIndex(index, path, true);
  const std::uint64_t prefix = FoldedPrefix(key);
  InsertInLeaf(leaf, index, path, Entry{std::move(key), object, prefix});
}

void TStringListBase::InsertInLeaf(Leaf* leaf, int local, Path& path, Entry entry) {
  leaf->insert(leaf->begin() + local, std::move(entry));
  for (int d = 0; d < path.Depth; ++d) ++path.Steps[d].Node->Counts[path.Steps[d].Kid];
  ++count_;
  if (static_cast<int>(leaf->size()) > kLeafMax) SplitLeaf(leaf, path);
}

// Splits an overfull leaf in two halves. With an empty path the leaf is
// small_, whose pairs move into the two leaves of a new root.
void TStringListBase::SplitLeaf(Leaf* leaf, Path& path) {
  const auto half = static_cast<std::ptrdiff_t>(leaf->size() / 2);
  auto* right = new Leaf();
  right->reserve(kLeafMax + 1);
  std::move(leaf->begin() + half, leaf->end(), std::back_inserter(*right));
  leaf->resize(static_cast<size_t>(half));
  std::string sep = Sorted() ? right->front().Key : std::string();
  const int rightCount = static_cast<int>(right->size());
  if (path.Depth == 0) {
    auto* left = new Leaf();
    left->reserve(kLeafMax + 1);
    std::move(leaf->begin(), leaf->end(), std::back_inserter(*left));
    Leaf().swap(small_);
    root_ = new Inner{true, {}, {}, {}, {}};
    root_->InsertKid(0, left, static_cast<int>(left->size()), std::string());
    root_->InsertKid(1, right, rightCount, std::move(sep));
    return;
  }
  const Step& parent = path.Steps[path.Depth - 1];
  parent.Node->Counts[parent.Kid] = static_cast<int>(leaf->size());
  parent.Node->InsertKid(parent.Kid + 1, right, rightCount, std::move(sep));
  if (parent.Node->Size() > kInnerMax) SplitInner(path, path.Depth - 1);
}

// Splits the overfull inner node at path level `level`, growing a new root
// when it is the root.
void TStringListBase::SplitInner(Path& path, int level) {
  Inner* node = path.Steps[level].Node;
  auto* right = new Inner{node->LeafKids, {}, {}, {}, {}};
  node->MoveTail(node->Size() / 2, *right);
  int rightCount = 0;
  for (int c : right->Counts) rightCount += c;
  std::string sep = right->Seps.front();
  if (level == 0) {
    int leftCount = 0;
    for (int c : node->Counts) leftCount += c;
    root_ = new Inner{false, {}, {}, {}, {}};
    root_->InsertKid(0, node, leftCount, std::string());
    root_->InsertKid(1, right, rightCount, std::move(sep));
    return;
  }
  const Step& parent = path.Steps[level - 1];
  parent.Node->Counts[parent.Kid] -= rightCount;
  parent.Node->InsertKid(parent.Kid + 1, right, rightCount, std::move(sep));
  if (parent.Node->Size() > kInnerMax) SplitInner(path, level - 1);
}

// ---- deletion ---------------------------------------------------------------

void TStringListBase::Delete(int index) {
  CheckIndex(index);
  if (BuiltKeyHash()) {
    const std::string key = Strings(index);
    const bool first = index == 0 || !SameText(Strings(index - 1), key);
    DeletePair(index);
    if (first) HashFirstOf(key, index);
    return;
  }
  DeletePair(index);
}

void TStringListBase::DeletePair(int index) {
  Changed(false);
  if (!root_) {
    small_.erase(small_.begin() + index);
    --count_;
    return;
  }
  Path path;
  Leaf* leaf = DescendByIndex(index, path, false);
  leaf->erase(leaf->begin() + index);
  for (int d = 0; d < path.Depth; ++d) --path.Steps[d].Node->Counts[path.Steps[d].Kid];
  --count_;
  if (leaf->empty()) RemoveEmptyLeaf(path);
  CollapseRoot();
}

// Unlinks the empty leaf at the end of path, and every inner node that this
// leaves without children.
void TStringListBase::RemoveEmptyLeaf(Path& path) {
  int level = path.Depth - 1;
  delete static_cast<Leaf*>(path.Steps[level].Node->Nodes[path.Steps[level].Kid]);
  for (; level >= 0; --level) {
    Inner* node = path.Steps[level].Node;
    node->EraseKid(path.Steps[level].Kid);
    if (node->Size() > 0) return;
    delete node;
    if (level == 0) root_ = nullptr;
  }
}

// Drops root levels with a single child; a root with one leaf hands its pairs
// back to small_.
void TStringListBase::CollapseRoot() {
  while (root_ && root_->Size() == 1) {
    Inner* old = root_;
    if (old->LeafKids) {
      auto* leaf = static_cast<Leaf*>(old->Nodes[0]);
      small_ = std::move(*leaf);
      delete leaf;
      root_ = nullptr;
    } else {
      root_ = static_cast<Inner*>(old->Nodes[0]);
    }
    delete old;
  }
}

}  // namespace zk
