// Fixture of the tests that map element trees through the driver: the mapping call checked, and
// readers of the windows it made.
#ifndef MAPPED_FIXTURE_H
#define MAPPED_FIXTURE_H

#include "win/zopwinattr.h"
#include "win_fixture.h"

class MappedTest : public DriverTest {
 protected:
  static Zhandle* mapped(Zhandle* dialog) {
    EXPECT_EQ(ZopMap(dialog), 0);
    return dialog;
  }
  static DWORD style(Zhandle* e) {
    return static_cast<DWORD>(GetWindowLongPtrA(hwnd(e), GWL_STYLE));
  }
};

#endif
