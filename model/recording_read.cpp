/*
 * Reads a recording image one frame at a time through a RecordingCursor. OpenRecording checks the
 * magic and the version and places the cursor after the file header. Each NextFrame then checks
 * one frame's header CRC, its size against the bytes left and its frame CRC before decoding it
 * into cursor.frame, which is also the base the next delta applies to. Once a cursor's status
 * leaves Whole, it reads nothing more. SeekFrame first checks every frame with sizes_only, then
 * reads again from the last whole frame, and ReadRecording collects every frame and notes where
 * the good bytes end.
 */
#include "model/recording_read.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "model/crc32.h"
#include "model/frame_delta.h"

namespace {

// memcpy reads the four bytes without any alignment need, since a frame can start at any byte.
std::uint32_t U32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // little-endian, as every target of ours
}

// Always returns false, so a caller can return it directly; frames are counted from 1, so a fault
// in the third frame reads "frame 3 at byte N" with N at that frame's start.
bool Fault(RecordingCursor& c, RecordingStatus status, const std::string& what)
{
    c.status = status;
    c.error = "frame " + std::to_string(c.frames + 1) + " at byte " + std::to_string(c.position) + ": " + what;
    return false;
}

bool HeaderChecks(const char* p)
{
    return Crc32(p, kFrameHeaderBytes - 4) == U32(p + kFrameHeaderBytes - 4);
}

// Whether a whole frame starts anywhere in (from, size): a header whose CRC
// holds, of a frame that ends within the file. The header's CRC is taken as
// enough (a chance of one in 2^32 at each place), so that the search stays
// linear in the file's size whatever the file holds.
bool WholeFrameAfter(const char* image, std::size_t size, std::size_t from)
{
    // The size test is done in 64 bits so that a size near 2^32 cannot wrap, and it compares
    // against size - q, the bytes from q on.
    for (std::size_t q = from + 1; q + kFrameHeaderBytes + kFrameCrcBytes <= size; ++q) {
        const char* p = image + q;
        if (HeaderChecks(p) && std::uint64_t(kFrameHeaderBytes) + U32(p) + kFrameCrcBytes <= size - q)
            return true;
    }
    return false;
}

} // namespace

bool IsDamaged(RecordingStatus status)
{
    return status == RecordingStatus::BadChecksum || status == RecordingStatus::SizePastEnd ||
           status == RecordingStatus::DeltaOutside || status == RecordingStatus::BadFrame;
}

bool OpenRecording(const char* image, std::size_t size, RecordingCursor& c)
{
    // A full reset: position 0 is what NextFrame takes for a cursor that never opened, and
    // sizes_only starts false.
    c = RecordingCursor{image, size, 0, 0, kFrameAbsent, {0, 0, FrameState::Absent, {}}, RecordingStatus::Whole, 0, {},
                        false, 0};
    // Only as many magic bytes as the image holds are compared, so a 5-byte image that matches
    // gives Cut with bytes_cut 5, not NotARecording; an empty image gives Cut with bytes_cut 0.
    const std::size_t magic = std::min(size, sizeof kRecordingMagic);
    if (magic > 0 && std::memcmp(image, kRecordingMagic, magic) != 0) {
        c.status = RecordingStatus::NotARecording;
        c.error = "not a recording (its first bytes are not a recording's)";
        return false;
    }
    if (size < kRecordingHeaderBytes) {
        c.status = RecordingStatus::Cut;
        c.bytes_cut = size;
        return false;
    }
    const std::uint32_t version = U32(image + 8);
    if (version != kRecordingVersion) {
        c.status = RecordingStatus::UnknownVersion;
        c.error = "a recording of format version " + std::to_string(version) + "; this program reads version " +
                  std::to_string(kRecordingVersion);
        return false;
    }
    c.position = kRecordingHeaderBytes;
    return true;
}

