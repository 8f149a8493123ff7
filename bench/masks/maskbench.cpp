// Input-mask benchmark. Timings are taken in-process (the median of five runs) and printed one
// row per line:
//   maskbench keys [LENGTH...]   keys typed one at a time into a masked text field on the test
//                                surface through the driver's key path: whole texts typed from
//                                empty, and the cost of one key at a given text length, with the
//                                mask and on the same field without one
//   maskbench key MASK LEN COUNT COUNT keys typed into one field holding LEN characters under
//                                MASK (integer, real, date, words, or bare for none): the run
//                                that callgrind counts per key (--toggle-collect=*typeMeasured*)
//   maskbench cases              the engine rows as "name<TAB>ours<TAB>peer<TAB>text<TAB>count"
//                                (the peer form is the pattern for Python's re and Tcl's regexp)
//   maskbench engine             compile and match times of the pattern engine on those rows
#include <win32/testing.h>
#include <win32/user.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "win/zopwin.h"
#include "zop.h"
#include "zopcontrols.h"
#include "zophandle.h"
#include "zopmaskengine.h"
#include "zopmaskfield.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& work) {
  auto t0 = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The medians of several set-ups of the same work, timed in turn (A B C A B C ...) so that a
// change in the machine's load falls on all of them alike; one untimed round first.
std::vector<double> interleaved(const std::vector<std::function<void()>>& setups,
                                const std::function<void()>& work, int timed) {
  std::vector<std::vector<double>> runs(setups.size());
  for (int k = 0; k <= timed; ++k)
    for (std::size_t j = 0; j < setups.size(); ++j) {
      setups[j]();
      double t = seconds(work);
      if (k > 0) runs[j].push_back(t);
    }
  std::vector<double> medians;
  for (auto& r : runs) medians.push_back(median(r));
  return medians;
}

// The median of the timed runs after one untimed one; setup runs untimed before each.
double medianOf(const std::function<void()>& setup, const std::function<void()>& work,
                int timed = 5) {
  std::vector<double> runs;
  for (int k = 0; k <= timed; ++k) {
    setup();
    double s = seconds(work);
    if (k > 0) runs.push_back(s);
  }
  return median(runs);
}

const char* const kWords[] = {
    "january", "february", "march",   "april",  "may",     "june",     "july",    "august",
    "september", "october", "november", "december", "monday", "tuesday", "wednesday", "thursday",
    "friday",  "saturday", "sunday",  "spring", "summer",  "autumn",   "winter",  "north",
    "south",   "east",    "west",     "red",    "green",   "blue",     "yellow",  "black",
    "white",   "orange",  "purple",   "brown",  "silver",  "golden",   "violet",  "indigo"};

// "january|february|...": the same in every engine's syntax.
std::string wordsAlternation() {
  std::string alt;
  for (const char* w : kWords) {
    if (!alt.empty()) alt += '|';
    alt += w;
  }
  return alt;
}

// One mask as a field carries it and the keys that type a text under it.
struct Mask {
  const char* name;
  std::function<int(Zhandle*)> set;
  std::string unit;  // what the keys type, repeated (autofill adds the rest)
  std::string shown; // the text the field shows for one unit, repeated (for prefilling)
};

std::vector<Mask> masks() {
  static const std::string words = "((" + wordsAlternation() + ") )+";
  std::vector<Mask> m;
  m.push_back({"integer", [](Zhandle* t) { return ZopMaskSetInt(t, 0, INT_MIN, INT_MAX); },
               "1234567890", "1234567890"});
  m.push_back({"real", [](Zhandle* t) { return ZopMaskSetFloat(t, 0, -1e30f, 1e30f); },
               "3.", "3."});  // then digits: the unit after the first is "1415926535"
  m.push_back({"date", [](Zhandle* t) { return ZopMaskSet(t, "(/d/d-/d/d-/d/d/d/d )+", 1, 0); },
               "12345678", "12-34-5678 "});
  m.push_back({"words", [](Zhandle* t) { return ZopMaskSet(t, words.c_str(), 0, 1); },
               "october Violet summer ", "october Violet summer "});
  return m;
}

