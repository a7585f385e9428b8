// ridava-dump --recording FILE: a recording (model/recording_read.h) in
// place of the live block, for every mode. Single prints take one frame of
// it; a watch takes its frames in order, with their recorded times.
#pragma once

#include <cstdint>
#include <string>

#include "model/recording_read.h"
#include "tools/dump_watch.h"

// The recording's file, read whole and checked to its end. kDone, or with
// the reason on standard error: 3 when FILE cannot be read, 5 when it does
// not fit in memory, 12 when it is not a recording or of a version this
// program does not know, 13 when it is damaged. A cut end is read up to its
// cut, with a note on standard error.
int OpenRecordingFile(const std::wstring& path);

// Which frame a single print takes: with `at` the one in force at that
// point (the last at or before it: seconds from the start, or a clock time),
// with `frame` frame N (from 1), else the last. The frame stands in for the
// block of ReadBlock (tools/dump_modes.h). kDone, or 2 for a point or a
// number that cannot be read, 1 when no frame is there.
int ChooseRecordedFrame(const std::wstring* at, const std::wstring* frame);

// The recording's frames in order, as a watch reads the block: every frame,
// or with `seconds` above 0 the frame in force every `seconds` of recorded
// time from the first frame's. Ends after the last frame, or at Ctrl+C.
WatchSource RecordedFrames(double seconds);

// The time of the recording's first frame (0 without frames).
std::int64_t RecordingStart();

// --info: what the recording holds, as lines of text on standard output.
int PrintRecordingInfo();
