// Tests of interned strings and tables: hashing, interning, array and hash parts, rehash,
// traversal and the raw-set errors.
#include <cstdio>
#include <string>
#include <vector>

#include "kstate.h"
#include "kstring.h"
#include "ktable.h"
#include "runtime_support.h"

namespace runtime_test {
namespace {

using Tables = Runtime;

kuv_TableObj *newtable(kuv_State *L) {
  kuv_pushemptytable(L);
  return kuv_tabval(L->top - 1);
}

TEST_F(Tables, InterningGivesOneObjectPerByteSequence) {
  kuv_StringObj *a = kuvstr_intern(L, "a", 1);
  EXPECT_EQ(kuvstr_intern(L, "a", 1), a);
  EXPECT_NE(kuvstr_intern(L, "a\0", 2), a);
  EXPECT_EQ(kuvstr_hash("", 0), 0u);
  EXPECT_EQ(kuvstr_intern(L, "", 0), kuvstr_intern(L, "", 0));
}

TEST_F(Tables, LongStringsHashSampledBytes) {
  // 40 bytes: every second byte counted from the end is sampled.
  std::string s1(40, 'x'), s2(40, 'x');
  for (size_t i = 0; i < 40; i += 2) s2[39 - 1 - i] = 'y';
  EXPECT_EQ(kuvstr_hash(s1.data(), 40), kuvstr_hash(s2.data(), 40));
  EXPECT_NE(kuvstr_intern(L, s1.data(), 40), kuvstr_intern(L, s2.data(), 40));
}

TEST(StringHash, ShortFormAgreesWithTheLoop) {
  // Every length the short form takes, with bytes of both signs.
  const std::string text("\x01zA\x80\xff\x7f" "0 ~\x9cqQ\xe9\x10\x00" "k", 16);
  for (size_t len = 0; len <= 16; len++) {
    for (char fill : {'a', '\xff', '\0'}) {
      std::string s = text.substr(0, len);
      EXPECT_EQ(kuvstr_hashshort(s.data(), len), kuvstr_hash(s.data(), len)) << len;
      std::string same(len, fill);
      EXPECT_EQ(kuvstr_hashshort(same.data(), len), kuvstr_hash(same.data(), len)) << len;
    }
  }
}

TEST_F(Tables, CollectionKeepsOneChainIntact) {
  // Strings that share one hash share one chain; a collection takes every third out of it,
  // from its front, middle and end, and lookups must still find each survivor exactly once.
  auto variant = [](int i) {
    std::string s(40, 'x');
    s[0] = static_cast<char>('A' + i % 26);  // even positions are not sampled by the hash
    s[2] = static_cast<char>('A' + i / 26);
    return s;
  };
  constexpr int N = 60;
  kuv_pushemptytable(L);
  for (int i = 0; i < N; i++) {
    std::string s = variant(i);
    kuv_setobjt(L->top++, kuvstr_intern(L, s.data(), s.size()));  // pushed strings start loose
    if (i % 3 == 0) kuv_pop(L, 1);
    else kuv_rawstoreint(L, 1, i);
  }
  kuv_setgclimit(L, 0);
  kuv_StringTable &tb = L->shared->strings;
  size_t count = tb.count;
  for (int i = 0; i < N; i++) {
    std::string s = variant(i);
    kuv_StringObj *ts = kuvstr_intern(L, s.data(), s.size());
    if (i % 3 != 0) {
      kuv_rawfetchint(L, 1, i);
      EXPECT_EQ(kuv_strval(L->top - 1), ts) << i;
      kuv_pop(L, 1);
    }
  }
  EXPECT_EQ(tb.count, count + N / 3) << "only the collected strings are made again";
}

TEST_F(Tables, StringTableDoublesWhenFull) {
  kuv_State *L2 = kuv_openstate();
  kuv_StringTable &tb = L2->shared->strings;
  size_t before = tb.nbuckets;
  for (size_t i = 0; tb.count <= before; i++) {
    std::string s = numbered("fresh", i);
    kuvstr_intern(L2, s.data(), s.size());
  }
  EXPECT_EQ(tb.nbuckets, 2 * before);
  kuv_closestate(L2);
}

TEST_F(Tables, ArrayPartGrowsByPowersOfTwo) {
  kuv_TableObj *t = newtable(L);
  int expected[] = {1, 2, 4, 4, 8};
  for (int i = 1; i <= 5; i++) {
    kuv_setnum(kuvtab_setint(L, t, i), i);
    EXPECT_EQ(t->arraysize, expected[i - 1]) << "after t[" << i << "]";
  }
  EXPECT_EQ(kuvtab_getint(t, 5)->v.num, 5);
}

// Growth by appending: a key one past a full array whose table has no hash entries doubles
// the array; any other shape takes the rehash. Either way the sizes are the rehash rule's.
TEST_F(Tables, AppendingGrowsAsTheRehashRuleSays) {
  struct Case {
    const char *what;
    std::vector<int> keys;  // stored in order; a negative key stores nil at -key
    bool viainsert;         // the machine's store of a new key instead of set-by-integer
    int arraysize, loghash;
  };
  const Case cases[] = {
      {"in order", {1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 16, 0},
      {"in order, machine store", {1, 2, 3, 4, 5}, true, 8, 0},
      {"one ahead", {1, 2, 4, 3}, false, 4, 0},
      {"hole before the end", {1, 2, -2, 3}, false, 4, 0},
      {"hole, machine store", {1, 2, 3, 4, -1, 5}, true, 8, 0},
      {"sparse", {1, 2, 8}, false, 2, 1},
  };
  for (const Case &c : cases) {
    kuv_TableObj *t = newtable(L);
    for (int key : c.keys) {
      if (key < 0) {
        kuv_setnil(kuvtab_setint(L, t, -key));
      } else if (c.viainsert) {  // as the machine stores: an absent key is inserted
        kuv_TaggedValue k;
        kuv_setnum(&k, key);
        const kuv_TaggedValue *p = kuvtab_get(t, &k);
        kuv_TaggedValue *v = p != &kuv_nilobject ? const_cast<kuv_TaggedValue *>(p)
                                                 : kuvtab_insert(L, t, &k);
        kuv_setnum(v, key * 10);
      } else {
        kuv_setnum(kuvtab_setint(L, t, key), key * 10);
      }
    }
    EXPECT_EQ(t->arraysize, c.arraysize) << c.what;
    EXPECT_EQ(t->loghash, c.loghash) << c.what;
    for (int key : c.keys) {
      bool removed = false;
      for (int other : c.keys) removed = removed || other == -key;
      if (key > 0 && !removed) {
        EXPECT_EQ(kuvtab_getint(t, key)->v.num, key * 10) << c.what;
      }
    }
    kuv_pop(L, 1);
  }
}

// Tables of names only (records, objects) grow their hash part as the rehash rule counts:
// removed keys are not counted, and a number key among them brings the whole rule back.
TEST_F(Tables, RecordsGrowAsTheRehashRuleSays) {
  struct Case {
    const char *what;
    std::vector<std::string> keys;  // stored in order; "-k" stores nil at k, "#n" the number n
    int arraysize, loghash;
    std::vector<std::string> order;  // what a traversal gives
  };
  const Case cases[] = {
      {"three names", {"a", "b", "c"}, 0, 2, {"a", "c", "b"}},
      {"five names", {"a", "b", "c", "d", "e"}, 0, 3, {"a", "c", "b", "e", "d"}},
      {"a removed name", {"a", "b", "-a", "c"}, 0, 2, {"c", "b"}},
      {"names beside a number", {"a", "b", "#1"}, 0, 2, {"a", "1", "b"}},
      {"names beside a fraction", {"a", "b", "#2.5"}, 0, 2, {"a", "2.5", "b"}},
  };
  for (const Case &c : cases) {
    kuv_TableObj *t = newtable(L);
    for (const std::string &key : c.keys) {
      kuv_TaggedValue k;
      if (key[0] == '#') kuv_setnum(&k, std::stod(key.substr(1)));
      else kuv_setobjt(&k, kuvstr_internz(L, key.c_str() + (key[0] == '-')));
      kuv_TaggedValue *v = kuvtab_set(L, t, &k);
      if (key[0] == '-') kuv_setnil(v);
      else kuv_setnum(v, 1);
    }
    EXPECT_EQ(t->arraysize, c.arraysize) << c.what;
    EXPECT_EQ(t->loghash, c.loghash) << c.what;
    kuv_TaggedValue kv[2];
    kuv_setnil(&kv[0]);
    std::vector<std::string> order;
    while (kuvtab_next(L, t, kv)) {
      if (kuv_isnumber(&kv[0])) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", kv[0].v.num);
        order.push_back(buf);
      } else {
        order.push_back(kuv_svalue(&kv[0]));
      }
    }
    EXPECT_EQ(order, c.order) << c.what;
    kuv_pop(L, 1);
  }
}

// Beside a hash entry, each new integer key fills the hash part and the rehash moves it.
TEST_F(Tables, AppendingBesideAHashEntryTakesTheRehash) {
  kuv_TableObj *t = newtable(L);
  kuv_setnum(kuvtab_setstr(L, t, kuvstr_internz(L, "x")), 1);
  EXPECT_EQ(t->loghash, 1);
  kuv_setnum(kuvtab_setint(L, t, 1), 10);
  EXPECT_EQ(t->arraysize, 1);
  EXPECT_EQ(t->loghash, 1);
  kuv_setnum(kuvtab_setint(L, t, 2), 20);
  EXPECT_EQ(t->arraysize, 2);
  EXPECT_EQ(t->loghash, 1);
  // Traversal: the array part by index, then the hash part.
  kuv_TaggedValue kv[2];
  kuv_setnil(&kv[0]);
  std::vector<std::string> order;
  while (kuvtab_next(L, t, kv)) {
    order.push_back(kuv_isnumber(&kv[0]) ? std::to_string(static_cast<int>(kv[0].v.num))
                                         : std::string(kuv_svalue(&kv[0])));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "x"}));
}

