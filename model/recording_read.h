// Reading a recording from the image of its file (all of it, or the part
// written so far), one frame at a time or all at once. Reading never leaves
// the image, and asks for no more memory than a frame's own bytes (a whole
// frame) or the previous content plus them (a delta) justify.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/recording_format.h"

// How a read ended. Whole and Cut are good ends: every frame before the
// end was read. The others are faults.
enum class RecordingStatus {
    Whole,          // the image ends after a frame
    Cut,            // the image ends inside its header or its last frame
    NotARecording,  // no recording's magic bytes at the start
    UnknownVersion, // a format version this reader does not know
    BadChecksum,    // a frame's header or bytes fail their CRC
    SizePastEnd,    // a size runs past the end, yet a whole frame follows
    DeltaOutside,   // a delta's edits leave the previous content or the frame
    BadFrame,       // a frame of no known kind, or a payload its kind forbids
};

// True for the faults of a file that is a recording of this version, but
// damaged (the others: not a recording, or of an unknown version).
bool IsDamaged(RecordingStatus status);

// A read in progress. `frame` is the frame just read, and the base of the
// next delta.
struct RecordingCursor {
    const char* image;
    std::size_t size;
    std::size_t position;     // where the next frame starts
    std::size_t frames;       // frames read so far
    FrameKind kind;           // the last frame's kind as stored
    RecordedFrame frame;
    RecordingStatus status;   // Whole while reading goes on
    std::size_t bytes_cut;    // for Cut: the bytes after the last whole frame
    std::string error;        // for a fault: what and where, for a message
    bool sizes_only;          // checks every frame, yet makes no content (SeekFrame)
    std::size_t content_size; // the last frame's content size, made or not
};

// Starts a read at the image's header. False when the image ends inside the
// header (Cut) or the header is not one this reader takes.
bool OpenRecording(const char* image, std::size_t size, RecordingCursor& cursor);

// Reads the next frame into cursor.frame. False at the end (status Whole or
// Cut) or at a fault (its status and error). Throws std::bad_alloc when the
// content does not fit in memory.
bool NextFrame(RecordingCursor& cursor);

// Frame `number` (from 1; 0 for the last) in cursor.frame, made from the
// last whole frame before it: every frame up to it is checked, but only
// the deltas since that whole frame are applied. For the last frame, the
// cursor's status and bytes_cut tell how the file ends. False at a fault
// (its status and error), or when there are fewer frames (status Whole or
// Cut, and `frames` says how many).
bool SeekFrame(const char* image, std::size_t size, std::size_t number, RecordingCursor& cursor);

// A whole read: every frame, and how the read ended. `valid_end` is where
// the last good frame ends (the header's end when there is none; 0 when the
// header itself is cut or wrong), where an appender continues.
struct RecordingRead {
    std::vector<RecordedFrame> frames;
    RecordingStatus status;
    std::size_t bytes_cut;
    std::size_t valid_end;
    std::string error;
};

RecordingRead ReadRecording(const char* image, std::size_t size);
