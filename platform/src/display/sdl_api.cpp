// Loading SDL2 on first use.
#include "display/sdl_api.h"

#include "kernel/system_library.h"

namespace display {

bool sdl_load(const char* soname, SdlApi* api, std::string* error) {
  kernel::SystemLibrary& lib = kernel::system_library(soname);
  // The chain of && stops at the first failure, so a false return can leave `api` partly filled.
  return lib.open(error)
#define ZK_SDL_BIND(name) && lib.bind(api->name, #name, error)
         ZK_SDL_FUNCTIONS(ZK_SDL_BIND)
#undef ZK_SDL_BIND
      ;
}

}  // namespace display
