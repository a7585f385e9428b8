// Any bytes as the file of a recording (after a first byte that says how to
// take them): reading stays inside the file, asks for no more memory than a
// frame's bytes justify, ends in a status that agrees with where it stopped,
// what it read is written and read back the same, and a seek to the last
// frame finds what the whole read found. The rest, split in
// two, is a pair of contents whose delta turns the first into the second.
//
// The first byte's low bit asks for the frames' checksums to be made right
// before the read, so that the fuzzer gets past them to the sizes, kinds and
// deltas behind them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "model/crc32.h"
#include "model/frame_delta.h"
#include "model/recording_read.h"
#include "model/recording_write.h"

namespace {

void PutU32(char* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Walks the frames by their sizes and writes both checksums of each frame
// that fits.
void RepairChecksums(std::string& file)
{
    for (std::size_t at = kRecordingHeaderBytes; at + kFrameHeaderBytes <= file.size();) {
        char* p = file.data() + at;
        PutU32(p + 15, Crc32(p, 15));
        std::uint32_t payload;
        std::memcpy(&payload, p, 4);
        const std::uint64_t end = std::uint64_t(kFrameHeaderBytes) + payload;
        if (end + kFrameCrcBytes > file.size() - at)
            break;
        PutU32(p + end, Crc32(p, std::size_t(end)));
        at += std::size_t(end) + kFrameCrcBytes;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Exactly the input's bytes on the heap, so a read past them is caught.
    std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        RepairChecksums(file);

    RecordingCursor c;
    RecordingWriter w = NewRecordingWriter();
    std::string again = RecordingFileHeader();
    if (OpenRecording(file.data(), file.size(), c)) {
        std::size_t previous = 0;
        for (std::size_t at = c.position; NextFrame(c); at = c.position) {
            const std::size_t frame_bytes = c.position - at;
            FUZZ_CHECK(c.position <= file.size());
            // A whole frame holds at most its own bytes; a delta at most the
            // previous content and its own bytes.
            FUZZ_CHECK(c.frame.content.size() <= previous + frame_bytes);
            FUZZ_CHECK(c.kind != kFrameWhole || c.frame.content.size() <= frame_bytes);
            FUZZ_CHECK(c.frame.state == FrameState::Content || c.frame.content.empty());
            previous = c.frame.content.size();
            again += EncodeFrame(w, c.frame.utc_ms, c.frame.offset_minutes, c.frame.state, c.frame.content);
        }
    }
    FUZZ_CHECK(c.position <= file.size());
    if (c.status == RecordingStatus::Whole)
        FUZZ_CHECK(c.position == file.size());
    if (c.status == RecordingStatus::Cut)
        FUZZ_CHECK((c.bytes_cut == file.size() - c.position && c.bytes_cut > 0) || file.size() == 0);
    FUZZ_CHECK((c.status == RecordingStatus::Whole || c.status == RecordingStatus::Cut) == c.error.empty());

    // What was read, written again, reads the same.
    const RecordingRead first = ReadRecording(file.data(), file.size());
    const RecordingRead second = ReadRecording(again.data(), again.size());
    FUZZ_CHECK(second.status == RecordingStatus::Whole);
    FUZZ_CHECK(first.frames.size() == second.frames.size());
    for (std::size_t i = 0; i < first.frames.size(); ++i) {
        const RecordedFrame& a = first.frames[i];
        const RecordedFrame& b = second.frames[i];
        FUZZ_CHECK(a.utc_ms == b.utc_ms && a.offset_minutes == b.offset_minutes);
        FUZZ_CHECK(a.state == b.state && a.content == b.content);
    }

    // Seeking to the last frame, from the whole frame before it, finds the
    // same frame and the same end.
    RecordingCursor last;
    const bool found = SeekFrame(file.data(), file.size(), 0, last);
    FUZZ_CHECK(last.status == first.status);
    FUZZ_CHECK(found == (!first.frames.empty() && first.error.empty()));
    if (found) {
        FUZZ_CHECK(last.frame.state == first.frames.back().state && last.frame.content == first.frames.back().content);
        FUZZ_CHECK(last.frame.utc_ms == first.frames.back().utc_ms);
    }

    // The delta between the two halves of the file.
    const std::string before = file.substr(0, file.size() / 2), after = file.substr(file.size() / 2);
    const std::string delta = MakeDelta(before, after);
    std::string made;
    FUZZ_CHECK(ApplyDelta(before, delta.data(), delta.size(), made));
    FUZZ_CHECK(made == after);
    return 0;
}
