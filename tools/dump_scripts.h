// ridava-dump's output for scripts and logs: one value at a time, JSON,
// only what changed, and the notes that go with them on standard error.
// Every print goes through the frame's WriteOut (tools/console_frame.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The exit codes these modes add to ridava-dump's (0 done, 1 no block or an
// empty one, 3 standard output or FILE cannot be written).
constexpr int kNamesMissing = 4;

// The code page of --codepage N: a plain decimal number naming a readable
// code page (platform/code_page_text.h).
bool ParseCodePage(const std::wstring& text, unsigned& code_page);

// --get: each value's bytes then CR LF, or with `json` each as a JSON string
// on its line, in the order asked. Names are UTF-16 from the command line,
// looked up as bytes of `code_page`; a name the code page cannot spell is
// missing. Any missing name: nothing on standard output, each missing name
// on standard error, kNamesMissing.
int PrintValues(const std::vector<std::wstring>& names, unsigned code_page, bool json);

// --json: the table, or with `status` the two numbers, as one JSON line.
int PrintJson(bool status, unsigned code_page);

// --watch with --changes and/or --json: reads every `seconds` until a stop
// or until the reader of standard output is gone. Text (--changes): the
// grouped report first, then the lines of what changed; JSON Lines: the
// table at each change of the table or of its numbers, or with `changes`
// the table first, then what changed.
int WatchForScripts(double seconds, bool json, bool changes, unsigned code_page);

// For every watch: one line on standard error when the block goes away or
// holds no content, and one when it has content again. `read` and `empty`
// tell what the last read found.
void NoteBlockPresence(bool read, bool empty);

// The note on standard error after a print that wrote U+FFFD for bytes the
// code page has no character for (none when `replacements` is 0).
void NoteReplacements(std::size_t replacements);
