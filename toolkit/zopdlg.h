// The toolkit's ready-made modal dialogs (list chooser, alarm, data entry, file chooser, text
// editor, formatted message) and its version functions.
#ifndef ZOPDLG_H
#define ZOPDLG_H

#include <cstddef>

// type 1: single choice, returns the chosen item from 0 or -1 for Cancel; type 2: multiple
// choice through marks, returns 1 for OK, -1 for Cancel, 0 when closed otherwise. count is
// clamped to itemCount; marks beyond markCount are read as 0 and not written.
int ZopListDialog(int type, const char* title, int count, const char* const* items, int itemCount,
                  int defaultItem, int columns, int lines, int* marks, int markCount);
// The number of the button pressed (1 to 3), 0 when closed otherwise or without button 1.
int ZopAlarm(const char* title, const char* message, const char* button1, const char* button2,
             const char* button3);
// Every values[i] becomes a new copy (malloc) of its field's text; returns 1 for OK, -1 for
// Cancel, 0 when closed otherwise, -2 when out of memory.
int zopDataEntry(int count, const int* maxLengths, const int* widths, const char* title,
                 const char* const* labels, char** values);
// path holds the directory and file pattern on entry and the chosen file afterwards; returns
// 0 existing file, 1 new file, -1 cancelled (or a choice that does not fit in size bytes),
// -2 no dialog, -3 no buffer.
int ZopGetFile(char* path, size_t size);
// Edits the text of buffer (at most size - 1 characters); returns 1 for OK, -1 for Cancel, 0
// when closed otherwise.
int ZopGetText(const char* title, char* buffer, size_t size);
void ZopMessagef(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));

const char* ZopVersion();
const char* ZopVersionDate();
int ZopVersionNumber();

#endif
