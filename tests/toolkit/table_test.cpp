// The toolkit hash table: growth, ownership of values, removal and iteration.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zoptable.h"

namespace {

// Checks the hash table on string keys and on pointer keys, with values that it copies or merely
// refers to. pointerKey makes keys out of plain numbers; they are not dereferenced, and their
// remainder by the bucket count tells where they land, which lets the tests force collisions and
// predict the order of iteration. The last argument of zopTableSet chooses between a copy, 1, and
// the caller's pointer, 0. Values passed with 0 have to outlive their use in the table, which is
// why several tests keep them in static arrays.
void* pointerKey(uintptr_t n) { return reinterpret_cast<void*>(n); }

TEST(Table, NewTableHas101BucketsAndGrowsBeforeThe52ndKey) {
  Ztable* t = zopTableNew(ZTABLE_STRING_KEYS);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->bucketCount, 101u);
  std::vector<std::string> keys;
  for (int i = 0; i < 52; i++) keys.push_back("key" + std::to_string(i));
  // 51 entries are just over half of 101 buckets, and the next insertion is the one that enlarges
  // the table.
  for (int i = 0; i < 51; i++) zopTableSet(t, keys[i].c_str(), "v", 1);
  EXPECT_EQ(t->bucketCount, 101u);
  zopTableSet(t, keys[51].c_str(), "v", 1);
  EXPECT_EQ(t->bucketCount, 401u);
  EXPECT_EQ(t->entryCount, 52u);
  // Growth changes the bucket of many keys, so the old ones are looked up again as well.
  for (const std::string& k : keys) EXPECT_STREQ(static_cast<char*>(zopTableGet(t, k.c_str())), "v");
  zopTableDestroy(t);
}

TEST(Table, LargestSizeNeverGrows) {
  Ztable* t = zopTableCreate(ZTABLE_POINTER_KEYS, 12);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->bucketCount, 64007u);
  static char value[] = "v";
  // Counts from 1 because key 0 would be a null pointer, which the table ignores. 40000 entries
  // are more than half of 64007, so only the lack of a larger size keeps the bucket count.
  for (uintptr_t i = 1; i <= 40000; i++) zopTableSet(t, pointerKey(i), value, 0);
  EXPECT_EQ(t->bucketCount, 64007u);
  EXPECT_EQ(t->entryCount, 40000u);
  EXPECT_EQ(zopTableGet(t, pointerKey(39999)), value);
  zopTableDestroy(t);
}

TEST(Table, StringHash) {
  // Each step multiplies by 31 and adds the character: 65 * 31 + 66 = 2081. "Aa" and "BB" both
  // come to 2112.
  EXPECT_EQ(zopTableHashString("AB"), 2081u);
  EXPECT_EQ(zopTableHashString("Aa"), zopTableHashString("BB"));
  // Bytes above 127 count as negative.
  EXPECT_EQ(zopTableHashString("\xff"), static_cast<uint32_t>(-1));
}

TEST(Table, KeysWithOneHashStayDistinct) {
  Ztable* t = zopTableNew(ZTABLE_STRING_KEYS);
  // Both keys hash to 2112 and share a bucket, so lookup and removal have to compare the text of
  // the keys too.
  zopTableSet(t, "Aa", "first", 1);
  zopTableSet(t, "BB", "second", 1);
  EXPECT_STREQ(static_cast<char*>(zopTableGet(t, "Aa")), "first");
  EXPECT_STREQ(static_cast<char*>(zopTableGet(t, "BB")), "second");
  zopTableRemove(t, "Aa");
  EXPECT_EQ(zopTableGet(t, "Aa"), nullptr);
  EXPECT_STREQ(static_cast<char*>(zopTableGet(t, "BB")), "second");
  zopTableDestroy(t);
}

