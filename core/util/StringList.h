#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/KeyHash.h"
#include "util/TextCompare.h"

namespace zk {

enum class TListOrder : std::uint8_t { Unsorted, Sorted };
enum class TDuplicates : std::uint8_t { Ignore, Accept };
// Sorted lists that are searched far more often than walked can keep a hash
// of their keys beside the order: Lookup and PutObject then answer without
// a search of the order.
enum class TKeyIndex : std::uint8_t { None, Hashed };

// An ordered sequence of (key, object) pairs; the one container of the model.
//
// Keys compare with CompareText (ASCII case folding), for finding and ordering.
// - Unsorted: pairs stay in the order they were added or inserted; IndexOf
//   returns the first match.
// - Sorted: pairs stay in key order. With TDuplicates::Ignore, adding a present
//   key stores no second pair (AddObject then replaces that pair's object);
//   with TDuplicates::Accept a new pair goes in front of its equals and a
//   lookup returns the first of them.
// - Deleting a pair never frees its object. Clear is virtual: lists that own
//   their objects override it to free them; destruction never frees objects.
// - Positions are visible and stay meaningful while the list changes. Storage
//   is a counted B+ tree, so positional access, sorted inserts, lookups and
//   deletes are logarithmic; a list of up to one leaf is a plain array.
//   Sequential walks by index are amortised constant per step.
// A position outside 0..Count-1 raises EListIndexError.
//
// Objects are untyped here; TStringList<T> below gives typed access.
class TStringListBase {
 public:
  struct Entry {
    std::string Key;
    void* Object;
    std::uint64_t Prefix;  // FoldedPrefix(Key): most comparisons end here
  };

  static Entry MakeEntry(std::string key, void* object) {
    const std::uint64_t prefix = FoldedPrefix(key);
    return Entry{std::move(key), object, prefix};
  }

  explicit TStringListBase(TListOrder order = TListOrder::Unsorted,
                           TDuplicates duplicates = TDuplicates::Ignore,
                           TKeyIndex keyIndex = TKeyIndex::None);
  virtual ~TStringListBase();
  TStringListBase(const TStringListBase&) = delete;
  TStringListBase& operator=(const TStringListBase&) = delete;

  int Count() const { return count_; }
  bool Sorted() const { return order_ == TListOrder::Sorted; }
  TDuplicates Duplicates() const { return duplicates_; }

  const std::string& Strings(int index) const { return EntryAt(index).Key; }
  // Renames the key at a position; unsorted lists only.
  void SetString(int index, std::string key);

  // Adds a pair without object (nullptr for a new pair; an ignored duplicate
  // keeps its object). Returns the pair's position.
  int Add(std::string key);
  // Inserts at a position (0..Count); unsorted lists only.
  void Insert(int index, std::string key);
  void Delete(int index);
  // Empties the list without freeing objects.
  virtual void Clear();

  // AssignInOrder with the pairs already made (MakeEntry): for a reader
  // that fills many lists, one vector per list and no second pass.
  void AssignEntries(std::vector<Entry> entries);

  // Position of the first pair with this key, or -1.
  int IndexOf(std::string_view key) const;
  // Sorted lists: true when key is present; index is the position of the
  // first pair with key, or where key would be inserted.
  bool Find(std::string_view key, int& index) const;

 protected:
  const Entry& EntryAt(int index) const;
  void* ObjectAt(int index) const { return EntryAt(index).Object; }
  void SetObjectAt(int index, void* object);
  int AddObjectAt(std::string key, void* object, bool replaceObject);
  void InsertObjectAt(int index, std::string key, void* object);
  // Position of the first pair holding object, by a scan from the start.
  int IndexOfObjectAt(const void* object) const;
  // Sorted lists: the same answer as IndexOfObjectAt for an object held once,
  // found among the pairs keyed key before falling back to the full scan.
  int IndexOfObjectUnderKey(std::string_view key, const void* object) const;
  // The object of the first pair with key; false when key is absent.
  bool LookupAt(std::string_view key, void*& object) const;
  // AddObject without the position: nothing to do when a hashed list
  // ignoring duplicates already has (key -> object).
  void PutObjectAt(std::string_view key, void* object);
  // Adds the pairs with the result of AddObject called for each in turn,
  // but with one sort and one rebuild: for many pairs at once.
  void AddObjectsAt(std::vector<std::pair<std::string, void*>> pairs);
  // Replaces the content with pairs given in list order (a sorted list's key
  // order, at most one pair per key where duplicates are ignored): a list
  // read back as it was, in one rebuild and without a search.
  void AssignInOrderAt(std::vector<std::pair<std::string, void*>> pairs);

 private:
  using Leaf = std::vector<Entry>;
  // Children side by side: node pointers (Leaf* or Inner*, per LeafKids),
  // pair counts of their subtrees, and in sorted lists their separators: no
  // key of child k orders below Seps[k] (Seps[0] is not used).
  struct Inner {
    bool LeafKids;
    std::vector<void*> Nodes;
    std::vector<int> Counts;
    std::vector<std::string> Seps;
    std::vector<std::uint64_t> SepPrefixes;  // FoldedPrefix of each separator
    int Size() const { return static_cast<int>(Nodes.size()); }
    void InsertKid(int at, void* node, int count, std::string sep);
    void EraseKid(int at);
    // Moves children from..end into right, which is empty.
    void MoveTail(int from, Inner& right);
  };
  struct Step {
    Inner* Node;
    int Kid;
  };
  static constexpr int kMaxDepth = 32;
  struct Path {
    Step Steps[kMaxDepth];
    int Depth = 0;
  };