// The keys for a text of at least length characters under the mask (real: "3." then digits).
std::string keysFor(const Mask& m, std::size_t length) {
  std::string keys = std::strcmp(m.name, "real") == 0 ? "3." : "";
  const std::string unit = std::strcmp(m.name, "real") == 0 ? "1415926535" : m.unit;
  double ratio = static_cast<double>(m.shown.size()) / static_cast<double>(m.unit.size());
  while (static_cast<double>(keys.size()) * ratio < static_cast<double>(length)) keys += unit;
  return keys;
}
// The text the field shows after whole units, about length characters long.
std::string shownText(const Mask& m, std::size_t length) {
  if (std::strcmp(m.name, "real") == 0) {
    std::string text = "3.";
    while (text.size() < length) text += "1415926535";
    text.resize(length);
    return text;
  }
  std::string text;
  while (text.size() + m.shown.size() <= length) text += m.shown;
  return text;
}

struct Surface {
  Zhandle* dialog = nullptr;
  Zhandle* field = nullptr;
  HWND window = nullptr;

  Surface() {
    plat_test_reset();
    plat_test_set_failure_handler([](const std::string& d) {
      std::fprintf(stderr, "maskbench: the test surface waited with nothing scripted: %s\n",
                   d.c_str());
      std::exit(1);
    });
    if (ZopOpen() != 0) {
      std::fprintf(stderr, "maskbench: the toolkit does not open\n");
      std::exit(1);
    }
    ZopControlsOpen();
    ZopSetFunction("maskbench_action", reinterpret_cast<Zcallback>(
                                           reinterpret_cast<void (*)()>(passKey)));
  }
  static int passKey(Zhandle*, int, const char*) { return ZOP_DEFAULT; }
  ~Surface() {
    close();
    ZopControlsClose();
    ZopClose();
    plat_test_reset();
  }
  // The field with the mask, or without one, with or without a plain edit callback.
  void open(const Mask* mask, bool callback = false) {
    close();
    field = ZopText(callback ? "maskbench_action" : nullptr);
    ZopSetAttribute(field, "NC", "100000");
    if (mask && !mask->set(field)) {
      std::fprintf(stderr, "maskbench: the %s mask is not set\n", mask->name);
      std::exit(1);
    }
    dialog = ZopDialog(field);
    ZopMap(dialog);
    ZopShowXY(dialog, 10, 10);
    ZopSetFocus(field);
    plat_test_pump();
    window = static_cast<HWND>(zopGetNativeHandle(field));
  }
  void close() {
    if (dialog) ZopDestroy(dialog);
    dialog = field = nullptr;
  }
  void prefill(const std::string& text) {
    ZopStoreAttribute(field, "VALUE", text.c_str());
    plat_test_key(VK_END);
    plat_test_pump();
  }
  void type(const std::string& keys) {
    char one[2] = {0, 0};
    for (char c : keys) {
      one[0] = c;
      plat_test_type(one);
      plat_test_pump();
    }
  }
  std::size_t length() const { return static_cast<std::size_t>(GetWindowTextLengthA(window)); }
};

// Keys typed into the field once it is set up; its own function so that a profiler can count
// only these (callgrind --toggle-collect=*typeMeasured*).
__attribute__((noinline)) void typeMeasured(Surface& s, const std::string& keys) { s.type(keys); }

