// The frame both console programs run in: their arguments in UTF-16, the
// stop that Ctrl+C or the end of the console asks for, and standard output
// written in full or with the reason it was not. Each program keeps its own
// exit codes; this frame only tells it what happened.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "model/decoder.h"

// The arguments after the program's name, as the system passed them; false
// when the command line cannot be read.
bool WideArguments(std::vector<std::wstring>& args);

// The status Windows gives a program that Ctrl+C ended (STATUS_CONTROL_C_EXIT;
// a shell under Wine sees 58).
constexpr UINT kCtrlCExit = 0xC000013A;

// From now on the console's events ask for a stop instead of ending the
// program:
// - the first Ctrl+C or Ctrl+Break sets the stop and the program goes on
//   to end in its own way;
// - another Ctrl+C or Ctrl+Break while that stop is still being handled
//   ends the process at once with kCtrlCExit (TerminateProcess: nothing of
//   the C runtime runs, so nothing can wait on its locks);
// - a closed console, a logoff or a shutdown sets the stop and holds the
//   system's end of the process back (a few seconds on Windows) until the
//   program has ended in its own way, with its own exit code.
// Without this call Ctrl+C ends the program at once with kCtrlCExit.
void CatchStop();

// Asks for the same stop from within the program (e.g. its input ended).
void AskStop();

// True once a stop was asked for.
bool StopAsked();

// A manual-reset event set by the stop, for waits that it should end.
HANDLE StopEvent();

// How the bytes given to WriteOut are text: `decoder` turns them into
// UTF-8, which a console gets as UTF-16 (WriteConsoleW, so that it shows
// them whatever its code page); redirected output gets that UTF-8 when
// `utf8` is true, else the bytes exactly as they are. Until this is called,
// the bytes go out as they are everywhere. Text that is UTF-8 already goes
// with kBytesDecoder and `utf8` true.
void SetOutputText(const Decoder& decoder, bool utf8);

// How many U+FFFD characters the decoder has written so far for bytes
// that are no character; the count starts again at 0 after each call.
std::size_t TakeOutputReplacements();

// All of the bytes to standard output, as SetOutputText says. On failure,
// `error` is the failing write's own error, read right after it (0 when it
// succeeded yet took no byte). Throws std::bad_alloc when the text's
// conversion does not fit in memory (never before SetOutputText).
bool WriteOut(const char* bytes, std::size_t size, DWORD& error);

// What a failed write's error says, for a message.
std::string WriteFailure(DWORD error);

// The errors by which a reader that closed its pipe shows: the end of the
// pipe, not a fault.
bool ReaderGone(DWORD error);

// A line of UTF-8 text and a line end to standard output: UTF-16 to a
// console, the bytes anywhere else. False when it could not be written.
bool PrintLine(const std::string& utf8);