  // Sorted lists: the leaf (small_ when there is no tree) and leaf position
  // of key's lower bound, its list position, and the path down to the leaf;
  // true when the pair there has key.
  bool Locate(std::string_view key, Path& path, Leaf*& leaf, int& local, int& index) const;
  Leaf* DescendByIndex(int& index, Path& path, bool forInsert);
  const Leaf* LeafAt(int& index) const;
  void InsertInLeaf(Leaf* leaf, int local, Path& path, Entry entry);
  void SplitLeaf(Leaf* leaf, Path& path);
  void SplitInner(Path& path, int level);
  void DeletePair(int index);
  // Replaces the content with entries, already in list order.
  void Rebuild(std::vector<Entry> entries);
  void CollectEntries(std::vector<Entry>& out);
  void RemoveEmptyLeaf(Path& path);
  void CollapseRoot();
  void FreeTree(Inner* node);
  void Changed(bool appendOnly);
  void CheckIndex(int index) const;
  // Keeps keyHash_ on the first object of each key as pairs come and go.
  void HashFirstOf(std::string_view key, int firstIndex);
  // The hash of the keys, built now if it is due; nullptr for a list without.
  TKeyHash* KeyHash() const;
  // The hash when it is built (changes keep it in step); nullptr otherwise.
  TKeyHash* BuiltKeyHash() const { return keyHashBuilt_ ? keyHash_.get() : nullptr; }

  // (Pointers first, then the small fields together: a database has a
  // quarter of a million lists, most of them short.)
  Leaf small_;             // every pair while the list fits one leaf
  Inner* root_ = nullptr;  // the tree once it has outgrown one leaf
  // The last search by key in tree form, reused by the next search for the
  // same key while the list has not changed (a lookup followed by an add).
  struct LastLocate {
    std::string Key;
    Path Where;
    Leaf* InLeaf;
    int Local;
    int Index;
    bool Found;
  };
  mutable std::unique_ptr<LastLocate> lastLocate_;
  mutable const Leaf* fingerLeaf_ = nullptr;  // last leaf reached by position
  // Unsorted lists: folded key -> first position, built by IndexOf on a long
  // list and kept while pairs are only appended.
  mutable std::unique_ptr<std::unordered_map<std::string, int>> firstIndex_;
  // TKeyIndex::Hashed: key -> object of the first pair with that key,
  // built at the first lookup after a rebuild and kept in step from then.
  std::unique_ptr<TKeyHash> keyHash_;
  int count_ = 0;
  mutable int fingerStart_ = 0;  // position of fingerLeaf_'s first pair
  TListOrder order_;
  TDuplicates duplicates_;
  mutable bool lastLocateValid_ = false;
  mutable bool keyHashBuilt_ = true;
};

// Typed view of a string list: T is the class of the objects.
template <class T>
class TStringList : public TStringListBase {
 public:
  using TStringListBase::TStringListBase;

  struct Item {
    const std::string& Key;
    T* Object;
  };
  class Iterator {
   public:
    Iterator(const TStringList* list, int index) : list_(list), index_(index) {}
    Item operator*() const { return {list_->Strings(index_), list_->Objects(index_)}; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    const TStringList* list_;
    int index_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, Count()); }

  T* Objects(int index) const { return static_cast<T*>(ObjectAt(index)); }
  void SetObject(int index, T* object) { SetObjectAt(index, object); }
  // Adds (key -> object); an ignored duplicate gets this object instead.
  int AddObject(std::string key, T* object) { return AddObjectAt(std::move(key), object, true); }
  void InsertObject(int index, std::string key, T* object) {
    InsertObjectAt(index, std::move(key), object);
  }
  int IndexOfObject(const T* object) const { return IndexOfObjectAt(object); }
  int IndexOfObject(std::string_view key, const T* object) const {
    return IndexOfObjectUnderKey(key, object);
  }
  // The object of the first pair with key; false when key is absent.
  bool Lookup(std::string_view key, T*& object) const {
    void* found = nullptr;
    const bool present = LookupAt(key, found);
    object = static_cast<T*>(found);
    return present;
  }
  // AddObject when the position is not wanted.
  void PutObject(std::string_view key, T* object) { PutObjectAt(key, object); }
  // Replaces the content with pairs already in list order (see
  // AssignInOrderAt).
  void AssignInOrder(std::vector<std::pair<std::string, T*>> pairs) {
    std::vector<std::pair<std::string, void*>> raw;
    raw.reserve(pairs.size());
    for (auto& [key, object] : pairs) raw.emplace_back(std::move(key), object);
    AssignInOrderAt(std::move(raw));
  }
  // AddObject of every pair in turn, in one sort and one rebuild.
  void AddObjects(std::vector<std::pair<std::string, T*>> pairs) {
    std::vector<std::pair<std::string, void*>> raw;
    raw.reserve(pairs.size());
    for (auto& [key, object] : pairs) raw.emplace_back(std::move(key), object);
    AddObjectsAt(std::move(raw));
  }
};

// A list of lines or names without objects.
using TStrings = TStringList<void>;

}  // namespace zk
