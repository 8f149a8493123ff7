// The driver's window procedures over standard controls, and the keeping of the procedure each
// one replaced.
#ifndef ZOPWINSUBCLASS_H
#define ZOPWINSUBCLASS_H

#include <win32/user.h>

struct Zhandle;
typedef int (*Zcallback)(Zhandle* element);

// Gives the window the procedure and keeps the one it had in the element's attribute.
void zopwinSubclass(HWND window, Zhandle* element, const char* attribute, WNDPROC procedure);
WNDPROC zopwinSavedProc(Zhandle* element, const char* attribute);

LRESULT CALLBACK zopwinButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK zopwinFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK zopwinComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK zopwinEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK zopwinToggleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs an edit callback around one keystroke; 1 when the key was replaced by another character.
int zopwinEditCallback(Zhandle* element, Zcallback function, WNDPROC saved, HWND window,
                       UINT message, WPARAM wParam, LPARAM lParam, const char* old, int code);
// CARET_CB when the caret moved since the last report.
void zopwinNotifyCaret(Zhandle* element);

#endif