// The first key of an empty table that is not a number gets a hash part of two nodes; beside
// an array part the rehash decides (here it drops the sparse array).
TEST_F(Tables, FirstKeysOfATableGetTheRehashSizes) {
  kuv_TableObj *t = newtable(L);
  kuv_TaggedValue k;
  kuv_setbool(&k, 1);
  kuv_setnum(kuvtab_set(L, t, &k), 7);
  EXPECT_EQ(t->arraysize, 0);
  EXPECT_EQ(t->loghash, 1);
  EXPECT_EQ(kuvtab_get(t, &k)->v.num, 7);
  kuv_pop(L, 1);
  t = newtable(L);
  kuv_setnum(kuvtab_setint(L, t, 1), 1);
  kuv_setnum(kuvtab_setint(L, t, 2), 2);
  kuv_setnum(kuvtab_setint(L, t, 3), 3);
  kuv_setnil(kuvtab_setint(L, t, 2));
  kuv_setnil(kuvtab_setint(L, t, 3));
  kuv_setnum(kuvtab_setstr(L, t, kuvstr_internz(L, "x")), 9);
  EXPECT_EQ(t->arraysize, 1);
  EXPECT_EQ(t->loghash, 1);
  EXPECT_EQ(kuvtab_getstr(t, kuvstr_internz(L, "x"))->v.num, 9);
  EXPECT_EQ(kuvtab_getint(t, 1)->v.num, 1);
}

