// The toolkit's version functions and the formatted message box.
#include <cstdarg>
#include <cstdio>

#include "zopdlg.h"

namespace {
// Formats a message into one static buffer shared by all calls, cut to 32767 characters plus the
// terminator, and shows it; the version functions return fixed values.
char messageBuffer[32768];
}  // namespace

void ZopMessagef(const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (format)
    std::vsnprintf(messageBuffer, sizeof messageBuffer, format, args);
  else
    messageBuffer[0] = '\0';
  va_end(args);
  ZopMessage(title, messageBuffer);
}

const char* ZopVersion() { return ZOP_VERSION; }
const char* ZopVersionDate() { return ZOP_VERSION_DATE; }
int ZopVersionNumber() { return ZOP_VERSION_NUMBER; }
