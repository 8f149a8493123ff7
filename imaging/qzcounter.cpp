// The progress counter. The user text is kept as a copy, so that the caller's text may go away.
#include "qzcounter.h"

#include <string>

namespace {
// Hands out numbered slots that pass progress to one shared callback. Begin claims a slot and
// announces it with -1, Total sets the number of steps, Inc reports thousandths, and the End that
// matches the outermost Begin reports 1001 and clears the slot. Without a callback, or with an id
// that is not begun, Total and End do nothing and Inc returns 1, so the transfer goes on.
struct qzCounter {
  int total;
  int step;
  int nesting;
  const char* message;
};
constexpr int kSlots = 10;
qzCounter slots[kSlots];
qzCounterCallback callback = nullptr;
std::string userText;

bool started(int id) { return callback && id >= 0 && id < kSlots && slots[id].nesting > 0; }
}  // namespace

qzCounterCallback qzCounterSetCallback(const char* user, qzCounterCallback function) {
  qzCounterCallback previous = callback;
  callback = function;
  if (user) userText = user;
  return previous;
}

qzCounterCallback qzCounterGetCallback() { return callback; }

int qzCounterBegin(const char* message) {
  if (!callback) return -1;
  for (int id = 0; id < kSlots; ++id) {
    qzCounter& c = slots[id];
    // A begun slot whose step is 0 is shared: a nested Begin gets the same id and only raises
    // nesting. A slot in mid-count is passed over.
    if (c.nesting != 0 && c.step != 0) continue;
    if (++c.nesting == 1) {
      c.total = 0;
      c.step = 0;
      c.message = message;
      callback(id, userText.c_str(), message, -1);
    }
    return id;
  }
  return -1;
}

void qzCounterTotal(int id, int total, const char* message) {
  if (!started(id)) return;
  slots[id].total = total;
  slots[id].message = message;
  slots[id].step = 0;
}

int qzCounterInc(int id) {
  if (!started(id)) return 1;
  qzCounter& c = slots[id];
  if (c.total <= 0) return 1;
  const char* message = c.step == 0 ? c.message : nullptr;
  ++c.step;
  // A total of 4 gives 250, 500, 750 and 1000.
  int progress = static_cast<int>(c.step * 1000.0 / c.total);
  if (c.step >= c.total) c.step = 0;
  return callback(id, userText.c_str(), message, progress);
}

void qzCounterEnd(int id) {
  if (!started(id)) return;
  qzCounter& c = slots[id];
  if (c.nesting == 1) {
    callback(id, userText.c_str(), nullptr, 1001);
    c = qzCounter{};
  } else {
    --c.nesting;
  }
}
