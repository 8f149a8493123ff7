// The portable core's share of opening and closing the toolkit: its tables and registries.
#ifndef ZOPCORE_H
#define ZOPCORE_H

// Opens the table module, the name and function registries, the LED keyword table, the class
// registry and the global attributes, in that order.
void zopCoreOpen();
// Closes them again (global attributes, names, LED keywords, classes, functions, tables);
// destroys no element.
void zopCoreClose();

#endif
