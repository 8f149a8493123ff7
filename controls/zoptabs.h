// The tabs control: pages shown one at a time below a strip of tabs along one side, chosen by
// clicks, arrow keys or a list; a change can be refused by TABCHANGE_CB.
#ifndef ZOPTABS_H
#define ZOPTABS_H

#include "zop.h"

// Registers the class "tabs".
void zopTabsOpen();
// The pages in order, the array ended by NULL.
Zhandle* ZopTabsv(Zhandle** children);
// The pages in order, the list ended by NULL.
Zhandle* ZopTabs(Zhandle* first, ...);

#endif
