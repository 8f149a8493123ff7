// The toolkit with every counted allocation failing in turn: a table that cannot be made is
// NULL, a set that cannot be stored leaves the table as it was and what was stored reads back
// (one failure loses at most the one change it hit); an element or a class that cannot be made
// whole is NULL and leaves nothing behind (the sanitizer run's leak check sees what would).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "alloc_fail.h"
#include "toolkit_fixture.h"
#include "zoptable.h"

namespace {

std::string keyOf(int i) {
  char text[24];
  std::snprintf(text, sizeof text, "key%d", i);
  return text;
}
std::string valueOf(int i, int round) {
  char text[32];
  std::snprintf(text, sizeof text, "v%d.%d", i, round);
  return text;
}

// Sets 150 keys (the table grows several times), sets 30 of them again, removes 20.
Ztable* fill() {
  Ztable* table = zopTableNew(ZTABLE_STRING_KEYS);
  for (int i = 0; i < 150; ++i) zopTableSet(table, keyOf(i).c_str(), valueOf(i, 0).c_str(), 1);
  for (int i = 0; i < 30; ++i) zopTableSet(table, keyOf(i).c_str(), valueOf(i, 1).c_str(), 1);
  for (int i = 130; i < 150; ++i) zopTableRemove(table, keyOf(i).c_str());
  return table;
}

// Keys whose value differs from what fill() meant them to hold; `present` counts the keys found.
int differences(Ztable* table, int* present) {
  int wrong = 0;
  *present = 0;
  for (int i = 0; i < 150; ++i) {
    const char* got = static_cast<const char*>(zopTableGet(table, keyOf(i).c_str()));
    const std::string want = i < 30 ? valueOf(i, 1) : i < 130 ? valueOf(i, 0) : "";
    if (got) ++*present;
    if (want.empty() ? got != nullptr : (!got || got != want)) ++wrong;
  }
  return wrong;
}

TEST(TableAllocationFailures, OneFailureLosesAtMostTheChangeItHit) {
  int runs = 0;
  Ztable* table = nullptr;
  bool done = zkSweepAllocations([&] { table = fill(); },
                                 [&](bool failed) {
                                   ++runs;
                                   if (!table) {
                                     EXPECT_TRUE(failed);
                                     return;
                                   }
                                   int present = 0;
                                   const int wrong = differences(table, &present);
                                   // A lost overwrite keeps the old value; a lost first set
                                   // leaves the key out.
                                   EXPECT_LE(wrong, failed ? 1 : 0) << "run " << runs;
                                   int seen = 0;
                                   for (void* v = zopTableFirst(table); v; v = zopTableNext(table))
                                     ++seen;
                                   EXPECT_EQ(seen, present) << "run " << runs;
                                   EXPECT_EQ(seen, static_cast<int>(table->entryCount));
                                   zopTableDestroy(table);
                                 });
  EXPECT_TRUE(done);
  EXPECT_GT(runs, 150);  // every set allocates its key and value copies
}

using ElementAllocationFailures = ToolkitTest;

TEST_F(ElementAllocationFailures, AnElementIsMadeWholeOrNotAtAll) {
  Zhandle* label = nullptr;
  int runs = 0;
  bool done = zkSweepAllocations([&] { label = ZopLabel("text"); },
                                 [&](bool failed) {
                                   ++runs;
                                   if (!label) {
                                     EXPECT_TRUE(failed) << "run " << runs;
                                     return;
                                   }
                                   EXPECT_TRUE(zopHandleIsAlive(label));
                                   EXPECT_STREQ(ZopGetType(label), "label");
                                   ZopDestroy(label);
                                 });
  EXPECT_TRUE(done);
  EXPECT_GT(runs, 2);  // the record and its attribute table at least
}

TEST_F(ElementAllocationFailures, AClassIsRegisteredWholeOrNotAtAll) {
  Zclass* cls = nullptr;
  int runs = 0;
  bool done = zkSweepAllocations([&] { cls = zopClassCreate("swept", nullptr); },
                                 [&](bool failed) {
                                   ++runs;
                                   if (!cls) {
                                     EXPECT_TRUE(failed) << "run " << runs;
                                     EXPECT_EQ(zopClassFind("swept"), nullptr) << "run " << runs;
                                     return;
                                   }
                                   EXPECT_EQ(zopClassFind("swept"), cls);
                                   EXPECT_STREQ(zopClassGetName(cls), "swept");
                                   zopClassDestroy(cls);
                                 });
  EXPECT_TRUE(done);
  EXPECT_GT(runs, 2);  // the record and its name
}

}  // namespace
