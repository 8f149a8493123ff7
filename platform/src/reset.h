// Test reset: each part of the layer registers the function that returns its own state to the
// initial one; plat_test_reset() runs them in order (windows first, GDI objects last).
#pragma once

namespace plat {

enum ResetOrder : int {
  kResetUser = 100,      // windows, classes, queue, timers, hooks, input state, metrics
  kResetControls = 200,  // whatever control state outlives its windows
  kResetGdi = 300,       // DCs, GDI objects, surfaces
  kResetKernel = 400,    // modules, configuration of version, names, clock
};

// Registers `fn` once (registering the same function again does nothing).
void register_reset(int order, void (*fn)());
void run_resets();

}  // namespace plat
