// Writing a recording: the file's header, then each frame as bytes to
// append. A frame is a delta against the one before it, or whole: the first
// content after a start or a gap, one whose delta is no smaller, and one
// from time to time so that a reader need not go back far to seek.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/recording_format.h"
#include "model/recording_read.h"

// What the writer remembers between frames.
struct RecordingWriter {
    FrameState last_state;        // Absent before the first frame
    ByteString last_content;      // the base of the next delta
    std::size_t deltas_since_whole;
    std::uint64_t delta_bytes_since_whole;
};

// The fresh state: the next content frame is whole.
RecordingWriter NewRecordingWriter();

// The 12 bytes a recording starts with.
ByteString RecordingFileHeader();

// The frame's bytes, ready to append. `content` matters only for
// FrameState::Content; an empty content is recorded as FrameState::Empty.
ByteString EncodeFrame(RecordingWriter& writer, std::int64_t utc_ms, int offset_minutes, FrameState state,
                       const ByteString& content);

// Continuing a file: reads the image of an existing recording and sets
// `writer` to follow its last frame. `keep` is how many bytes of the file to
// keep (a torn last frame is cut off; `cut` says how many bytes); a `keep`
// below kRecordingHeaderBytes means the header itself was torn, and is to be
// written again. Whole or Cut when it can go on; else the fault
// (model/recording_read.h), with the reason in `error`.
RecordingStatus ResumeRecording(const char* image, std::size_t size, RecordingWriter& writer, std::size_t& keep,
                                std::size_t& cut, std::string& error);
