// Toolkit services the binding calls that come with the predefined dialogs, the message box,
// field navigation and the font table. They are bound weakly: where the toolkit does not provide
// one, the script function reports that the service is not available.
#ifndef ZK_TOOLKIT_SERVICES_H
#define ZK_TOOLKIT_SERVICES_H

#include "zop.h"

extern int ZopAlarm(const char* title, const char* message, const char* button1,
                    const char* button2, const char* button3) __attribute__((weak));
extern int ZopListDialog(int type, const char* title, int count, const char** items, int def,
                         int columns, int lines, int* marks) __attribute__((weak));
extern int ZopGetFile(char* path) __attribute__((weak));
extern void ZopMessage(const char* title, const char* text) __attribute__((weak));
extern const char* ZopMapFont(const char* name) __attribute__((weak));
extern const char* ZopUnMapFont(const char* font) __attribute__((weak));
extern Zhandle* ZopNextField(Zhandle* element) __attribute__((weak));
extern Zhandle* ZopPreviousField(Zhandle* element) __attribute__((weak));

// Raises "<service> is not available" when the toolkit lacks the service.
struct kuv_State;
void zk_requireservice(kuv_State* L, const void* service, const char* name);

#endif
