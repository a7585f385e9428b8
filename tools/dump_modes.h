// ridava-dump's modes: each reads the block, writes what it makes of it and
// returns the program's exit code, with the reason on standard error.
#pragma once

#include <cstddef>
#include <string>

#include "model/view_text.h"

enum DumpExit { kDone = 0, kNothingToShow = 1, kBadUsage = 2, kCannotWrite = 3, kNoMemory = 5 };

// Bytes to standard output: kDone, or kCannotWrite with the reason (none
// when the reader went away: nobody is left to tell).
int Output(const char* bytes, std::size_t size);

// The rendering in `mode`, or with `status` the status line and CR LF.
int Print(DisplayMode mode, bool status);

// The block's exact content to `path`, through a temporary file beside it.
int Save(const std::wstring& path);

// The rendering of every new content, every `seconds`, until Ctrl+C or a
// closed output.
int Watch(double seconds, DisplayMode mode);