// One field holding length characters under the named mask (or "bare"), then count keys typed
// into it: the run for instruction counts per key.
int keyRun(const std::string& name, std::size_t length, std::size_t count) {
  const std::vector<Mask> all = masks();
  const Mask* mask = nullptr;
  for (const Mask& m : all)
    if (name == m.name) mask = &m;
  if (!mask && name != "bare") {
    std::fprintf(stderr, "maskbench: no mask %s\n", name.c_str());
    return 2;
  }
  const Mask& shape = mask ? *mask : all[0];
  Surface s;
  s.open(mask);
  const std::string text = shownText(shape, length);
  s.prefill(text);
  std::string more = keysFor(shape, count + 2).substr(std::strcmp(shape.name, "real") == 0 ? 2 : 0);
  more.resize(count);
  typeMeasured(s, more);
  if (s.length() < text.size() + more.size()) {
    std::fprintf(stderr, "maskbench: %s refused keys after %zu characters\n", name.c_str(),
                 text.size());
    return 1;
  }
  std::printf("%s: %zu keys typed after %zu characters\n", name.c_str(), more.size(), text.size());
  return 0;
}

int keysBench(const std::vector<std::size_t>& lengths) {
  Surface s;
  std::printf("%-8s %6s %12s %10s %10s %10s %10s %10s %10s\n", "mask", "length", "typed keys/s",
              "key us", "cb key us", "bare us", "mask us", "match us", "check us");
  for (const Mask& m : masks()) {
    for (std::size_t length : lengths) {
      // A whole text typed from empty, one key at a time.
      std::string keys = keysFor(m, length);
      double typed = medianOf([&] { s.open(&m); }, [&] { s.type(keys); });
      if (s.length() < length) {
        std::fprintf(stderr, "maskbench: %s took %zu of %zu characters\n", m.name, s.length(),
                     length);
        return 1;
      }
      // The cost of one key once the field holds length characters, with and without the mask.
      const std::string text = shownText(m, length);
      const std::string more = keysFor(m, 40).substr(std::strcmp(m.name, "real") == 0 ? 2 : 0, 40);
      s.open(&m);
      s.prefill(text);
      s.type(more);
      if (s.length() < text.size() + more.size()) {
        std::fprintf(stderr, "maskbench: %s refused keys after %zu characters\n", m.name,
                     text.size());
        return 1;
      }
      std::vector<double> t = interleaved({[&] { s.open(&m); s.prefill(text); },
                                           [&] { s.open(nullptr, true); s.prefill(text); },
                                           [&] { s.open(nullptr); s.prefill(text); }},
                                          [&] { s.type(more); }, 15);
      double masked = t[0], called = t[1], bare = t[2];
      // The engine alone on a text of that length.
      zopMaskMachine* machine = nullptr;
      s.open(&m);
      zopMaskCompile(ZopGetAttribute(s.field, "zopmaskMASK"), &machine);
      const char* flag = ZopGetAttribute(s.field, "zopmaskCASE");
      const int caseless = flag && std::strcmp(flag, "YES") == 0;
      char fill[ZOP_MASK_AUTOFILL_SIZE];
      const int reps = 200;
      double match = medianOf([] {}, [&] {
        for (int k = 0; k < reps; ++k)
          zopMaskMatch(text.c_str(), machine, 0, nullptr, nullptr, fill, sizeof fill, caseless);
      });
      std::free(machine);
      // The check of the field's whole text, as a script asks for it.
      s.prefill(text);
      double check = medianOf([] {}, [&] {
        for (int k = 0; k < reps; ++k) ZopMaskCheck(s.field);
      });
      auto perKey = [&](double total) { return total / static_cast<double>(more.size()) * 1e6; };
      std::printf("%-8s %6zu %12.0f %10.2f %10.2f %10.2f %10.2f %10.3f %10.3f\n", m.name,
                  text.size(), static_cast<double>(keys.size()) / typed, perKey(masked),
                  perKey(called), perKey(bare), perKey(masked) - perKey(called),
                  match / reps * 1e6, check / reps * 1e6);
      std::fflush(stdout);
    }
  }
  return 0;
}

// The engine rows: our pattern, the same pattern for Python's re and Tcl's regexp, a text that
// matches it whole, and how many matches to time.
struct Case {
  std::string name, ours, peer, text;
  int count;
};