bool NextFrame(RecordingCursor& c)
{
    if (c.status != RecordingStatus::Whole || c.position < kRecordingHeaderBytes)
        return false;
    const std::size_t left = c.size - c.position;
    if (left == 0)
        return false;
    const char* p = c.image + c.position;
    if (left < kFrameHeaderBytes) {
        c.status = RecordingStatus::Cut;
        c.bytes_cut = left;
        return false;
    }
    // Kept in 64 bits: 19 + (2^32 - 1) + 4 cannot wrap, even where size_t is 32 bits.
    const std::uint64_t payload = U32(p);
    const std::uint64_t whole = kFrameHeaderBytes + payload + kFrameCrcBytes;
    // With a bad header CRC the size cannot be trusted: if it runs past the end while a whole
    // frame still starts later, the damage lies inside the file (SizePastEnd), otherwise
    // BadChecksum.
    if (!HeaderChecks(p)) {
        if (whole > left && WholeFrameAfter(c.image, c.size, c.position))
            return Fault(c, RecordingStatus::SizePastEnd,
                         "its size (" + std::to_string(payload) + " bytes) runs past the end of the file, yet a whole frame follows");
        return Fault(c, RecordingStatus::BadChecksum, "the checksum of its header fails");
    }
    // Under a good header CRC, a size past the end means the writing stopped mid-frame: Cut,
    // counting every byte after the last whole frame.
    if (whole > left) {
        c.status = RecordingStatus::Cut;
        c.bytes_cut = left;
        return false;
    }
    const std::size_t crc_at = kFrameHeaderBytes + std::size_t(payload);
    if (Crc32(p, crc_at) != U32(p + crc_at))
        return Fault(c, RecordingStatus::BadChecksum, "its checksum fails");

    const auto kind = static_cast<unsigned char>(p[4]);
    std::int64_t utc_ms;
    std::memcpy(&utc_ms, p + 5, 8);
    std::int16_t offset;
    std::memcpy(&offset, p + 13, 2);
    const char* body = p + kFrameHeaderBytes;
    switch (kind) {
    case kFrameAbsent:
    case kFrameEmpty:
        if (payload != 0)
            return Fault(c, RecordingStatus::BadFrame, "a frame without content holds " + std::to_string(payload) + " bytes");
        c.frame.state = kind == kFrameAbsent ? FrameState::Absent : FrameState::Empty;
        c.frame.content.clear();
        c.content_size = 0;
        break;
    case kFrameWhole:
        // With sizes_only the payload is checked but not copied, while content_size still follows
        // it, so a later delta can be checked against that size.
        if (!c.sizes_only)
            c.frame.content.assign(body, std::size_t(payload));
        c.content_size = std::size_t(payload);
        c.frame.state = payload ? FrameState::Content : FrameState::Empty;
        break;
    case kFrameDelta: {
        if (c.frame.state != FrameState::Content || c.frames == 0)
            return Fault(c, RecordingStatus::DeltaOutside, "a delta without a content before it");
        ByteString next;
        std::size_t next_size = 0;
        // The result goes into a separate string, so cursor.frame stays as it was until the delta
        // is known to be good.
        const bool ok = c.sizes_only ? CheckDelta(c.content_size, body, std::size_t(payload), next_size)
                                     : ApplyDelta(c.frame.content, body, std::size_t(payload), next);
        if (!ok)
            return Fault(c, RecordingStatus::DeltaOutside, "its delta points outside the frame it changes");
        if (!c.sizes_only) {
            next_size = next.size();
            c.frame.content = std::move(next);
        }
        c.content_size = next_size;
        c.frame.state = next_size == 0 ? FrameState::Empty : FrameState::Content;
        break;
    }
    default:
        return Fault(c, RecordingStatus::BadFrame, "a frame of unknown kind " + std::to_string(kind));
    }
    // Kind, time, offset and position change only after every check passed, so a fault leaves
    // position at the start of the bad frame.
    c.kind = FrameKind(kind);
    c.frame.utc_ms = utc_ms;
    c.frame.offset_minutes = offset;
    c.position += std::size_t(whole);
    ++c.frames;
    return true;
}

bool SeekFrame(const char* image, std::size_t size, std::size_t number, RecordingCursor& c)
{
    RecordingCursor scan;
    if (!OpenRecording(image, size, scan)) {
        c = std::move(scan);
        return false;
    }
    scan.sizes_only = true;
    // whole_at and whole_frames hold where the last non-delta frame starts and how many frames
    // come before it; number 0 runs the scan to the end.
    std::size_t whole_at = scan.position, whole_frames = 0;
    for (std::size_t at = scan.position; number == 0 || scan.frames < number; at = scan.position) {
        if (!NextFrame(scan))
            break;
        if (scan.kind != kFrameDelta)
            whole_at = at, whole_frames = scan.frames - 1;
    }
    if ((scan.status != RecordingStatus::Whole && scan.status != RecordingStatus::Cut) || scan.frames == 0 ||
        scan.frames < number) {
        c = std::move(scan);
        return false;
    }
    // The frames were checked: from the whole frame on, they read again.
    OpenRecording(image, size, c);
    // E.g. for frame 10 after a whole frame 7, frames starts at 6, so only frames 7 to 10 are read
    // again and their deltas applied.
    c.position = whole_at;
    c.frames = whole_frames;
    while (c.frames < scan.frames && NextFrame(c)) {
    }
    // The second read stops at the frame asked for, before any cut tail, so the scan's ending is
    // copied over.
    c.status = scan.status;
    c.bytes_cut = scan.bytes_cut;
    return true;
}

RecordingRead ReadRecording(const char* image, std::size_t size)
{
    RecordingRead read{{}, RecordingStatus::Whole, 0, 0, {}};
    RecordingCursor c;
    if (OpenRecording(image, size, c)) {
        while (NextFrame(c))
            read.frames.push_back(c.frame);
    }
    // A failed open leaves valid_end at 0; otherwise it is the end of the last frame that read
    // cleanly, even after a fault.
    read.status = c.status;
    read.bytes_cut = c.bytes_cut;
    read.valid_end = c.position;
    read.error = c.error;
    return read;
}
