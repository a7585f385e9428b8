// ridava-dump's modes: each reads the block, writes what it makes of it and
// returns the program's exit code, with the reason on standard error. The
// modes for scripts (--get, --json, --changes) are in dump_scripts and use
// the shared pieces declared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/view_text.h"

enum DumpExit {
    kDone = 0,
    kNothingToShow = 1, // no block, or an empty one
    kBadUsage = 2,
    kCannotWrite = 3,   // FILE or standard output
    kNamesMissing = 4,  // a NAME of --get is not in the table
    kNoMemory = 5,
    kNoVersion = 6,     // the program has no version resource to tell
};

// Bytes to standard output: kDone, or kCannotWrite with the reason (none
// when the reader went away: nobody is left to tell), or kNoMemory when
// their conversion for the output (tools/console_frame.h) does not fit in
// memory.
int Output(const char* bytes, std::size_t size);

// The rendering in `mode`, or with `status` the status line and CR LF.
int Print(DisplayMode mode, bool status);

// The block's exact content to `path`, through a temporary file beside it.
int Save(const std::wstring& path);

// The rendering of every new content, every `seconds`, until Ctrl+C or a
// closed output.
int Watch(double seconds, DisplayMode mode);

// The pieces the modes share.

// The block, or an exit code with the reason on standard error: kNoMemory
// when its copy does not fit, kNothingToShow when it is absent or empty.
int ReadBlock(ByteString& snapshot);

// kNoMemory, with "not enough memory for N bytes" on standard error.
int NoMemory(std::uint64_t bytes);

// The separator line that --watch writes before each print.
std::string SeparatorLine();

// The local time with its offset from UTC, to the millisecond:
// "2026-12-12T21:40:49.123+09:00".
std::string LocalTimeText();

// For every watch: one line on standard error when the block goes away or
// holds no content, and one when it has content again. `read` and `empty`
// tell what the last read found.
void NoteBlockPresence(bool read, bool empty);

// The note on standard error after a print that wrote U+FFFD for bytes the
// code page has no character for (none when `replacements` is 0).
void NoteReplacements(std::size_t replacements);
