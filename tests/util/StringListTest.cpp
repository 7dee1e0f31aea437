/*
 * Tests the string lists: ASCII-only case folding in CompareText, unsorted lists with a
 * first-match lookup that must follow every change, sorted lists that ignore or accept duplicates,
 * the errors thrown, the rule that objects are never freed, and range-for. A seeded random model
 * test then checks every operation against Reference, a plain vector with the same rules, across
 * five list kinds.
 */
#include "util/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "util/Errors.h"
#include "util/TextCompare.h"

namespace zk {
namespace {

// Objects are plain ints; the tests compare pointers.
using IntList = TStringList<int>;

// Copies the keys by index through Strings, so it works for any TStringListBase.
std::vector<std::string> Keys(const TStringListBase& list) {
  std::vector<std::string> keys;
  for (int i = 0; i < list.Count(); ++i) keys.push_back(list.Strings(i));
  return keys;
}

TEST(CompareText, FoldsAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"PacMan", "pacman", 0},
      {"a", "B", -1},
      {"b", "A", 1},
      {"a_b", "aab", -1},  // '_' (0x5F) orders before the folded 'a'
      {"A_B", "aab", -1},
      {"abc", "abcd", -1},
      {"", "", 0},
      {"\xc3\x89", "\xc3\xa9", -1},    // UTF-8 letters are not folded
      {"abcdefgh1", "ABCDEFGH2", -1},  // the difference after a full word
      {"abcdefghZ", "ABCDEFGHz", 0},
  };
  for (const Case& c : cases) {
    const int r = CompareText(c.a, c.b);
    // CompareText only promises a sign, so (r > 0) - (r < 0) reduces r to -1, 0 or 1. Each case is
    // also checked with its arguments swapped, to test that the order is antisymmetric.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    const int back = CompareText(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(StringList, UnsortedKeepsOrderAndFindsFirstMatchIgnoringCase) {
  TStrings list;
  list.Add("beta");
  list.Add("Alpha");
  list.Add("alpha");
  list.Insert(0, "zeta");
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"zeta", "beta", "Alpha", "alpha"}));
  // After the Insert at 0, "Alpha" is at 2 and "alpha" is at 3; the case-folded match returns the
  // first of them.
  EXPECT_EQ(list.IndexOf("ALPHA"), 2);
  EXPECT_EQ(list.IndexOf("gamma"), -1);
  list.Delete(2);
  EXPECT_EQ(list.IndexOf("alpha"), 2);
  list.SetString(0, "omega");
  EXPECT_EQ(list.IndexOf("zeta"), -1);
  EXPECT_EQ(list.IndexOf("Omega"), 0);
}

TEST(StringList, UnsortedLookupStaysRightOnLongListsThatChange) {
  // Long enough for the lookup index; every kind of change must keep it right.
  TStrings list;
  // Keys k0..k49 appear twice: the first copy of kN is at N and the second at N + 50.
  for (int i = 0; i < 100; ++i) list.Add("k" + std::to_string(i % 50));
  EXPECT_EQ(list.IndexOf("K7"), 7);
  list.Add("new");
  EXPECT_EQ(list.IndexOf("new"), 100);
  EXPECT_EQ(list.IndexOf("k7"), 7);  // a duplicate appended keeps the first
  list.Delete(7);
  // Deleting index 7 removes the first k7, and its second copy moves from 57 down to 56.
  EXPECT_EQ(list.IndexOf("k7"), 56);
  list.Insert(0, "k7");
  EXPECT_EQ(list.IndexOf("k7"), 0);
  list.SetString(0, "other");
  // After Insert(0, "k7"), the second k7 moves back to 57. Renaming index 0 leaves that copy as
  // the first.
  EXPECT_EQ(list.IndexOf("k7"), 57);
  list.Clear();
  EXPECT_EQ(list.IndexOf("k7"), -1);
}

TEST(StringList, RenamesOnALongListKeepTheLookupRight) {
  // Renames while the lookup index exists: it follows them.
  TStrings list;
  for (int i = 0; i < 100; ++i) list.Add("k" + std::to_string(i % 50));
  ASSERT_EQ(list.IndexOf("k7"), 7);
  list.SetString(7, "fresh");  // k7 is first at 57 now
  EXPECT_EQ(list.IndexOf("k7"), 57);
  EXPECT_EQ(list.IndexOf("FRESH"), 7);
  list.SetString(57, "k8");  // k7 is gone; k8 stays first at 8
  EXPECT_EQ(list.IndexOf("k7"), -1);
  EXPECT_EQ(list.IndexOf("k8"), 8);
  list.SetString(3, "k9");  // k9 is first at 3 now, k3 at 53
  EXPECT_EQ(list.IndexOf("k9"), 3);
  EXPECT_EQ(list.IndexOf("k3"), 53);
  // A rename to the same key in another case keeps 3 as the first position.
  list.SetString(3, "K9");  // the same key in another case
  EXPECT_EQ(list.IndexOf("k9"), 3);
  list.Add("k7");
  EXPECT_EQ(list.IndexOf("k7"), 100);
}

