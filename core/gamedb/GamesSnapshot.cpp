// The image: a magic tag, the stamp of its games.dat, the object counts, the
// objects' own fields, then every list as (key, object number) pairs in list
// order, an end tag and a checksum of all that. Numbers are little-endian 32-bit; texts are a
// length and their bytes. Games are numbered by their place in the database, roms by their place in
// its Roms index (which holds each rom once), clones by their place in its Clones index followed by
// the clones it displaced.
#include "gamedb/GamesSnapshot.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gamedb/GamesList.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"

namespace zk {
namespace {

constexpr char kMagic[9] = "ZKMODEL2";
constexpr char kEnd[5] = "END!";

// Any fault of the image while reading it: the start then reads games.dat.
struct EBadImage : std::runtime_error {
  EBadImage() : std::runtime_error("bad model image") {}
};

// A 64-bit checksum of bytes, eight at a time: a damaged image is caught
// before anything of it is believed, at a few milliseconds for the whole
// database. Fed in pieces of any size; the length counts too.
class TChecksum {
 public:
  void Add(std::string_view bytes) {
    size_ += bytes.size();
    // A word begun by the last piece is completed first.
    while (carried_ > 0 && carried_ < 8 && !bytes.empty()) {
      carry_[carried_++] = bytes.front();
      bytes.remove_prefix(1);
    }
    if (carried_ == 8) {
      Word(carry_);
      carried_ = 0;
    }
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) Word(bytes.data() + i);
    for (; i < bytes.size(); ++i) carry_[carried_++] = bytes[i];
  }
  std::uint64_t Value() const {
    std::uint64_t h = h_;
    for (size_t i = 0; i < carried_; ++i)
      h = (h ^ static_cast<unsigned char>(carry_[i])) * 0x100000001B3ULL;
    h = (h ^ size_) * 0xFF51AFD7ED558CCDULL;
    return h ^ (h >> 32);
  }

 private:
  void Word(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    h_ = (h_ ^ word) * 0xFF51AFD7ED558CCDULL;
    h_ ^= h_ >> 29;
  }
  std::uint64_t h_ = 0x9E3779B97F4A7C15ULL;
  std::uint64_t size_ = 0;
  char carry_[8] = {};
  size_t carried_ = 0;
};

std::uint64_t LittleEndian64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// The image written piece by piece into its file (the image of a full list
// is 30 MB, which a start that also builds the model should not hold whole),
// its checksum kept on the way.
class TWriter {
 public:
  explicit TWriter(TAtomicFile& file) : file_(file) { bytes_.reserve(kFlushAt + 4096); }
  void U8(std::uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    FlushWhenFull();
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    FlushWhenFull();
  }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  void Bytes(std::string_view bytes) {
    bytes_.append(bytes);
    FlushWhenFull();
  }
  void Text(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    Bytes(text);
  }
  // Writes what is left, then the checksum of everything written.
  void Finish() {
    Flush();
    const std::uint64_t sum = sum_.Value();
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
    file_.Write(bytes_);
    bytes_.clear();
  }

 private:
  static constexpr size_t kFlushAt = size_t{1} << 20;
  void FlushWhenFull() {
    if (bytes_.size() >= kFlushAt) Flush();
  }
  void Flush() {
    sum_.Add(bytes_);
    file_.Write(bytes_);
    bytes_.clear();
  }
  TAtomicFile& file_;
  TChecksum sum_;
  std::string bytes_;
};

// The image file, open for reading in pieces: the image is as large as a
// sixth of the model it describes, and holding it whole while the model is
// built would add that much to the start's peak memory.
class TImageFile {
 public:
  static constexpr size_t kPiece = size_t{1} << 20;

