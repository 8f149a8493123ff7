// Fixture of the controls' binding tests: the core binding fixture with the extra controls and
// their bindings opened as the front end opens them.
#ifndef CONTROLS_BINDING_FIXTURE_H
#define CONTROLS_BINDING_FIXTURE_H

#include "../zopkuv5/binding_fixture.h"
#include "kuvcontrols5.h"
#include "zopcontrols.h"

class ControlsBinding : public BindingFixture {
 protected:
  void openMore(bool beforeBinding) override {
    if (beforeBinding)
      ASSERT_EQ(ZopControlsOpen(), 0);
    else
      ASSERT_EQ(zk_controlsopen(L), 0);
  }
  void TearDown() override {
    ZopControlsClose();
    BindingFixture::TearDown();
  }
};

#endif
