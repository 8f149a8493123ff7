// Files dropped on a window from the desktop: SDL's drop events (begin, one per file, complete)
// gather the names, and at the end the drop goes to the window under the pointer that accepts
// files, as WM_DROPFILES. Names keep the bytes the file system has.
#include "display/desktop.h"
#include "display/sdl_api.h"

#include "shell/drop.h"

#include <string>
#include <vector>

namespace display {
namespace {
struct Dropping {
  bool open = false;  // between a begin and its complete
  std::vector<std::string> files;
};
Dropping& dropping() {
  static Dropping d;
  return d;
}

// SDL tells no point: the drop is where the pointer is.
void deliver() {
  Dropping& d = dropping();
  POINT at{};
  if (!d.files.empty() && pointer_get(&at)) shell::drop_at(at, d.files);
  d = Dropping{};
}
}  // namespace

void drop_event(const SdlApi& sdl, const SDL_Event& ev) {
  Dropping& d = dropping();
  switch (ev.type) {
    case SDL_DROPBEGIN:
      d = Dropping{};
      d.open = true;
      break;
    case SDL_DROPFILE:
      if (ev.drop.file) d.files.emplace_back(ev.drop.file);
      if (!d.open) deliver();  // a drop without begin and complete is one file
      break;
    case SDL_DROPCOMPLETE:
      deliver();
      break;
    default:
      break;
  }
  if (ev.drop.file) sdl.SDL_free(ev.drop.file);
}

}  // namespace display
