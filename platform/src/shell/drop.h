// Files dropped on the program's windows, from the test surface or the screen.
#pragma once

#include <win32/types.h>

#include <string>
#include <vector>

namespace shell {

// Posts WM_DROPFILES with `files` and the point to the window at `screen`, or its nearest
// ancestor, that accepts files (DragAcceptFiles); false when none does or there are no files.
bool drop_at(POINT screen, const std::vector<std::string>& files);

}  // namespace shell
