// Driver services used by the core: the shared text buffer and the driver's global attributes.
#include <cstdlib>

#include "win/zopwin.h"

namespace {
char* sharedBuffer = nullptr;
int sharedCapacity = 0;
}  // namespace

char* zopwinGetBuffer(int size) {
  if (size < 0) {
    std::free(sharedBuffer);
    sharedBuffer = nullptr;
    sharedCapacity = 0;
    return nullptr;
  }
  if (sharedBuffer && sharedCapacity >= size) return sharedBuffer;
  std::free(sharedBuffer);
  sharedBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
  sharedCapacity = sharedBuffer ? size : 0;
  if (sharedBuffer) sharedBuffer[0] = '\0';
  return sharedBuffer;
}

// CURSORPOS moves the system cursor; that needs the platform's input services.
void zopwinSetGlobal(const char*, const char*) {}

// CURSORPOS, SHIFTKEY and CONTROLKEY are read live from the platform's input services; until
// they are there the global table answers.
char* zopwinGetGlobal(const char*) { return nullptr; }