TEST(StringList, SortedIgnoringDuplicatesReplacesTheObjectOnAddObject) {
  int a = 1;
  int b = 2;
  IntList list(TListOrder::Sorted, TDuplicates::Ignore);
  EXPECT_EQ(list.AddObject("Mid", &a), 0);
  list.Add("zed");
  list.Add("alpha");
  // After "zed" and "alpha" are added, "Mid" sits at 1. "MID" matches it ignoring case, so the
  // count stays 3 and only the object changes.
  EXPECT_EQ(list.AddObject("MID", &b), 1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(1), "Mid");  // the stored key keeps its spelling
  EXPECT_EQ(list.Objects(1), &b);
  EXPECT_EQ(list.Add("mid"), 1);  // a plain Add leaves the object alone
  EXPECT_EQ(list.Objects(1), &b);
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"alpha", "Mid", "zed"}));
}

TEST(StringList, SortedAcceptingDuplicatesPutsTheNewPairInFront) {
  int first = 1;
  int second = 2;
  int third = 3;
  IntList list(TListOrder::Sorted, TDuplicates::Accept);
  list.AddObject("b", &first);
  list.AddObject("a", nullptr);
  list.AddObject("B", &second);
  list.AddObject("c", nullptr);
  // An equal key goes in front of its equals: the order is a, b(third), B(second), b(first), c, so
  // the new pair is at index 1.
  EXPECT_EQ(list.AddObject("b", &third), 1);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Objects(1), &third);
  EXPECT_EQ(list.Objects(2), &second);
  EXPECT_EQ(list.Objects(3), &first);
  EXPECT_EQ(list.IndexOf("B"), 1);
  int index = -1;
  EXPECT_FALSE(list.Find("bb", index));
  // Find fails here and reports the insertion point. "bb" sorts after every "b" and before "c",
  // which gives 4.
  EXPECT_EQ(index, 4);  // where "bb" would go
  EXPECT_EQ(list.IndexOfObject(&first), 3);
  EXPECT_EQ(list.IndexOfObject("b", &first), 3);
}

TEST(StringList, RefusesWhatItsKindDoesNotAllow) {
  TStrings sorted(TListOrder::Sorted, TDuplicates::Ignore);
  sorted.Add("a");
  // A sorted list refuses Insert and SetString, which take a position or a new key that could
  // break its order. An unsorted list refuses Find.
  EXPECT_THROW(sorted.Insert(0, "b"), EListOperationError);
  EXPECT_THROW(sorted.SetString(0, "b"), EListOperationError);
  TStrings unsorted;
  int index = 0;
  EXPECT_THROW(unsorted.Find("a", index), EListOperationError);
  unsorted.Add("a");
  EXPECT_THROW(unsorted.Strings(1), EListIndexError);
  EXPECT_THROW(unsorted.Delete(-1), EListIndexError);
  // Insert accepts any index up to Count, so in a one-item list 2 is the first index it refuses.
  EXPECT_THROW(unsorted.Insert(2, "x"), EListIndexError);
  try {
    unsorted.Strings(5);
    FAIL() << "no error";
  } catch (const EListIndexError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
}

TEST(StringList, DeletingAndDestroyingNeverFreeObjects) {
  // The objects outlive the list; ASan reports a use after free otherwise.
  std::vector<std::unique_ptr<int>> owned;
  {
    IntList list(TListOrder::Sorted, TDuplicates::Accept);
    for (int i = 0; i < 200; ++i) {
      owned.push_back(std::make_unique<int>(i));
      // i % 7 gives only seven keys, so there are long runs of equal keys. The objects are owned
      // by the vector outside the list.
      list.AddObject("k" + std::to_string(i % 7), owned.back().get());
    }
    list.Delete(3);
    list.Clear();
    list.AddObject("again", owned[0].get());
  }
  // Reading every int after the list is destroyed would touch freed memory if the list had freed
  // any of them.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(*owned[static_cast<size_t>(i)], i);
}

TEST(StringList, RangeForVisitsPairsInOrder) {
  int x = 0;
  IntList list(TListOrder::Sorted, TDuplicates::Ignore);
  // The pairs are added in descending order, so every sorted insert goes in front.
  for (int i = 199; i >= 0; --i) list.AddObject("n" + std::to_string(1000 + i), &x);
  int seen = 0;
  std::string previous;
  for (auto item : list) {
    // previous starts empty, which is less than any key. std::string's case-sensitive < is enough
    // here because the keys differ only in digits.
    EXPECT_LT(previous, item.Key);
    EXPECT_EQ(item.Object, &x);
    previous = item.Key;
    ++seen;
  }
  EXPECT_EQ(seen, 200);
}

// Every operation checked against a plain vector with the same rules, over
// enough pairs to build trees several levels deep, with many equal keys,
// deletes that empty whole leaves, and walks by index that change the list.
struct Reference {
  TListOrder order;
  TDuplicates duplicates;
  std::vector<std::pair<std::string, int*>> pairs;

  // Gives the first index whose key is not less than key. Among equal keys that is the first one,
  // which makes Accept insert in front and IndexOf return the first match.
  int LowerBound(const std::string& key) const {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key, [](const auto& p, const auto& k) {
      return CompareText(p.first, k) < 0;
    });
    return static_cast<int>(it - pairs.begin());
  }
  int IndexOf(const std::string& key) const {
    if (order == TListOrder::Sorted) {
      const int i = LowerBound(key);
      return i < static_cast<int>(pairs.size()) && SameText(pairs[i].first, key) ? i : -1;
    }
    for (size_t i = 0; i < pairs.size(); ++i)
      if (SameText(pairs[i].first, key)) return static_cast<int>(i);
    return -1;
  }
  // An unsorted list always appends, duplicates included. A sorted list that ignores duplicates
  // replaces the object of the existing pair at i but keeps its spelling. Otherwise the new pair
  // is inserted at i.
  int AddObject(const std::string& key, int* object) {
    if (order == TListOrder::Unsorted) {
      pairs.emplace_back(key, object);
      return static_cast<int>(pairs.size()) - 1;
    }
    const int i = LowerBound(key);
    // In a sorted list IndexOf uses the same LowerBound, so when it finds the key, that pair is
    // the one at i.
    if (duplicates == TDuplicates::Ignore && IndexOf(key) >= 0) {
      pairs[static_cast<size_t>(i)].second = object;
      return i;
    }
    pairs.insert(pairs.begin() + i, {key, object});
    return i;
  }
};

