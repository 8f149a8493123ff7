// What the layer does for a program run with no display, where a real system would show a
// window and wait for a person: notices on standard error instead of system dialogs, and the
// hook of a wait that can never end. (Under test the test surface answers instead; testing.h.)
#pragma once

#include <string>
#include <string_view>

// True when nothing the layer shows can be seen or answered: the program runs with no display
// and no test surface drives it.
bool PlatNoDisplay();

// A text of the system (Windows-1252 bytes) as UTF-8, for a terminal or a pipe. Text that is
// valid UTF-8 already (a script's own strings, as a rule) is kept as it is; carriage returns
// before line feeds are dropped.
std::string PlatConsoleText(std::string_view text);

// Writes "<program>: <text>\n" on standard error (the text's own final line ends dropped), the
// text through PlatConsoleText, after flushing standard output so that the notice comes after
// what the program printed before it.
void PlatNotice(std::string_view text);

// With a display, a person reads the text in a dialog; one who started the program from a
// shell finds it on standard error too: PlatNotice, when standard error is a terminal or a
// file. Nothing headless or under the test surface, where the dialog's own report says it.
void PlatScreenNotice(std::string_view text);

// With no display, a loop that would wait for ever (nothing posted, no timer, no input can come)
// receives WM_QUIT; the layer first writes its own diagnostic on standard error, or, when a
// procedure is set, calls it with that diagnostic instead. NULL restores the diagnostic.
typedef void (*PLATWAITPROC)(const char* diagnostic);
void PlatSetWaitProc(PLATWAITPROC proc);
