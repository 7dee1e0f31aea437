#include "util/KeyHash.h"

#include <cstring>

#include "util/TextCompare.h"

namespace zk {
namespace {

// Folds a key into buffer (kept for short keys) and returns a view of it.
std::string_view Fold(std::string_view key, std::string& buffer) {
  buffer.assign(key);
  for (char& c : buffer) c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
  return buffer;
}

}  // namespace

std::uint64_t TKeyHash::HashOf(std::string_view folded) {
  // FNV-1a over the bytes, then a final mix so that the low bits spread.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : folded) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h | 1;  // never 0, the mark of an empty slot
}

size_t TKeyHash::Probe(std::string_view folded, std::uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.Hash == 0) return i;
    if (s.Hash == hash && s.KeyLength == folded.size() &&
        std::memcmp(arena_.data() + s.KeyAt, folded.data(), folded.size()) == 0)
      return i;
  }
}

bool TKeyHash::Find(std::string_view key, void*& object) const {
  if (size_ == 0) return false;
  std::string buffer;
  const std::string_view folded = Fold(key, buffer);
  const Slot& s = slots_[Probe(folded, HashOf(folded))];
  if (s.Hash == 0) return false;
  object = s.Object;
  return true;
}

void TKeyHash::Assign(std::string_view key, void* object) {
  if ((size_ + 1) * 10 > slots_.size() * 7) Grow();
  std::string buffer;
  const std::string_view folded = Fold(key, buffer);
  const std::uint64_t hash = HashOf(folded);
  Slot& s = slots_[Probe(folded, hash)];
  if (s.Hash == 0) {
    s = Slot{hash, object, static_cast<std::uint32_t>(arena_.size()),
             static_cast<std::uint32_t>(folded.size())};
    arena_.append(folded);
    ++size_;
  } else {
    s.Object = object;
  }
}

void TKeyHash::Erase(std::string_view key) {
  if (size_ == 0) return;
  std::string buffer;
  const std::string_view folded = Fold(key, buffer);
  size_t hole = Probe(folded, HashOf(folded));
  if (slots_[hole].Hash == 0) return;
  // Backward-shift deletion: move later members of the probe run into the
  // hole when their home slot does not lie between the hole and them.
  const size_t mask = slots_.size() - 1;
  for (size_t i = (hole + 1) & mask; slots_[i].Hash != 0; i = (i + 1) & mask) {
    const size_t home = slots_[i].Hash & mask;
    const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
    if (!stays) {
      slots_[hole] = slots_[i];
      hole = i;
    }
  }
  slots_[hole] = Slot{0, nullptr, 0, 0};
  --size_;
}

void TKeyHash::Clear() {
  slots_.clear();
  arena_.clear();
  size_ = 0;
}

void TKeyHash::Reserve(size_t count) {
  while ((count + 1) * 10 > slots_.size() * 7) Grow();
}

void TKeyHash::Grow() {
  std::vector<Slot> old = std::move(slots_);
  const std::string oldArena = std::move(arena_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{0, nullptr, 0, 0});
  arena_.clear();
  arena_.reserve(oldArena.size());
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.Hash == 0) continue;
    size_t i = s.Hash & mask;
    while (slots_[i].Hash != 0) i = (i + 1) & mask;
    slots_[i] = Slot{s.Hash, s.Object, static_cast<std::uint32_t>(arena_.size()), s.KeyLength};
    arena_.append(oldArena, s.KeyAt, s.KeyLength);
  }
}

}  // namespace zk
