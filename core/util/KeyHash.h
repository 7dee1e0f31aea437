#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// A flat hash map from keys compared with CompareText (ASCII case folding)
// to object pointers: open addressing with linear probing, folded keys kept
// in one byte arena. Lookups touch a slot or two and the key's bytes.
class TKeyHash {
 public:
  // The object stored under key; false when key is absent.
  bool Find(std::string_view key, void*& object) const;
  // Stores (key -> object), replacing the object of a present key.
  void Assign(std::string_view key, void* object);
  void Erase(std::string_view key);
  // Room for count keys without growing.
  void Reserve(size_t count);
  void Clear();
  size_t Size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t Hash;  // 0: empty
    void* Object;
    std::uint32_t KeyAt;  // folded key in arena_
    std::uint32_t KeyLength;
  };
  static std::uint64_t HashOf(std::string_view folded);
  // The slot holding folded, or the empty slot where it would go.
  size_t Probe(std::string_view folded, std::uint64_t hash) const;
  void Grow();

  std::vector<Slot> slots_;
  std::string arena_;
  size_t size_ = 0;
};

}  // namespace zk