// unit repeated to length characters behind the prefix.
std::string repeated(const std::string& unit, std::size_t length, const char* prefix = "") {
  std::string t = prefix;
  length += t.size();
  while (t.size() < length) t += unit;
  t.resize(length);
  return t;
}

std::vector<Case> cases() {
  const std::string words = "((" + wordsAlternation() + ") )+";
  const std::string peerWords = "(?:(?:" + wordsAlternation() + ") )+";
  std::vector<Case> c;
  for (std::size_t length : {40u, 4000u}) {
    int count = length == 40 ? 20000 : 200;
    std::string n = std::to_string(length);
    c.push_back({"integer" + n, "[+/-]?/d+", "[+\\-]?\\d+", repeated("1234567890", length - 1, "-"),
                 count});
    c.push_back({"real" + n, "[+/-]?(/d+/.?/d*|/./d+)", "[+\\-]?(?:\\d+\\.?\\d*|\\.\\d+)",
                 repeated("1415926535", length - 2, "3."), count});
    c.push_back({"date" + n, "(/d/d-/d/d-/d/d/d/d )+", "(?:\\d\\d-\\d\\d-\\d\\d\\d\\d )+",
                 repeated("12-34-5678 ", length / 11 * 11), count});
    c.push_back({"words" + n, words, peerWords,
                 repeated("october violet summer ", length / 22 * 22), count});
  }
  return c;
}

// Forty patterns per row for the compile timing, so that no engine's cache of compiled
// patterns serves them: the row's pattern behind a two-digit literal.
std::string variant(const std::string& pattern, int k) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d", k);
  return std::string(prefix).append(pattern);
}

int casesList() {
  for (const Case& c : cases())
    std::printf("%s\t%s\t%s\t%s\t%d\n", c.name.c_str(), c.ours.c_str(), c.peer.c_str(),
                c.text.c_str(), c.count);
  return 0;
}

int engineBench() {
  std::printf("%-10s %12s %12s %8s\n", "row", "compile us", "match us", "result");
  for (const Case& c : cases()) {
    std::vector<std::string> variants;
    for (int k = 0; k < 40; ++k) variants.push_back(variant(c.ours, k));
    const int compiles = 2000;
    double compile = medianOf([] {}, [&] {
      for (int k = 0; k < compiles; ++k) {
        zopMaskMachine* m = nullptr;
        zopMaskCompile(variants[k % 40].c_str(), &m);
        std::free(m);
      }
    });
    zopMaskMachine* m = nullptr;
    if (zopMaskCompile(c.ours.c_str(), &m) != 0) {
      std::fprintf(stderr, "maskbench: %s does not compile\n", c.name.c_str());
      return 1;
    }
    int result = 0;
    double match = medianOf([] {}, [&] {
      for (int k = 0; k < c.count; ++k)
        result = zopMaskMatch(c.text.c_str(), m, 0, nullptr, nullptr, nullptr, 0, 0);
    });
    std::free(m);
    std::printf("%-10s %12.3f %12.3f %8d\n", c.name.c_str(), compile / compiles * 1e6,
                match / c.count * 1e6, result);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "keys") {
    std::vector<std::size_t> lengths;
    for (int k = 2; k < argc; ++k) lengths.push_back(std::strtoul(argv[k], nullptr, 10));
    if (lengths.empty()) lengths = {40, 400, 4000};
    return keysBench(lengths);
  }
  if (mode == "key" && argc == 5)
    return keyRun(argv[2], std::strtoul(argv[3], nullptr, 10), std::strtoul(argv[4], nullptr, 10));
  if (mode == "cases") return casesList();
  if (mode == "engine") return engineBench();
  std::fprintf(stderr, "usage: maskbench keys [LENGTH...] | key MASK LENGTH COUNT | cases | engine\n");
  return 2;
}
