// Window classes: registration, lookup by name or atom, and the system classes.
#pragma once

#include "user/window.h"

namespace user {

WindowClass* find_class(LPCSTR name_or_atom);
// Class of a name the system provides (registering the predefined controls first).
void ensure_system_classes();
void reset_classes();  // drops every class that is not a system class

}  // namespace user
