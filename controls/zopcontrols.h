// The extra controls' entry: registers their element classes and named callbacks once.
#ifndef ZOPCONTROLS_H
#define ZOPCONTROLS_H

// Needs the toolkit open; a later call returns at once. Returns 0.
int ZopControlsOpen();

#endif
