// Openers of subsystems not built yet, called by the front end in their place until each lands.
#include "kuv.h"

// ---- extra controls: the element classes ----------------------------------------------------
int ZopControlsOpen() { return 0; }

// ---- extra controls: the script bindings ----------------------------------------------------
int zk_controlsopen(kuv_State*) { return 0; }

// ---- imaging: zop.LoadImage and zop.SaveImage -----------------------------------------------
void zk_imagefileopen(kuv_State*) {}