  explicit TImageFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) throw EBadImage();
    const long size = std::ftell(file_);
    if (size < 8) throw EBadImage();
    size_ = static_cast<std::uint64_t>(size);
  }
  ~TImageFile() {
    if (file_) std::fclose(file_);
  }
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  // The image's bytes before its checksum.
  std::uint64_t BodySize() const { return size_ - 8; }
  // The checksum stored after the body.
  std::uint64_t StoredChecksum() {
    char stored[8];
    ReadAt(BodySize(), stored, 8);
    return LittleEndian64(stored);
  }
  // Reads n bytes at offset (EBadImage when the file has not that many).
  void ReadAt(std::uint64_t offset, char* to, size_t n) {
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(to, 1, n, file_) != n)
      throw EBadImage();
  }

 private:
  std::FILE* file_;
  std::uint64_t size_ = 0;
};

// The body of an image, read front to back through a window of the file: a
// text read stays valid until the next read. The checksum of what was read
// so far is kept on the way.
class TReader {
 public:
  explicit TReader(TImageFile& file) : file_(file) {}
  std::uint64_t Checksum() const { return sum_.Value(); }
  std::uint8_t U8() { return static_cast<std::uint8_t>(*Take(1)); }
  std::uint32_t U32() {
    const auto* p = reinterpret_cast<const unsigned char*>(Take(4));
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::uint64_t U64() { return LittleEndian64(Take(8)); }
  std::string_view Text() {
    const std::uint32_t size = U32();
    return {Take(size), size};
  }
  void Expect(std::string_view tag) {
    if (std::string_view(Take(tag.size()), tag.size()) != tag) throw EBadImage();
  }
  bool AtEnd() const { return at_ == file_.BodySize(); }
  // Whether n more bytes could be there at all: counts read from a damaged
  // image are checked against this before anything is reserved for them.
  bool Holds(std::uint64_t n) const { return n <= file_.BodySize() - at_; }

 private:
  // n bytes of the body: from the window (which never goes beyond the
  // body), else after reading on.
  const char* Take(size_t n) {
    if (n > size_ - pos_) Refill(n);
    const char* p = window_.data() + pos_;
    pos_ += n;
    at_ += n;
    return p;
  }
  // Keeps the unread rest of the window and reads on, at least n bytes.
  void Refill(size_t n) {
    if (!Holds(n)) throw EBadImage();
    const size_t rest = size_ - pos_;
    std::memmove(window_.data(), window_.data() + pos_, rest);
    if (window_.size() < std::max(n, TImageFile::kPiece))
      window_.resize(std::max(n, TImageFile::kPiece));  // the first read, or a longer text
    const size_t more = static_cast<size_t>(
        std::min<std::uint64_t>(window_.size() - rest, file_.BodySize() - (at_ + rest)));
    file_.ReadAt(at_ + rest, window_.data() + rest, more);
    sum_.Add(std::string_view(window_.data() + rest, more));
    size_ = rest + more;
    pos_ = 0;
  }
  TImageFile& file_;
  TChecksum sum_;
  std::string window_;  // window_[0, size_) holds bytes read
  size_t size_ = 0;
  size_t pos_ = 0;        // in window_
  std::uint64_t at_ = 0;  // in the body
};

// Object numbers of one kind, for the writer; a list that refers to an
// object without a number cannot be written.
template <class T>
class TNumbers {
 public:
  void Add(const T* object) {
    if (!numbers_.emplace(object, static_cast<std::uint32_t>(numbers_.size())).second)
      throw EBadImage();
  }
  std::uint32_t Of(const T* object) const {
    const auto it = numbers_.find(object);
    if (it == numbers_.end()) throw EBadImage();
    return it->second;
  }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(numbers_.size()); }

 private:
  std::unordered_map<const T*, std::uint32_t> numbers_;
};

template <class T>
void WriteList(TWriter& out, const TStringList<T>& list, const TNumbers<T>& numbers) {
  out.U32(static_cast<std::uint32_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    out.Text(list.Strings(i));
    out.U32(numbers.Of(list.Objects(i)));
  }
}

