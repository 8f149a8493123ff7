// Feeds LED files to the loader, then destroys what it made; the message, when there is one,
// must be a whole line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zop.h"
#include "zopattrib.h"
#include "zopclass.h"
#include "zopcore.h"
#include "zophandle.h"
#include "zopled.h"
#include "zopregistry.h"

namespace {

std::string path;

Zhandle* keepFirst(Zclass*, void** args) {
  Zhandle* e = ZopUser();
  if (args && args[0]) ZopAppend(e, static_cast<Zhandle*>(args[0]));
  return e;
}

void setUp() {
  zopCoreOpen();
  const char* formats[][2] = {{"gauge", nullptr}, {"tabs", "C"}, {"spin", "cnS"}, {"mat", "n"}, {"odd", "xs"}};
  for (auto& f : formats) {
    Zclass* cls = zopClassCreate(f[0], f[1]);
    if (f[1] && f[1][0] != 'n') zopClassSetMethod(cls, "CREATE", keepFirst);
  }
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  path = std::string(dir) + "/fuzz_led_" + std::to_string(getpid()) + ".led";
}

// Destroys every element the load left, named or not.
void destroyAll() {
  while (Zhandle* e = zopHandleAnyRoot()) ZopDestroy(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static bool ready = (setUp(), true);
  (void)ready;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const char* message = ZopLoad(path.c_str());
  if (message) {
    size_t n = std::strlen(message);
    if (n == 0 || n >= 512 || message[n - 1] != '\n' || std::strncmp(message, "led(", 4) != 0) std::abort();
  }
  destroyAll();
  return 0;
}
