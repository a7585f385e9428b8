// A recording of the block over time: the layout its writer and its reader
// share (docs/recording.md tells it byte by byte).
//
//   file   = header, then frames one after the other
//   header = the 8 magic bytes, then the format version (u32)
//   frame  = size P (u32), kind (u8), UTC time in ms (i64), local offset in
//            minutes east of UTC (i16), header CRC-32 (u32) of the 15 bytes
//            before it, P payload bytes, frame CRC-32 (u32) of everything
//            of the frame before it
// Numbers are little-endian. The header CRC guards the size: a size that
// runs past the end of the file under a good header CRC is a cut end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/shared_block.h"

// 0x89 keeps the file from being taken for text; the CR LF and the LF
// catch a copy that changed line ends; 0x1A stops a DOS `type`.
constexpr char kRecordingMagic[8] = {'\x89', 'R', 'D', 'V', '\r', '\n', '\x1A', '\n'};
constexpr std::uint32_t kRecordingVersion = 1;
constexpr std::size_t kRecordingHeaderBytes = 12;

// size, kind, time, offset, header CRC
constexpr std::size_t kFrameHeaderBytes = 4 + 1 + 8 + 2 + 4;
constexpr std::size_t kFrameCrcBytes = 4;

// What a frame's payload is.
enum FrameKind : std::uint8_t {
    kFrameAbsent = 0, // no block; no payload
    kFrameEmpty = 1,  // a block without content; no payload
    kFrameWhole = 2,  // the content itself
    kFrameDelta = 3,  // the content as edits of the previous frame's (frame_delta.h)
};

// What the block was in a frame.
enum class FrameState { Absent, Empty, Content };

struct RecordedFrame {
    std::int64_t utc_ms;      // milliseconds since 1970-01-01 00:00 UTC
    int offset_minutes;       // local time minus UTC, in minutes
    FrameState state;
    ByteString content;       // every byte, NULs included; empty unless Content
};
