// ridava-dump's modes: each reads the block, writes what it makes of it and
// returns the program's exit code, with the reason on standard error. The
// modes for scripts (--get, --json) are in dump_scripts, every watch in
// dump_watch; they use the shared pieces declared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/clock_text.h"
#include "model/recording_format.h"
#include "model/snapshot.h"
#include "model/view_text.h"

enum DumpExit {
    kDone = 0,
    kNothingToShow = 1, // no block, or an empty one
    kBadUsage = 2,
    kCannotWrite = 3,   // FILE or standard output
    kNamesMissing = 4,  // a NAME of --get is not in the table
    kNoMemory = 5,
    kNoVersion = 6,     // the program has no version resource to tell
    kNotARecording = 12,    // --recording or --append: not a recording, or of an unknown version
    kDamagedRecording = 13, // --recording or --append: the recording is damaged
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

// The pieces the modes share.

// The block, or an exit code with the reason on standard error: kNoMemory
// when its copy does not fit, kNothingToShow when it is absent or empty.
int ReadBlock(ByteString& snapshot);

// From now on ReadBlock takes this frame of a recording (frame `number`,
// from 1) in place of the live block, once.
void UseRecordedFrame(RecordedFrame frame, std::size_t number);

// The block read and made a snapshot, parsed when `with_table`; exit codes
// as ReadBlock's.
int ReadSnapshot(Snapshot& snapshot, bool with_table);

// kNoMemory, with "not enough memory for N bytes" on standard error.
int NoMemory(std::uint64_t bytes);

// The clock now: UTC and the local offset (model/clock_text.h).
ClockTime Now();

// For every watch: one line on standard error when the block goes away or
// holds no content, and one when it has content again. `read` and `empty`
// tell what the last read found, at `time`.
void NoteBlockPresence(bool read, bool empty, ClockTime time);

// The note on standard error after a print that wrote U+FFFD for bytes the
// code page has no character for (none when `replacements` is 0).
void NoteReplacements(std::size_t replacements);
