// The handle table: typed lookups, stale handles, values never repeated and above 65535.
#include "handles.h"

#include <gtest/gtest.h>

#include <set>

using plat::HandleKind;

// Allocates values for object pointers tagged with a kind, and checks that a lookup or free
// succeeds only when both the value is live and the kind matches. A freed value must be dead to
// every kind of query tried here. The tests share one table, so they free what they allocate.
TEST(Handles, LookupChecksKindAndLiveness) {
  int a = 1, b = 2;
  uint32_t ha = plat::handle_alloc(HandleKind::Window, &a);
  uint32_t hb = plat::handle_alloc(HandleKind::Menu, &b);
  EXPECT_GT(ha, 65535u);
  EXPECT_GT(hb, 65535u);
  EXPECT_LT(hb, 0x80000000u);
  EXPECT_EQ(plat::handle_object(ha, HandleKind::Window), &a);
  EXPECT_EQ(plat::handle_object(ha, HandleKind::Menu), nullptr);
  EXPECT_EQ(plat::handle_kind(hb), HandleKind::Menu);
  EXPECT_FALSE(plat::handle_free(ha, HandleKind::Menu));
  // This succeeds only if the refused free with the wrong kind left the entry alone.
  EXPECT_TRUE(plat::handle_free(ha, HandleKind::Window));
  EXPECT_FALSE(plat::handle_free(ha, HandleKind::Window));
  EXPECT_EQ(plat::handle_object(ha, HandleKind::Window), nullptr);
  EXPECT_EQ(plat::handle_kind(ha), HandleKind::None);
  EXPECT_EQ(plat::handle_object(0, HandleKind::None), nullptr);
  // This value needs more than 32 bits, so it cannot be a handle from the table, and the lookup
  // must answer null.
  EXPECT_EQ(plat::handle_get<int>(reinterpret_cast<void*>(uintptr_t{0x123456789}), HandleKind::Menu),
            nullptr);
  plat::handle_free(hb, HandleKind::Menu);
}

TEST(Handles, ValuesAreNeverReusedAcrossManyFrees) {
  std::set<uint32_t> seen;
  int x = 0;
  for (int i = 0; i < 5000; ++i) {
    uint32_t h = plat::handle_alloc(HandleKind::Brush, &x);
    ASSERT_NE(h, 0u);
    // The set keeps values after they are freed, so insert reports false if any later allocation
    // repeats one.
    EXPECT_TRUE(seen.insert(h).second) << "value repeated: " << h;
    plat::handle_free(h, HandleKind::Brush);
  }
}

TEST(Handles, FreeAllOfOneKindKeepsOthers) {
  int x = 0;
  uint32_t p = plat::handle_alloc(HandleKind::Pen, &x);
  uint32_t f = plat::handle_alloc(HandleKind::Font, &x);
  int before = plat::handle_count(HandleKind::Pen);
  // At least one rather than exactly one, because pens from elsewhere in the process may be in the
  // table.
  EXPECT_GE(before, 1);
  plat::handle_free_all(HandleKind::Pen);
  EXPECT_EQ(plat::handle_count(HandleKind::Pen), 0);
  EXPECT_EQ(plat::handle_kind(p), HandleKind::None);
  EXPECT_EQ(plat::handle_kind(f), HandleKind::Font);
  plat::handle_free(f, HandleKind::Font);
}