template <class T>
void ReadList(TReader& in, TStringList<T>& list, const std::vector<T*>& objects) {
  const std::uint32_t count = in.U32();
  if (count == 0) return;                                      // the list is empty already
  if (!in.Holds(std::uint64_t{count} * 8)) throw EBadImage();  // a pair takes 8 bytes at least
  std::vector<TStringListBase::Entry> entries;
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view key = in.Text();
    const std::uint64_t prefix = FoldedPrefix(key);
    entries.push_back({std::string(key), nullptr, prefix});
    const std::uint32_t number = in.U32();
    if (number >= objects.size()) throw EBadImage();
    entries.back().Object = objects[number];
  }
  list.AssignEntries(std::move(entries));
}

std::uint8_t Flags(bool a, bool b, bool c, bool d = false) {
  return static_cast<std::uint8_t>((a ? 1 : 0) | (b ? 2 : 0) | (c ? 4 : 0) | (d ? 8 : 0));
}

}  // namespace

std::string TGamesSnapshot::PathFor(const std::string& datPath) {
  return datPath + ".model";
}

bool TGamesSnapshot::StampOf(const std::string& path, TStamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  stamp.Size = static_cast<std::uint64_t>(st.st_size);
  stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

void TGamesSnapshot::Remove(const std::string& datPath) {
  std::error_code ec;
  std::filesystem::remove(PathFor(datPath), ec);
}

void TGamesSnapshot::Save(const TGamesList& games, const std::string& datPath,
                          const TStamp& stamp) {
  try {
    TNumbers<TGame> gameNumbers;
    TNumbers<TClone> cloneNumbers;
    TNumbers<TRom> romNumbers;
    std::vector<const TGame*> allGames;
    std::vector<const TClone*> allClones;
    std::vector<const TRom*> allRoms;
    for (int i = 0; i < games.Count(); ++i) {
      gameNumbers.Add(games.Objects(i));
      allGames.push_back(games.Objects(i));
    }
    for (int i = 0; i < games.Clones.Count(); ++i) {
      cloneNumbers.Add(games.Clones.Objects(i));
      allClones.push_back(games.Clones.Objects(i));
    }
    for (const auto& displaced : games.displacedClones_) {
      cloneNumbers.Add(displaced.get());
      allClones.push_back(displaced.get());
    }
    for (int i = 0; i < games.Roms.Count(); ++i) {
      romNumbers.Add(games.Roms.Objects(i));
      allRoms.push_back(games.Roms.Objects(i));
    }

    TAtomicFile file(PathFor(datPath));
    TWriter out(file);
    out.Bytes(std::string_view(kMagic, 8));
    out.U64(stamp.Size);
    out.U64(static_cast<std::uint64_t>(stamp.ModifiedNs));
    out.U32(gameNumbers.Count());
    out.U32(cloneNumbers.Count());
    out.U32(static_cast<std::uint32_t>(games.displacedClones_.size()));
    out.U32(romNumbers.Count());
    for (const TGame* game : allGames) {
      out.Text(game->Name);
      out.Text(game->Description);
      out.U8(Flags(game->Complete, game->AnyCloneComplete, game->SomeAvailable, game->HasNoDump));
      out.U8(game->Owner == &games ? 1 : game->Owner == nullptr ? 0 : 2);
      if (game->Owner != &games && game->Owner != nullptr) throw EBadImage();
    }
    for (const TClone* clone : allClones) {
      out.Text(clone->Name);
      out.Text(clone->Description);
      out.U8(Flags(clone->Complete, clone->SomeAvailable, clone->HasNoDump));
      out.U32(gameNumbers.Of(clone->Game));
      out.U32(static_cast<std::uint32_t>(clone->RomLineCrcs.size()));
      for (size_t l = 0; l < clone->RomLineCrcs.size(); ++l) out.Text(clone->RomLineCrcs[l]);
    }
    for (const TRom* rom : allRoms) {
      out.Text(rom->Crc);
      out.U8(rom->Status);
      out.U8(rom->NoDump ? 1 : 0);
    }
    WriteList(out, games, gameNumbers);
    for (const TGame* game : allGames) {
      WriteList(out, game->Clones, cloneNumbers);
      WriteList(out, game->RomsByName, romNumbers);
      WriteList(out, game->NoDumpRoms, romNumbers);
    }
    for (const TClone* clone : allClones) WriteList(out, clone->Roms, romNumbers);
    for (const TRom* rom : allRoms) WriteList(out, rom->Clones, cloneNumbers);
    WriteList(out, games.Clones, cloneNumbers);
    WriteList(out, games.Roms, romNumbers);
    WriteList(out, games.NoDumpRoms, romNumbers);
    out.Bytes(std::string_view(kEnd, 4));
    out.Finish();
    file.Commit();
  } catch (const std::exception&) {
    // A model the image cannot describe, or a disk that refuses the file:
    // no image, and the next start reads games.dat.
    Remove(datPath);
  }
}

bool TGamesSnapshot::Load(TGamesList& games, const std::string& datPath) {
  TStamp stamp;
  std::error_code ec;
  const std::string path = PathFor(datPath);
  if (!StampOf(datPath, stamp) || !std::filesystem::exists(path, ec)) return false;
  // The objects made so far: freed when the image turns out bad.
  std::vector<std::unique_ptr<TGame>> newGames;
  std::vector<std::unique_ptr<TClone>> newClones;
  std::vector<std::unique_ptr<TRom>> newRoms;
  size_t indexedClones = 0;  // the clones that the Clones index owns
  try {
    // The image is read once: its checksum is compared at the end, before
    // the model built from it is taken (bounds are checked on the way, so a
    // damaged image can only give a model that is then thrown away).
    TImageFile image(path);
    TReader in(image);
    in.Expect(std::string_view(kMagic, 8));
    if (in.U64() != stamp.Size || static_cast<std::int64_t>(in.U64()) != stamp.ModifiedNs)
      return false;
    const std::uint32_t gameCount = in.U32();
    const std::uint32_t cloneCount = in.U32();
    const std::uint32_t displacedCount = in.U32();
    const std::uint32_t romCount = in.U32();
    // Counts beyond what the file could hold are a damaged image.
    // (A game takes 10 bytes at least, a clone 17, a rom 6.)
    if (!in.Holds(std::uint64_t{gameCount} * 10) || !in.Holds(std::uint64_t{cloneCount} * 17) ||
        !in.Holds(std::uint64_t{romCount} * 6) || displacedCount > cloneCount)
      throw EBadImage();
    indexedClones = cloneCount - displacedCount;
    std::vector<TGame*> allGames;
    std::vector<TClone*> allClones;
    std::vector<TRom*> allRoms;
    allGames.reserve(gameCount);
    allClones.reserve(cloneCount);
    allRoms.reserve(romCount);
    for (std::uint32_t i = 0; i < gameCount; ++i) {
      std::string name(in.Text());
      std::string description(in.Text());
      const std::uint8_t flags = in.U8();
      const std::uint8_t owner = in.U8();
      auto& game = newGames.emplace_back(std::make_unique<TGame>(
          std::move(name), std::move(description), owner == 1 ? &games : nullptr));
      game->Complete = flags & 1;
      game->AnyCloneComplete = flags & 2;
      game->SomeAvailable = flags & 4;
      game->HasNoDump = flags & 8;
      allGames.push_back(game.get());
    }
    for (std::uint32_t i = 0; i < cloneCount; ++i) {
      std::string name(in.Text());
      std::string description(in.Text());
      const std::uint8_t flags = in.U8();
      const std::uint32_t game = in.U32();
      if (game >= allGames.size()) throw EBadImage();
      auto& clone = newClones.emplace_back(
          std::make_unique<TClone>(std::move(name), std::move(description), allGames[game]));
      clone->Complete = flags & 1;
      clone->SomeAvailable = flags & 2;
      clone->HasNoDump = flags & 4;
      const std::uint32_t lines = in.U32();
      if (!in.Holds(lines)) throw EBadImage();
      clone->RomLineCrcs.Reserve(lines, size_t{lines} * 8);
      for (std::uint32_t l = 0; l < lines; ++l) clone->RomLineCrcs.Add(in.Text());
      allClones.push_back(clone.get());
    }
    for (std::uint32_t i = 0; i < romCount; ++i) {
      auto& rom = newRoms.emplace_back(std::make_unique<TRom>(std::string(in.Text())));
      rom->Status = in.U8();
      rom->NoDump = in.U8() != 0;
      allRoms.push_back(rom.get());
    }
    games.ReportStatus("Loading datas...");
    ReadList(in, games, allGames);
    const std::uint32_t progressEvery = gameCount / 50 + 1;
    for (std::uint32_t i = 0; i < gameCount; ++i) {
      if (i % progressEvery == 0)
        games.ReportProgress(static_cast<int>(i), static_cast<int>(gameCount));
      ReadList(in, allGames[i]->Clones, allClones);
      ReadList(in, allGames[i]->RomsByName, allRoms);
      ReadList(in, allGames[i]->NoDumpRoms, allRoms);
    }
    for (TClone* clone : allClones) {
      ReadList(in, clone->Roms, allRoms);
      if (clone->RomLineCrcs.size() != static_cast<size_t>(clone->Roms.Count())) throw EBadImage();
    }
    for (TRom* rom : allRoms) ReadList(in, rom->Clones, allClones);
    ReadList(in, games.Clones, allClones);
    ReadList(in, games.Roms, allRoms);
    ReadList(in, games.NoDumpRoms, allRoms);
    in.Expect(std::string_view(kEnd, 4));
    if (!in.AtEnd() || in.Checksum() != image.StoredChecksum()) throw EBadImage();
    // Every clone and rom must be owned exactly once, by its index or as
    // displaced; an image that does not say so is no image of a database.
    if (!in.AtEnd() || games.Clones.Count() != static_cast<int>(cloneCount - displacedCount) ||
        games.Roms.Count() != static_cast<int>(romCount))
      throw EBadImage();
    for (std::uint32_t i = 0; i < cloneCount - displacedCount; ++i)
      if (games.Clones.Objects(static_cast<int>(i)) != allClones[i]) throw EBadImage();
    for (std::uint32_t i = 0; i < romCount; ++i)
      if (games.Roms.Objects(static_cast<int>(i)) != allRoms[i]) throw EBadImage();
  } catch (const std::exception&) {
    // Nothing of the image stays: the lists forget their pairs, and the
    // objects made here are freed.
    for (const auto& game : newGames) {
      game->Clones.TStringList<TClone>::Clear();
      game->RomsByName.TStringList<TRom>::Clear();
      game->NoDumpRoms.TStringList<TRom>::Clear();
    }
    for (const auto& clone : newClones) clone->Roms.TStringList<TRom>::Clear();
    for (const auto& rom : newRoms) rom->Clones.TStringList<TClone>::Clear();
    games.TStringList<TGame>::Clear();
    games.Clones.TStringList<TClone>::Clear();
    games.Roms.TStringList<TRom>::Clear();
    games.NoDumpRoms.Clear();
    return false;
  }
  // The database owns them now: games through its list, clones and roms
  // through their indexes, displaced clones beside them.
  for (auto& game : newGames) game.release();
  for (size_t i = 0; i < newClones.size(); ++i) {
    if (i < indexedClones)
      newClones[i].release();
    else
      games.displacedClones_.push_back(std::move(newClones[i]));
  }
  for (auto& rom : newRoms) rom.release();
  return true;
}

}  // namespace zk
