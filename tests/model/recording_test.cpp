/*
 * Checks the recording format from end to end. A 12-byte file header comes first. Each frame has a
 * 19-byte head with the payload size in bytes 0 to 3, the kind at byte 4 and a CRC-32 of bytes 0
 * to 14 at byte 15, then the payload and a CRC-32 of everything before it. One RecordingWriter
 * carries state across frames so that EncodeFrame can write deltas. ReadRecording, the
 * OpenRecording and NextFrame cursor, SeekFrame and ResumeRecording must read the same bytes alike
 * and report damage with the same status.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/crc32.h"
#include "model/recording_read.h"
#include "model/recording_write.h"
#include "tests/model/bytes.h"

using namespace std::string_literals;

namespace {

// A block of `n` lines whose values carry `round`, so that each round
// changes every line's value a little.
ByteString Block(int n, int round)
{
    ByteString out;
    for (int i = 0; i < n; ++i) {
        out += 'g';
        out += std::to_string(i % 7);
        out += ".k";
        out += std::to_string(i);
        out += '\x01';
        out += std::to_string(i % 10 == 0 ? round : 0);
        out += "\r\n";
    }
    return out;
}

// Frames of every kind: content with bytes after a NUL and Shift_JIS, a gap
// (absent, empty), content again, growing, shrinking.
std::vector<RecordedFrame> SampleFrames()
{
    // Content changes in small steps so that later frames can be deltas. The times include a
    // negative offset and a time 1 ms before the epoch.
    return {
        {1765575649123, 540, FrameState::Content, Bytes("a.k␁\x93\xfa\x96\x7b␍␊␀after the NUL␀")},
        {1765575649223, 540, FrameState::Content, Bytes("a.k␁\x93\xfa\x96\x7b\x8c\xea␍␊␀after the NUL␀")},
        {1765575649323, 540, FrameState::Absent, ""},
        {1765575649423, 540, FrameState::Empty, ""},
        {1765575649523, -300, FrameState::Content, Block(300, 1)},
        {1765575649623, -300, FrameState::Content, Block(300, 2)},
        {1765575649723, -300, FrameState::Content, Block(300, 2) + Block(10, 3)},
        {1765575649823, 0, FrameState::Content, Block(100, 4)},
        {-1, -840, FrameState::Content, Block(100, 5)},
    };
}

// All frames share one writer, so each frame is encoded against the one before it. When ends is
// given, ends[i] receives the end of frame i+1, which is also where frame i+2 starts.
ByteString Record(const std::vector<RecordedFrame>& frames, std::vector<std::size_t>* ends = nullptr)
{
    RecordingWriter w = NewRecordingWriter();
    ByteString file = RecordingFileHeader();
    for (const RecordedFrame& f : frames) {
        file += EncodeFrame(w, f.utc_ms, f.offset_minutes, f.state, f.content);
        if (ends)
            ends->push_back(file.size());
    }
    return file;
}

void ExpectFrames(const std::vector<RecordedFrame>& got, const std::vector<RecordedFrame>& want, std::size_t n,
                  const std::string& context)
{
    // On a count mismatch, ASSERT_EQ returns from this helper, so the loop never indexes past got.
    ASSERT_EQ(got.size(), n) << context;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(got[i].utc_ms, want[i].utc_ms) << context << ", frame " << i;
        EXPECT_EQ(got[i].offset_minutes, want[i].offset_minutes) << context << ", frame " << i;
        EXPECT_EQ(int(got[i].state), int(want[i].state)) << context << ", frame " << i;
        EXPECT_EQ(Shown(got[i].content), Shown(want[i].content)) << context << ", frame " << i;
    }
}

// A frame laid out by hand, both CRCs right, for contents the writer never
// makes.
ByteString RawFrame(std::uint8_t kind, const ByteString& payload)
{
    // Only byte 4, the kind, is set in the head; the other bytes stay zero. The size is copied in
    // host byte order, and the head CRC covers bytes 0 to 14.
    ByteString f(19, '\0');
    const auto size = std::uint32_t(payload.size());
    std::memcpy(f.data(), &size, 4);
    f[4] = char(kind);
    const std::uint32_t head = Crc32(f.data(), 15);
    std::memcpy(f.data() + 15, &head, 4);
    f += payload;
    const std::uint32_t all = Crc32(f.data(), f.size());
    f.append(reinterpret_cast<const char*>(&all), 4);
    return f;
}

TEST(Crc32, GivesTheStandardCheckValue)
{
    // 0xCBF43926 is the standard CRC-32 check value for these nine digits. Empty input gives 0
    // because the initial and final inversions cancel.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    const std::string long_run(1000, 'x'); // through the eight-byte steps
    // A bit-at-a-time CRC-32 with the reflected polynomial 0xEDB88320, used as a reference for
    // Crc32's result.
    std::uint32_t bitwise = 0xFFFFFFFFu;
    for (unsigned char c : long_run) {
        bitwise ^= c;
        for (int b = 0; b < 8; ++b)
            bitwise = bitwise & 1 ? 0xEDB88320u ^ (bitwise >> 1) : bitwise >> 1;
    }
    EXPECT_EQ(Crc32(long_run.data(), long_run.size()), bitwise ^ 0xFFFFFFFFu);
}

TEST(Recording, ReadsBackEveryFrameExactly)
{
    const std::vector<RecordedFrame> frames = SampleFrames();
    const ByteString file = Record(frames);
    const RecordingRead read = ReadRecording(file.data(), file.size());
    EXPECT_EQ(int(read.status), int(RecordingStatus::Whole)) << read.error;
    EXPECT_EQ(read.valid_end, file.size());
    ExpectFrames(read.frames, frames, frames.size(), "whole file");
}

TEST(Recording, AFrameThatChangesLittleCostsLittleAndWholeFramesComeBack)
{
    RecordingWriter w = NewRecordingWriter();
    const ByteString first = Block(2000, 0);
    // The first frame has no previous content, so it is whole and larger than the content it
    // carries.
    ByteString file = RecordingFileHeader() + EncodeFrame(w, 0, 0, FrameState::Content, first);
    EXPECT_GT(file.size(), first.size());
    // One line of 2000 changes in each frame: a few bytes plus the frame's own.
    std::vector<FrameKind> kinds;
    // The first entry leaves out the 12-byte file header, so that sizes[i] is the size of frame i
    // alone.
    std::vector<std::size_t> sizes{file.size() - 12};
    for (int round = 1; round <= 300; ++round) {
        ByteString content = first;
        const std::string line = "g0.k0\x01" + std::to_string(round) + "\r\n";
        // Only the first line's value changes, from 0 to the round number.
        content.replace(0, content.find('\n') + 1, line);
        const ByteString frame = EncodeFrame(w, round, 0, FrameState::Content, content);
        sizes.push_back(frame.size());
        file += frame;
    }
    RecordingCursor c;
    ASSERT_TRUE(OpenRecording(file.data(), file.size(), c));
    while (NextFrame(c))
        kinds.push_back(c.kind);
    ASSERT_EQ(int(c.status), int(RecordingStatus::Whole)) << c.error;
    ASSERT_EQ(kinds.size(), 301u);
    EXPECT_EQ(kinds[0], kFrameWhole);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == kFrameDelta) {
            // Every frame spends 23 bytes on its head and trailing CRC, so a delta may use at most
            // 16 bytes for the change.
            EXPECT_LE(sizes[i], 23u + 16u) << "frame " << i;
        }
    }
    // A seek never has to apply more than 255 deltas.
    std::size_t run = 0, longest = 0;
    for (FrameKind k : kinds)
        longest = std::max(longest, run = k == kFrameDelta ? run + 1 : 0);
    EXPECT_EQ(longest, 255u);
}

TEST(Recording, SeeksToAnyFrameFromTheWholeFrameBeforeIt)
{
    // Deltas and whole frames: 600 frames of a block whose lines change.
    std::vector<RecordedFrame> frames = SampleFrames();
    // The nine sample frames come first, then 600 frames of 40 to 69 lines each.
    for (int round = 0; round < 600; ++round)
        frames.push_back({round, 0, FrameState::Content, Block(40 + round % 30, round)});
    std::vector<std::size_t> ends;
    const ByteString file = Record(frames, &ends);
    for (std::size_t number : {std::size_t(1), std::size_t(3), std::size_t(5), std::size_t(6), std::size_t(250),
                               std::size_t(300), frames.size() - 1, frames.size()}) {
        RecordingCursor c;
        ASSERT_TRUE(SeekFrame(file.data(), file.size(), number, c)) << number << ": " << c.error;
        ExpectFrames({c.frame}, {frames[number - 1]}, 1, "frame " + std::to_string(number));
        // After a seek, frames is the count of frames read and position is the offset where the
        // sought frame ends.
        EXPECT_EQ(c.frames, number);
        EXPECT_EQ(c.position, ends[number - 1]);
    }
    RecordingCursor last;
    // Number 0 seeks to the last complete frame. With 3 bytes cut off, the final frame is
    // incomplete, so the frame before it is returned.
    ASSERT_TRUE(SeekFrame(file.data(), file.size() - 3, 0, last));
    ExpectFrames({last.frame}, {frames[frames.size() - 2]}, 1, "the last frame before a cut");
    EXPECT_EQ(int(last.status), int(RecordingStatus::Cut));
    // The last frame starts at ends[n-2], and the file now stops 3 bytes before ends.back();
    // everything between counts as cut.
    EXPECT_EQ(last.bytes_cut, ends.back() - 3 - ends[ends.size() - 2]);

    RecordingCursor past;
    // A number past the last frame fails, yet the status stays Whole and frames tells how many
    // frames exist.
    EXPECT_FALSE(SeekFrame(file.data(), file.size(), frames.size() + 1, past));
    EXPECT_EQ(int(past.status), int(RecordingStatus::Whole));
    EXPECT_EQ(past.frames, frames.size());
    // Damage before the frame asked for is found, though no content is made.
    ByteString damaged = file;
    // ends[2] is the end of frame 3, so the flipped bit lies in a later frame. Seeking to frame 3
    // stops before it and succeeds, while seeking to the end reaches it.
    damaged[ends[2] + 30] ^= 1;
    EXPECT_FALSE(SeekFrame(damaged.data(), damaged.size(), 0, past));
    EXPECT_EQ(int(past.status), int(RecordingStatus::BadChecksum));
    EXPECT_TRUE(SeekFrame(damaged.data(), damaged.size(), 3, past));
}

TEST(Recording, RefusesDamageWithItsReason)
{
    const std::vector<RecordedFrame> frames = SampleFrames();
    std::vector<std::size_t> ends;
    const ByteString good = Record(frames, &ends);
    const std::size_t second = ends[0]; // where frame 2 (a delta) starts
    const auto with = [&](std::size_t at, const ByteString& bytes) {
        ByteString f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    const auto flipped = [&](std::size_t at) {
        ByteString f = good;
        f[at] = char(f[at] ^ 0x20);
        return f;
    };
    const ByteString header = RecordingFileHeader();
    // A valid first frame for the delta cases, which need a previous content to apply to.
    const ByteString whole_a = RawFrame(kFrameWhole, "abc");
    // In the offsets used here, 12 + 19 + 3 is the fourth payload byte of frame 1, 12 + 6 is a
    // byte of its head, second - 1 is the last byte of its trailing CRC, and second + 4 is frame
    // 2's kind. In the size cases the head CRC no longer fits the new size, unlike the
    // next-but-two test, where it is rewritten and the result is a cut.
    const struct {
        const char* name;
        ByteString file;
        RecordingStatus status;
        std::size_t frames_before; // read before the fault
    } cases[] = {
        {"a text file", "g.k\x01v\r\n", RecordingStatus::NotARecording, 0},
        {"a zip file", "PK\x03\x04\x14\x00\x00\x00\x08\x00\x00\x00"s, RecordingStatus::NotARecording, 0},
        {"line ends changed by a copy", with(4, "\n"), RecordingStatus::NotARecording, 0},
        {"version 2", with(8, "\x02"), RecordingStatus::UnknownVersion, 0},
        {"version 0", with(8, "\x00"s), RecordingStatus::UnknownVersion, 0},
        {"a byte of a frame's content changed", flipped(12 + 19 + 3), RecordingStatus::BadChecksum, 0},
        {"a frame's time changed", flipped(12 + 6), RecordingStatus::BadChecksum, 0},
        {"a frame's own checksum changed", flipped(second - 1), RecordingStatus::BadChecksum, 0},
        {"a later frame's kind changed", flipped(second + 4), RecordingStatus::BadChecksum, 1},
        {"a size past the end, a whole frame after it", with(12, "\xff\xff\xff\x7f"), RecordingStatus::SizePastEnd, 0},
        {"a size past the end, a whole frame after it, in a later frame", with(second + 1, "\xff\xff\xff"),
         RecordingStatus::SizePastEnd, 1},
        {"a delta first", header + RawFrame(kFrameDelta, "\x01\x00\x00\x01x"s), RecordingStatus::DeltaOutside, 0},
        {"a delta after a gap", header + whole_a + RawFrame(kFrameAbsent, "") + RawFrame(kFrameDelta, "\x01\x01\x00\x00"s),
         RecordingStatus::DeltaOutside, 2},
        {"a delta that keeps past the previous content", header + whole_a + RawFrame(kFrameDelta, "\x04\x04\x00\x00"s),
         RecordingStatus::DeltaOutside, 1},
        {"a delta that inserts past its frame", header + whole_a + RawFrame(kFrameDelta, "\x05\x00\x00\x05x"s),
         RecordingStatus::DeltaOutside, 1},
        {"a delta that declares 4 GiB", header + whole_a + RawFrame(kFrameDelta, "\x80\x80\x80\x80\x10\x03\x00\x00"s),
         RecordingStatus::DeltaOutside, 1},
        {"a frame of kind 7", header + whole_a + RawFrame(7, "abc"), RecordingStatus::BadFrame, 1},
        {"a gap with bytes", header + RawFrame(kFrameEmpty, "abc"), RecordingStatus::BadFrame, 0},
    };
    for (const auto& c : cases) {
        // Each case is read three ways, by ReadRecording, by SeekFrame to the end and by
        // ResumeRecording. All three must give the same status, and ResumeRecording must give the
        // same error text.
        const RecordingRead read = ReadRecording(c.file.data(), c.file.size());
        EXPECT_EQ(int(read.status), int(c.status)) << c.name << ": " << read.error;
        RecordingCursor seek;
        EXPECT_FALSE(SeekFrame(c.file.data(), c.file.size(), 0, seek)) << c.name;
        EXPECT_EQ(int(seek.status), int(c.status)) << c.name << ": the same when seeking";
        EXPECT_EQ(read.frames.size(), c.frames_before) << c.name;
        EXPECT_FALSE(read.error.empty()) << c.name;
        RecordingWriter w;
        std::size_t keep = 0, cut = 0;
        std::string error;
        EXPECT_EQ(int(ResumeRecording(c.file.data(), c.file.size(), w, keep, cut, error)), int(c.status)) << c.name;
        EXPECT_EQ(error, read.error) << c.name;
    }
}

TEST(Recording, ACutEndReadsUpToTheCutAtEveryOffsetOfTheLastTwoFrames)
{
    const std::vector<RecordedFrame> frames = SampleFrames();
    std::vector<std::size_t> ends;
    const ByteString file = Record(frames, &ends);
    const std::size_t n = frames.size();
    // Every cut through the last two frames is tried, and whole counts the frames that still fit.
    // For example, size ends[n-2] + 5 keeps n-1 frames, reads as Cut and counts 5 bytes cut; a
    // size equal to an end reads as Whole.
    for (std::size_t size = ends[n - 3]; size <= file.size(); ++size) {
        const std::size_t whole = size >= ends[n - 1] ? n : size >= ends[n - 2] ? n - 1 : n - 2;
        const std::size_t end = ends[whole - 1];
        const std::string context = "cut to " + std::to_string(size) + " of " + std::to_string(file.size());
        const RecordingRead read = ReadRecording(file.data(), size);
        EXPECT_EQ(int(read.status), int(size == end ? RecordingStatus::Whole : RecordingStatus::Cut))
            << context << ": " << read.error;
        EXPECT_EQ(read.bytes_cut, size - end) << context;
        EXPECT_EQ(read.valid_end, end) << context;
        ExpectFrames(read.frames, frames, whole, context);
    }
    // Inside the file's own header: nothing to read, and nothing wrong.
    for (std::size_t size = 0; size < 12; ++size) {
        const RecordingRead read = ReadRecording(file.data(), size);
        // Even 0 bytes is a cut rather than NotARecording.
        EXPECT_EQ(int(read.status), int(RecordingStatus::Cut)) << size;
        EXPECT_EQ(read.bytes_cut, size);
        EXPECT_TRUE(read.frames.empty());
    }
}

TEST(Recording, ASizeThatOnlyRunsPastTheEndIsACutAndAsksForNoMemory)
{
    // A good header that says 4 GiB: the bytes are not there, so the frame
    // was cut, and nothing is allocated for it.
    ByteString frame = RawFrame(kFrameWhole, "");
    // Dropping the trailing CRC leaves a bare head. Its size field is then set near 4 GiB, and the
    // head CRC is recomputed so that the head itself checks out.
    frame.resize(19);
    const std::uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(frame.data(), &huge, 4);
    const std::uint32_t head = Crc32(frame.data(), 15);
    std::memcpy(frame.data() + 15, &head, 4);
    const ByteString file = RecordingFileHeader() + RawFrame(kFrameWhole, "abc") + frame + "some bytes";
    const RecordingRead read = ReadRecording(file.data(), file.size());
    EXPECT_EQ(int(read.status), int(RecordingStatus::Cut)) << read.error;
    // Everything after the first frame is cut: the 19-byte head and the 10 bytes that follow it.
    EXPECT_EQ(read.bytes_cut, 19u + 10u);
    ASSERT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(read.frames[0].content, "abc");
}

TEST(Recording, AnAppendTrimsATornEndAndContinuesWithDeltas)
{
    std::vector<RecordedFrame> frames = SampleFrames();
    std::vector<std::size_t> ends;
    const ByteString file = Record(frames, &ends);
    // The file ends 7 bytes into its last frame.
    const ByteString torn = file.substr(0, ends[frames.size() - 2] + 7);

    RecordingWriter w;
    std::size_t keep = 0, cut = 0;
    std::string error;
    // ResumeRecording fills the default-made writer from the kept frames. keep is where the next
    // frame goes, and cut is the count of torn bytes to drop.
    ASSERT_EQ(int(ResumeRecording(torn.data(), torn.size(), w, keep, cut, error)), int(RecordingStatus::Cut)) << error;
    EXPECT_EQ(keep, ends[frames.size() - 2]);
    EXPECT_EQ(cut, 7u);
    ByteString appended = torn.substr(0, keep);
    const RecordedFrame next{7, 60, FrameState::Content, frames[frames.size() - 2].content + "x"};
    const ByteString frame = EncodeFrame(w, next.utc_ms, next.offset_minutes, next.state, next.content);
    // The writer holds the last kept content, so one added byte costs less than 8 bytes beyond the
    // frame's own 23.
    EXPECT_LT(frame.size(), 23u + 8u) << "a delta against the last frame kept";
    appended += frame;
    // The appended frame replaces the torn one among the frames that must be read back.
    frames.back() = next;

    const RecordingRead read = ReadRecording(appended.data(), appended.size());
    EXPECT_EQ(int(read.status), int(RecordingStatus::Whole)) << read.error;
    ExpectFrames(read.frames, frames, frames.size(), "appended");

    // A file whose header was torn starts again from its header.
    ASSERT_EQ(int(ResumeRecording(file.data(), 5, w, keep, cut, error)), int(RecordingStatus::Cut));
    EXPECT_EQ(keep, 0u);
    EXPECT_EQ(cut, 5u);
}

} // namespace
