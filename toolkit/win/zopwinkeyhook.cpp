// The key hook's suspension flag, set while a native message box or file dialog of the toolkit
// runs its own loop so that the keys typed there are not reported to the application.
#include "win/zopwin.h"

namespace {
int disabled = 0;
}  // namespace

void zopwinKeyHookDisable() { disabled = 1; }
void zopwinKeyHookEnable() { disabled = 0; }
int zopwinKeyHookDisabled() { return disabled; }