TEST(Table, OwnedValues) {
  Ztable* t = zopTableNew(ZTABLE_STRING_KEYS);
  char text[] = "hello";
  zopTableSet(t, "k", text, 1);
  char* copy = static_cast<char*>(zopTableGet(t, "k"));
  EXPECT_NE(copy, text);
  // Changing the caller's buffer shows that the stored value is a separate copy.
  text[0] = 'j';
  EXPECT_STREQ(copy, "hello");
  // The same text again keeps the existing copy.
  zopTableSet(t, "k", "hello", 1);
  EXPECT_EQ(zopTableGet(t, "k"), copy);
  // Copy flag 0 over an owned entry keeps the caller's pointer.
  // The table's own copy given back by pointer stays owned and valid.
  zopTableSet(t, "k", copy, 0);
  EXPECT_EQ(zopTableGet(t, "k"), copy);
  EXPECT_STREQ(copy, "hello");
  // The entry now refers to text itself and the table's copy is replaced, so copy is not read
  // after this line.
  zopTableSet(t, "k", text, 0);
  EXPECT_EQ(zopTableGet(t, "k"), text);
  // NULL values and keys are ignored.
  zopTableSet(t, "k", nullptr, 1);
  EXPECT_EQ(zopTableGet(t, "k"), text);
  zopTableSet(t, nullptr, text, 1);
  // All the calls above wrote to the one entry "k", and the null key added none.
  EXPECT_EQ(t->entryCount, 1u);
  EXPECT_EQ(zopTableGet(nullptr, "k"), nullptr);
  zopTableDestroy(t);
}

TEST(Table, RemovingMiddleEntryKeepsBucketOrder) {
  Ztable* t = zopTableNew(ZTABLE_POINTER_KEYS);
  // Keys 5, 106 and 207 share bucket 5 of 101.
  static char a[] = "a", b[] = "b", c[] = "c";
  zopTableSet(t, pointerKey(5), a, 0);
  zopTableSet(t, pointerKey(106), b, 0);
  zopTableSet(t, pointerKey(207), c, 0);
  // The entry for 5 has to be linked on to 207, or the rest of the bucket would be lost.
  zopTableRemove(t, pointerKey(106));
  zopTableRemove(t, pointerKey(999));  // absent
  EXPECT_EQ(zopTableFirst(t), pointerKey(5));
  EXPECT_EQ(zopTableGetCurrent(t), a);
  EXPECT_EQ(zopTableNext(t), pointerKey(207));
  EXPECT_EQ(zopTableGetCurrent(t), c);
  EXPECT_EQ(zopTableNext(t), nullptr);
  // At the end the cursor stays on the last entry.
  EXPECT_EQ(zopTableGetCurrent(t), c);
  EXPECT_EQ(t->entryCount, 2u);
  zopTableDestroy(t);
}

TEST(Table, IterationVisitsBucketsInOrder) {
  Ztable* t = zopTableNew(ZTABLE_POINTER_KEYS);
  static char v[] = "v";
  for (uintptr_t k : {70u, 3u, 104u, 50u}) zopTableSet(t, pointerKey(k), v, 0);
  std::vector<uintptr_t> seen;
  for (void* k = zopTableFirst(t); k; k = zopTableNext(t)) seen.push_back(reinterpret_cast<uintptr_t>(k));
  // 104 leaves 3 when divided by 101, so it shares bucket 3 and follows the key that was added
  // there first. Insertion order matters only within a bucket: 70 went in first and comes out
  // last.
  EXPECT_EQ(seen, (std::vector<uintptr_t>{3, 104, 50, 70}));
  zopTableDestroy(t);
}

TEST(Table, EmptyTableIteration) {
  Ztable* t = zopTableNew(ZTABLE_STRING_KEYS);
  // A null key ends an iteration, so an empty table looks like one that is already finished.
  EXPECT_EQ(zopTableFirst(t), nullptr);
  EXPECT_EQ(zopTableGetCurrent(t), nullptr);
  EXPECT_EQ(zopTableNext(t), nullptr);
  EXPECT_EQ(zopTableFirst(nullptr), nullptr);
  zopTableDestroy(t);
  zopTableDestroy(nullptr);
}

}  // namespace
