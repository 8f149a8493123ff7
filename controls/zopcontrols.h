// The extra controls' entry: registers their element classes and named callbacks once.
#ifndef ZOPCONTROLS_H
#define ZOPCONTROLS_H

// Needs the toolkit open; a later call returns at once. Returns 0.
int ZopControlsOpen();
// Lets the next open register everything again (the classes of a first open stay). Returns 0.
int ZopControlsClose();

#endif
