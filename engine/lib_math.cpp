// The math library: the runtime's floating-point functions, math.pi, a pseudo-random front end
// over a generator of range 0..32767, and the global __pow behind the '^' operator.
#include <cmath>
#include <cstdint>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"

namespace {

// The process-wide generator: the classic linear congruence with results 0..32767, so that
// sequences and ranges do not depend on the C library's RAND_MAX.
uint32_t randstate = 1;

int nextrand() {
  // Unsigned arithmetic wraps modulo 2^32, which is the modulus of the recurrence. The result is
  // taken from bits 16 to 30 of the new state: starting from state 1 the state becomes 1103527590,
  // and 1103527590 / 65536 gives 16838.
  randstate = randstate * 1103515245u + 12345u;
  return static_cast<int>((randstate / 65536u) % 32768u);
}

kuv_Num arg(kuv_State *L, int n) { return kuvL_check_number(L, n); }

int pushnum(kuv_State *L, kuv_Num x) {
  kuv_pushnumber(L, x);
  return 1;
}

int math_abs(kuv_State *L) { return pushnum(L, std::fabs(arg(L, 1))); }
int math_sin(kuv_State *L) { return pushnum(L, std::sin(arg(L, 1))); }
int math_cos(kuv_State *L) { return pushnum(L, std::cos(arg(L, 1))); }
int math_tan(kuv_State *L) { return pushnum(L, std::tan(arg(L, 1))); }
int math_asin(kuv_State *L) { return pushnum(L, std::asin(arg(L, 1))); }
int math_acos(kuv_State *L) { return pushnum(L, std::acos(arg(L, 1))); }
int math_atan(kuv_State *L) { return pushnum(L, std::atan(arg(L, 1))); }
int math_atan2(kuv_State *L) {
  // Argument 1 is read in its own statement because C++ leaves the evaluation order of call
  // arguments open; this way it is checked before argument 2.
  kuv_Num y = arg(L, 1);
  return pushnum(L, std::atan2(y, arg(L, 2)));
}
int math_ceil(kuv_State *L) { return pushnum(L, std::ceil(arg(L, 1))); }
int math_floor(kuv_State *L) { return pushnum(L, std::floor(arg(L, 1))); }
// The result takes the sign of the dividend, as fmod defines it: mod(-5, 3) is -2, not 1.
int math_mod(kuv_State *L) {
  kuv_Num a = arg(L, 1);
  return pushnum(L, std::fmod(a, arg(L, 2)));
}
// Two results, fraction then exponent: 8 gives 0.5 and 4. The first push is a complete statement,
// so e is set before the second one reads it.
int math_frexp(kuv_State *L) {
  int e;
  kuv_pushnumber(L, std::frexp(arg(L, 1), &e));
  kuv_pushnumber(L, e);
  return 2;
}
int math_ldexp(kuv_State *L) {
  int e = kuvL_check_int(L, 2);
  return pushnum(L, std::ldexp(arg(L, 1), e));
}
int math_sqrt(kuv_State *L) { return pushnum(L, std::sqrt(arg(L, 1))); }

int minmax(kuv_State *L, bool wantmax) {
  int n = kuv_topindex(L);
  // Argument 1 is required and seeds the result. Comparisons with NaN are false, so a NaN here
  // stays to the end, while a later NaN is passed over.
  kuv_Num best = arg(L, 1);
  for (int i = 2; i <= n; i++) {
    kuv_Num v = arg(L, i);
    if (wantmax ? v > best : v < best) best = v;
  }
  return pushnum(L, best);
}
int math_min(kuv_State *L) { return minmax(L, false); }
int math_max(kuv_State *L) { return minmax(L, true); }

int math_log(kuv_State *L) { return pushnum(L, std::log(arg(L, 1))); }
int math_log10(kuv_State *L) { return pushnum(L, std::log10(arg(L, 1))); }
int math_exp(kuv_State *L) { return pushnum(L, std::exp(arg(L, 1))); }
int math_deg(kuv_State *L) { return pushnum(L, arg(L, 1) * 57.29577951308232); }
int math_rad(kuv_State *L) { return pushnum(L, arg(L, 1) * 0.017453292519943295); }
int math_pow(kuv_State *L) {
  kuv_Num x = arg(L, 1);
  return pushnum(L, std::pow(x, arg(L, 2)));
}

int math_random(kuv_State *L) {
  // The remainder keeps r below 1, since a draw of 32767 counts as 0; with r equal to 1 the cases
  // below would give m + 1 or u + 1. The generator advances even when the arguments are then
  // rejected.
  kuv_Num r = static_cast<kuv_Num>(nextrand() % 32767) / 32767.0;
  switch (kuv_topindex(L)) {
    case 0:
      return pushnum(L, r);
    case 1: {
      int m = kuvL_check_int(L, 1);
      if (m < 1) kuvL_badargument(L, 1, "interval is empty");
      // With r = 16838 / 32767, about 0.514, and m = 6, the product is 3.08 and the result 4.
      return pushnum(L, std::floor(r * m) + 1);
    }
    case 2: {
      int l = kuvL_check_int(L, 1);
      int u = kuvL_check_int(L, 2);
      if (u < l) kuvL_badargument(L, 2, "interval is empty");
      // The width is computed in floating point because u - l + 1 can overflow an int. For 10 and
      // 20 the width is 11, and r = 0.514 gives 5 + 10 = 15.
      return pushnum(L, std::floor(r * (static_cast<kuv_Num>(u) - l + 1)) + l);
    }
    default:
      kuvL_raisef(L, "wrong number of arguments");
  }
}

int math_randomseed(kuv_State *L) {
  // A negative seed converts modulo 2^32. Seed 1 restores the state the process starts with.
  randstate = static_cast<uint32_t>(kuvL_check_int(L, 1));
  return 0;
}

constexpr kuvL_FuncEntry mathlib[] = {
    {"abs", math_abs},     {"sin", math_sin},     {"cos", math_cos},
    {"tan", math_tan},     {"asin", math_asin},   {"acos", math_acos},
    {"atan", math_atan},   {"atan2", math_atan2}, {"ceil", math_ceil},
    {"floor", math_floor}, {"mod", math_mod},     {"frexp", math_frexp},
    {"ldexp", math_ldexp}, {"sqrt", math_sqrt},   {"min", math_min},
    {"max", math_max},     {"log", math_log},     {"log10", math_log10},
    {"exp", math_exp},     {"deg", math_deg},     {"pow", math_pow},
    {"rad", math_rad},     {"random", math_random}, {"randomseed", math_randomseed},
    {nullptr, nullptr},
};

}  // namespace

int kuvopen_math(kuv_State *L) {
  kuvL_openlibrary(L, "math", mathlib, 0);
  kuv_pushcstring(L, "pi");
  kuv_pushnumber(L, 3.141592653589793);
  kuv_settable(L, -3);
  kuv_pushcstring(L, "__pow");
  kuv_pushcstring(L, "pow");
  // The fetch replaces the key "pow" with the closure, leaving "__pow" and its value on top for
  // the store into the globals. Assigning math.pow later does not change __pow.
  kuv_rawfetch(L, -3);  // the very closure of math.pow
  kuv_settable(L, KUV_GLOBALS_SLOT);
  return 0;
}
