// The tree control: a hierarchy of branches and leaves on a canvas, with expand boxes, node
// images, names edited in place, marking, keyboard navigation and drag and drop.
#ifndef ZOPTREE_H
#define ZOPTREE_H

#include "zop.h"

// Registers the class "tree", the drag cursor and the default node images.
void zopTreeOpen();
// Destroys the drag cursor and the default images registered by the open.
void zopTreeClose();
Zhandle* ZopTree();

// The application's integer of a node: 1 (or the integer) when a node has the id, else 0.
int ZopTreeSetUserId(Zhandle* tree, int id, int user);
int ZopTreeGetUserId(Zhandle* tree, int id);
// The id of the first node whose integer is user; -1 when none.
int ZopTreeGetId(Zhandle* tree, int user);

// Attributes of one node: name followed by the id in decimal. Names that do not fit in 51
// characters with the id address nothing.
void ZopTreeSetAttribute(Zhandle* tree, const char* name, int id, const char* value);
void ZopTreeStoreAttribute(Zhandle* tree, const char* name, int id, const char* value);
char* ZopTreeGetAttribute(Zhandle* tree, const char* name, int id);
int ZopTreeGetInt(Zhandle* tree, const char* name, int id);
float ZopTreeGetFloat(Zhandle* tree, const char* name, int id);
void ZopTreeSetfAttribute(Zhandle* tree, const char* name, int id, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#endif
