// Allocation failures on purpose, for the tests that sweep a library's failure paths: armed
// with n, the n-th call of malloc, calloc, realloc or nothrow new made by code of a test
// binary declared with zk_wrap_allocations (cmake/ZkTesting.cmake) returns NULL; every other
// call goes through. Code in shared libraries (libc, libpng ...) is not counted.
#ifndef ALLOC_FAIL_H
#define ALLOC_FAIL_H

// Arms the n-th counted allocation to fail (0 disarms).
void zkFailAllocation(long n);
// Disarms; true when the armed allocation was reached (and failed).
bool zkAllocationDisarm();

// Runs `step` with the 1st, 2nd ... counted allocation failing until a run reaches none; calls
// `check(failed)` after each run. Gives up (false) after `limit` runs.
template <typename Step, typename Check>
bool zkSweepAllocations(Step step, Check check, long limit = 20000) {
  for (long n = 1; n <= limit; ++n) {
    zkFailAllocation(n);
    step();
    bool failed = zkAllocationDisarm();
    check(failed);
    if (!failed) return true;
  }
  return false;
}

#endif
