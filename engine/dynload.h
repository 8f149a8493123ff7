// Dynamic libraries for loadlib, shaped like the platform's LoadLibrary, GetProcAddress and
// FreeLibrary so that it can later be routed through the platform layer.
#pragma once

// Loads the library at path; NULL on failure (see dyn_lasterror).
void *dyn_loadlibrary(const char *path);
// The address of the exported name in lib; NULL on failure (see dyn_lasterror).
void *dyn_getprocaddress(void *lib, const char *name);
// Unloads lib.
void dyn_freelibrary(void *lib);
// The system's text for the last failure of the two calls above ("" when there was none).
const char *dyn_lasterror();