TEST_F(Tables, NonArrayKeysLiveInTheHashPart) {
  kuv_TableObj *t = newtable(L);
  kuv_TaggedValue k;
  for (double key : {1.5, -1.0, 16777217.0, 0.0}) {
    kuv_setnum(&k, key);
    kuv_setnum(kuvtab_set(L, t, &k), key);
  }
  EXPECT_EQ(t->arraysize, 0);
  for (double key : {1.5, -1.0, 16777217.0, 0.0}) {
    kuv_setnum(&k, key);
    EXPECT_EQ(kuvtab_get(t, &k)->v.num, key);
  }
  kuv_setnum(&k, -0.0);
  EXPECT_EQ(kuvtab_get(t, &k)->v.num, 0.0) << "-0 and 0 are one key";
}

TEST_F(Tables, ManyKeysOfMixedKindsSurviveRehashes) {
  kuv_TableObj *t = newtable(L);
  kuv_TaggedValue k;
  for (int i = 0; i < 2000; i++) {
    std::string s = numbered("k", i);
    kuv_setobjt(&k, kuvstr_intern(L, s.data(), s.size()));
    kuv_setnum(kuvtab_set(L, t, &k), i);
    kuv_setnum(kuvtab_setint(L, t, i + 1), -i);
    kuv_setnum(&k, i + 0.5);
    kuv_setnum(kuvtab_set(L, t, &k), i);
  }
  for (int i = 0; i < 2000; i++) {
    std::string s = numbered("k", i);
    ASSERT_EQ(kuvtab_getstr(t, kuvstr_intern(L, s.data(), s.size()))->v.num, i);
    ASSERT_EQ(kuvtab_getint(t, i + 1)->v.num, -i);
    kuv_setnum(&k, i + 0.5);
    ASSERT_EQ(kuvtab_get(t, &k)->v.num, i);
  }
  EXPECT_EQ(t->arraysize, 2048);
}

