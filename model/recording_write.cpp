/*
 * Produces a recording's bytes: RecordingFileHeader once, then EncodeFrame for each state.
 * EncodeFrame lays out a frame's header, payload and two CRCs, and chooses a delta or a whole
 * frame from what the RecordingWriter keeps of the frame before. ResumeRecording rebuilds that
 * state by reading an existing file, so that appended frames continue its delta chain and its
 * limits.
 */
#include "model/recording_write.h"

#include <cstring>
#include <utility>

#include "model/crc32.h"
#include "model/frame_delta.h"
#include "model/recording_read.h"

namespace {

// A whole frame at the latest after this many deltas, so that a reader who
// seeks applies at most this many to reach any frame...
constexpr std::size_t kMostDeltas = 255;
// ...or once the deltas since the last whole frame hold this many times its
// size, so that whole frames add at most a quarter to what deltas cost.
constexpr std::uint64_t kDeltaBytesPerWhole = 4;

void PutU32(char* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// The header CRC over the first 15 bytes is written before the payload is copied; the frame CRC
// then covers header and payload, and the offset is narrowed to 16 bits.
ByteString Frame(FrameKind kind, std::int64_t utc_ms, int offset_minutes, const char* payload, std::size_t size)
{
    ByteString out(kFrameHeaderBytes + size + kFrameCrcBytes, '\0');
    char* p = out.data();
    PutU32(p, std::uint32_t(size));
    p[4] = char(kind);
    std::memcpy(p + 5, &utc_ms, 8);
    const auto offset = std::int16_t(offset_minutes);
    std::memcpy(p + 13, &offset, 2);
    PutU32(p + 15, Crc32(p, 15));
    if (size)
        std::memcpy(p + kFrameHeaderBytes, payload, size);
    PutU32(p + kFrameHeaderBytes + size, Crc32(p, kFrameHeaderBytes + size));
    return out;
}

} // namespace

RecordingWriter NewRecordingWriter()
{
    return {FrameState::Absent, {}, 0, 0};
}

ByteString RecordingFileHeader()
{
    ByteString out(kRecordingMagic, sizeof kRecordingMagic);
    out.resize(kRecordingHeaderBytes);
    PutU32(out.data() + 8, kRecordingVersion);
    return out;
}

ByteString EncodeFrame(RecordingWriter& w, std::int64_t utc_ms, int offset_minutes, FrameState state,
                       const ByteString& content)
{
    // Any frame without content clears the base, so the next content after it is written whole.
    if (state == FrameState::Content && content.empty())
        state = FrameState::Empty;
    if (state != FrameState::Content) {
        w.last_state = state;
        w.last_content.clear();
        return Frame(state == FrameState::Absent ? kFrameAbsent : kFrameEmpty, utc_ms, offset_minutes, nullptr, 0);
    }
    ByteString out;
    // A delta is used only when it is smaller than the content and keeps the delta bytes since the
    // last whole frame within four times this content's size; e.g. 3900 bytes so far plus a
    // 150-byte delta of a 1000-byte content makes 4050 > 4000, so a whole frame is written.
    if (w.last_state == FrameState::Content && w.deltas_since_whole < kMostDeltas) {
        const ByteString delta = MakeDelta(w.last_content, content);
        if (delta.size() < content.size() &&
            w.delta_bytes_since_whole + delta.size() <= kDeltaBytesPerWhole * content.size()) {
            out = Frame(kFrameDelta, utc_ms, offset_minutes, delta.data(), delta.size());
            ++w.deltas_since_whole;
            w.delta_bytes_since_whole += delta.size();
        }
    }
    if (out.empty()) {
        out = Frame(kFrameWhole, utc_ms, offset_minutes, content.data(), content.size());
        w.deltas_since_whole = 0;
        w.delta_bytes_since_whole = 0;
    }
    w.last_state = FrameState::Content;
    w.last_content = content;
    return out;
}

RecordingStatus ResumeRecording(const char* image, std::size_t size, RecordingWriter& w, std::size_t& keep,
                                std::size_t& cut, std::string& error)
{
    w = NewRecordingWriter();
    RecordingCursor c;
    bool opened = OpenRecording(image, size, c);
    for (std::size_t at = c.position; opened && NextFrame(c); at = c.position) {
        if (c.kind == kFrameDelta) {
            ++w.deltas_since_whole;
            // A delta's payload size is the frame's span less its header and CRC, the same amount
            // EncodeFrame adds.
            w.delta_bytes_since_whole += c.position - at - kFrameHeaderBytes - kFrameCrcBytes;
        } else {
            w.deltas_since_whole = 0;
            w.delta_bytes_since_whole = 0;
        }
    }
    if (c.status != RecordingStatus::Whole && c.status != RecordingStatus::Cut) {
        error = c.error;
        return c.status;
    }
    w.last_state = c.frame.state;
    w.last_content = std::move(c.frame.content);
    // When the header itself was cut, position is still 0, so keep is 0 and cut is the whole size.
    keep = c.position;
    cut = c.bytes_cut;
    return c.status;
}
