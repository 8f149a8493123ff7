// Opens the toolkit core's registries around each test and closes them afterwards.
#ifndef TOOLKIT_FIXTURE_H
#define TOOLKIT_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "zop.h"
#include "zopattrib.h"
#include "zopclass.h"
#include "zopcore.h"
#include "zophandle.h"
#include "zopled.h"
#include "zopregistry.h"
#include "zoptable.h"

// The children of an element, in order.
inline std::vector<Zhandle*> childrenOf(Zhandle* e) {
  std::vector<Zhandle*> out;
  for (Zhandle* c = ZopGetFirstChild(e); c; c = ZopGetBrother(c)) out.push_back(c);
  return out;
}

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override { zopCoreOpen(); }
  void TearDown() override {
    while (Zhandle* e = zopHandleAnyRoot()) ZopDestroy(e);
    zopCoreClose();
    while (zopDialogListPop()) {
    }
  }
};

#endif