TEST_F(Tables, RawSetErrors) {
  EXPECT_EQ(error("local t = {} t[nil] = 1"), "test:1: table index is nil");
  EXPECT_EQ(error("local t = {} t[0/0] = 1"), "test:1: table index is NaN");
  EXPECT_EQ(eval("local t = {} return t[nil]"), "(nil)");
}

// Collects every key of the table at index 1 by traversal.
std::string keysof(kuv_State *L) {
  std::string keys;
  kuv_pushnil(L);
  while (kuv_nextpair(L, 1)) {
    kuv_pop(L, 1);
    keys += kuv_typeat(L, -1) == KUV_TYPE_STRING ? kuv_tostring(L, -1) : "#";
  }
  return keys;
}

TEST_F(Tables, NextSkipsRemovedEntriesAndContinuesFromThem) {
  ASSERT_EQ(run("return {1, 2, a = 1, b = 2, c = 3}", 1), 0);
  kuv_pushcstring(L, "b");
  kuv_pushnil(L);
  kuv_rawstore(L, 1);
  EXPECT_EQ(keysof(L).size(), 4u);
  // Removing the key being visited during the traversal.
  kuv_pushnil(L);
  int n = 0;
  while (kuv_nextpair(L, 1)) {
    kuv_pop(L, 1);
    kuv_pushcopy(L, -1);
    kuv_pushnil(L);
    kuv_rawstore(L, 1);
    n++;
  }
  EXPECT_EQ(n, 4);
  EXPECT_EQ(keysof(L), "");
}

TEST_F(Tables, NextWithUnknownKeyRaises) {
  auto body = [](kuv_State *L) -> int {
    kuv_pushemptytable(L);
    kuv_pushcstring(L, "never");
    kuv_nextpair(L, -2);
    return 0;
  };
  ASSERT_EQ(kuv_callnativeprotected(L, body, nullptr), KUV_STATUS_RUNTIME);
  EXPECT_EQ(popmessage(L), "invalid key for `next'");
}

TEST_F(Tables, IndexAddedToMetatableIsFound) {
  openhelpers(L);
  EXPECT_EQ(eval("local mt = {} local t = setmetatable({}, mt) local x = t.k "
                 "mt.__index = function() return 'found' end return t.k"),
            "found");
}

}  // namespace
}  // namespace runtime_test