// Compares the two lists position by position. For each key it also checks that Lookup returns the
// object of the first pair with that key, which may sit before i.
void CheckSame(const IntList& list, const Reference& ref) {
  ASSERT_EQ(list.Count(), static_cast<int>(ref.pairs.size()));
  for (int i = 0; i < list.Count(); ++i) {
    ASSERT_EQ(list.Strings(i), ref.pairs[static_cast<size_t>(i)].first) << "at " << i;
    ASSERT_EQ(list.Objects(i), ref.pairs[static_cast<size_t>(i)].second) << "at " << i;
    // Every key finds the object of its first pair.
    int* found = nullptr;
    ASSERT_TRUE(list.Lookup(list.Strings(i), found));
    ASSERT_EQ(found, list.Objects(list.IndexOf(list.Strings(i)))) << "at " << i;
  }
}

using ListKind = std::tuple<TListOrder, TDuplicates, TKeyIndex>;
class StringListModel : public testing::TestWithParam<ListKind> {};

TEST_P(StringListModel, BehavesLikeAPlainSequence) {
  const auto [order, duplicates, keyIndex] = GetParam();
  IntList list(order, duplicates, keyIndex);
  Reference ref{order, duplicates, {}};
  // The addresses of these 5000 ints serve as distinct objects. The vector is never resized, so
  // the pointers stay valid.
  std::vector<int> objects(5000);
  // A fixed seed makes the run repeatable, so a reported step number always names the same
  // operation.
  std::mt19937 rnd(42);
  auto randomKey = [&] {
    // Few distinct keys: long runs of equals; mixed case.
    std::string key = "key" + std::to_string(rnd() % 3000);
    // About a third of the keys start with 'K', so the same key often arrives in another case.
    if (rnd() % 3 == 0) key[0] = 'K';
    return key;
  };
  for (int step = 0; step < 12000; ++step) {
    const unsigned op = rnd() % 10;
    const std::string key = randomKey();
    int* object = &objects[rnd() % objects.size()];
    // Adds make up 60% of the steps, and every step is an add while the list has fewer than 10
    // pairs. That keeps the list non-empty for the index picks below.
    if (op < 6 || ref.pairs.size() < 10) {
      ASSERT_EQ(list.AddObject(key, object), ref.AddObject(key, object)) << "step " << step;
    } else if (op < 7) {
      const int i = static_cast<int>(rnd() % ref.pairs.size());
      list.Delete(i);
      ref.pairs.erase(ref.pairs.begin() + i);
    } else if (op < 8 && order == TListOrder::Unsorted && rnd() % 2 == 0) {
      // A renamed key (the first-position hash follows it).
      const int i = static_cast<int>(rnd() % ref.pairs.size());
      list.SetString(i, key);
      ref.pairs[static_cast<size_t>(i)].first = key;
    } else if (op < 8) {
      const int i = static_cast<int>(rnd() % ref.pairs.size());
      list.SetObject(i, object);
      ref.pairs[static_cast<size_t>(i)].second = object;
    } else if (op < 9 && order == TListOrder::Unsorted) {
      // The index may equal the size, which appends.
      const int i = static_cast<int>(rnd() % (ref.pairs.size() + 1));
      list.InsertObject(i, key, object);
      ref.pairs.insert(ref.pairs.begin() + i, {key, object});
    } else if (op < 9 && order == TListOrder::Sorted) {
      // Adding without asking for the position.
      list.PutObject(key, object);
      ref.AddObject(key, object);
    } else {
      // Only op 9 reaches this branch: it checks IndexOf and Lookup against the reference.
      const int expected = ref.IndexOf(key);
      ASSERT_EQ(list.IndexOf(key), expected) << "step " << step << " " << key;
      int* found = nullptr;
      ASSERT_EQ(list.Lookup(key, found), expected >= 0) << "step " << step << " " << key;
      if (expected >= 0) {
        ASSERT_EQ(found, ref.pairs[static_cast<size_t>(expected)].second);
      }
    }
    if (step % 1000 == 500) {
      // Many pairs at once: the same result as adding them one by one.
      std::vector<std::pair<std::string, int*>> batch;
      for (int b = 0; b < 150; ++b)
        batch.emplace_back(randomKey(), &objects[rnd() % objects.size()]);
      // The reference adds the 150 pairs one at a time in batch order, and AddObjects must give
      // the same list.
      for (const auto& [k, o] : batch) ref.AddObject(k, o);
      list.AddObjects(batch);
    }
    // The lists are compared at every step ending in 000, and at every step ending in 500 just
    // after the batch.
    if (step % 1000 == 0 || step % 1000 == 500) CheckSame(list, ref);
  }
  CheckSame(list, ref);

  // A walk by index that deletes and adds as it goes, as the audit does.
  for (int i = 0; i < list.Count(); ++i) {
    ASSERT_EQ(list.Strings(i), ref.pairs[static_cast<size_t>(i)].first);
    // Every third index is deleted, and a random key is added at other multiples of 5. Count is
    // read again on each pass, and a sorted add may shift later pairs, so the reference must
    // change the same way.
    if (i % 3 == 0) {
      list.Delete(i);
      ref.pairs.erase(ref.pairs.begin() + i);
    } else if (i % 5 == 0) {
      const std::string key = randomKey();
      ASSERT_EQ(list.AddObject(key, nullptr), ref.AddObject(key, nullptr));
    }
  }
  CheckSame(list, ref);

  // Emptied by deletes alone, then filled again.
  while (list.Count() > 0) {
    // The cast to unsigned keeps the modulo in unsigned arithmetic with rnd's result.
    const int i = static_cast<int>(rnd() % static_cast<unsigned>(list.Count()));
    list.Delete(i);
    ref.pairs.erase(ref.pairs.begin() + i);
  }
  // Refilling after the list has been emptied checks that its structures start again from nothing.
  for (int i = 0; i < 300; ++i) {
    const std::string key = randomKey();
    ASSERT_EQ(list.AddObject(key, nullptr), ref.AddObject(key, nullptr));
  }
  CheckSame(list, ref);
}

std::string KindName(const testing::TestParamInfo<ListKind>& kind) {
  // Unsorted is only instantiated with Accept and no key index, so its name needs no suffix.
  if (std::get<0>(kind.param) == TListOrder::Unsorted) return "Unsorted";
  return std::string(std::get<1>(kind.param) == TDuplicates::Ignore ? "SortedIgnore"
                                                                    : "SortedAccept") +
         (std::get<2>(kind.param) == TKeyIndex::Hashed ? "Hashed" : "");
}

// Five kinds: an unsorted list, and sorted lists with each duplicates rule, each with and without
// the hashed key index.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, StringListModel,
    testing::Values(ListKind{TListOrder::Unsorted, TDuplicates::Accept, TKeyIndex::None},
                    ListKind{TListOrder::Sorted, TDuplicates::Ignore, TKeyIndex::None},
                    ListKind{TListOrder::Sorted, TDuplicates::Accept, TKeyIndex::None},
                    ListKind{TListOrder::Sorted, TDuplicates::Ignore, TKeyIndex::Hashed},
                    ListKind{TListOrder::Sorted, TDuplicates::Accept, TKeyIndex::Hashed}),
    KindName);

}  // namespace
}  // namespace zk
