// ridava-host --replay, run as its own process on recordings that the
// model's writer made: the block it publishes, frame by frame, is read back
// through ReadSharedBlock.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/read_shared_block.h"
#include "tests/model/bytes.h"
#include "tests/win/child.h"
#include "tests/win/files.h"
#include "tests/win/processes.h"
#include "tests/win/recordings.h"

namespace {

// Every recording goes to RecordingTempPath under the "replay-test" group; each test picks its own
// file name, and the failure test deletes its shared name before and after each case.
std::string TempPath(const char* name)
{
    return RecordingTempPath("replay-test", name);
}

// Frame times below are kStart plus milliseconds, and the host prints offsets from the first
// frame: kStart + 600 shows as "+0.600 s".
constexpr std::int64_t kStart = kRecordingStart;

// The block as a reader sees it: "<no block>", or its content.
std::string BlockNow()
{
    // ReadSharedBlock leaves content unset when there is no block, so the sentinel is returned
    // instead; no frame in these tests holds that text.
    ByteString content;
    return ReadSharedBlock(content) ? content : "<no block>";
}

// The block once it is `expected`, or what it last was after ten seconds.
std::string BlockWhenItIs(const std::string& expected)
{
    std::string now;
    // The lambda stores each read before comparing, so on timeout the caller gets the last block
    // seen and the assertion can print it.
    WaitUntil([&] { return (now = BlockNow()) == expected; });
    return now;
}

std::string ShownFrame(const RecordedFrame& f)
{
    // Absent maps to the same sentinel BlockNow uses, while Empty is shown as an empty string, so
    // the two stay distinct in comparisons.
    return f.state == FrameState::Absent ? "<no block>" : Shown(f.content);
}

void Line(Child& host)
{
    DWORD written = 0;
    // One newline on the host's input moves a --step host to its next frame; the result of
    // WriteFile is not checked.
    WriteFile(host.input, "\n", 1, &written, nullptr);
}

// A host that rewrites its block: bytes after a NUL, Shift_JIS, a value
// that grows and shrinks, a gap (gone, then empty), and content again.
std::vector<RecordedFrame> SampleFrames()
{
    // This frame is far larger than the others, so the block must grow for it and shrink again for
    // the frame after it.
    const ByteString big = Bytes("big.k␁") + std::string(70000, 'x') + "\r\n";
    // Frames are 300 ms apart. Frame 1 counts 25 bytes: 4 before the raw bytes, 4 raw bytes, CR
    // LF, a NUL, 13 letters and a final NUL.
    return {
        {kStart, 540, FrameState::Content, Bytes("a.k␁\x93\xfa\x96\x7b␍␊␀after the NUL␀")},
        {kStart + 300, 540, FrameState::Content, Bytes("a.k␁\x93\xfa\x96\x7b\x8c\xea␍␊␀after␀")},
        {kStart + 600, 540, FrameState::Absent, ""},
        {kStart + 900, 540, FrameState::Empty, ""},
        {kStart + 1200, 540, FrameState::Content, big},
        {kStart + 1500, 540, FrameState::Content, Bytes("a.k␁v␍␊")},
    };
}

TEST(RidavaReplay, StepsThroughEveryFrameExactly)
{
    const std::vector<RecordedFrame> frames = SampleFrames();
    const std::string path = TempPath("step.rec");
    WriteFileBytes(path, Recording(frames));
    // With --step the host publishes frame 1 by itself and then waits for one input line per
    // further frame.
    Child host = Start(Beside("ridava-host.exe"), "--replay \"" + path + "\" --step");
    ASSERT_NE(host.process.hProcess, nullptr);
    std::string printed;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // No line before frame 1, since the host publishes it without one.
        if (i > 0)
            Line(host);
        const std::string said = "published frame " + std::to_string(i + 1) + "/6";
        // ReadUntil appends to printed, so the block is checked only after the host has announced
        // the frame.
        ASSERT_TRUE(ReadUntil(host.output, printed, said)) << printed;
        // Both sides go through Shown, so NULs and raw bytes print readably when they differ.
        EXPECT_EQ(Shown(BlockWhenItIs(frames[i].state == FrameState::Absent ? "<no block>" : frames[i].content)),
                  ShownFrame(frames[i]))
            << "frame " << i + 1;
    }
    // Frame 3 at kStart + 600 prints "+0.600 s"; the absent and empty frames print "no block" and
    // "empty" instead of a size.
    EXPECT_NE(printed.find("frame 1/6 2025-12-12T21:40:49.123+09:00 +0.000 s: 25 bytes"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("frame 3/6 2025-12-12T21:40:49.723+09:00 +0.600 s: no block"), std::string::npos);
    EXPECT_NE(printed.find("frame 4/6 2025-12-12T21:40:50.023+09:00 +0.900 s: empty"), std::string::npos);
    // Past the last frame it stays; the end of the input stops the host.
    Line(host);
    Sleep(200); // nothing to wait for: a wrong host would publish something else
    // A line past the last frame leaves frame 6 in force.
    EXPECT_EQ(Shown(BlockNow()), Shown(frames.back().content));
    std::string rest;
    EXPECT_EQ(Finish(host, &rest), 0u);
    // rest holds only output printed after the last frame, so any announcement there means the
    // host published again.
    EXPECT_EQ(rest.find("published frame"), std::string::npos) << rest;
    // Once the host has exited, its named block no longer exists for a reader.
    EXPECT_EQ(BlockNow(), "<no block>");
    DeleteFileA(path.c_str());
}

TEST(RidavaReplay, PlaysAtTheRecordedPaceAndEndsAfterTheLastFrameWhenTheInputIsGone)
{
    const std::string path = TempPath("paced.rec");
    // Each frame is 7 bytes: "a.k", the byte 0x01, a digit, CR and LF.
    WriteFileBytes(path, Recording({{kStart, 0, FrameState::Content, "a.k\x01" "1\r\n"},
                                    {kStart + 600, 0, FrameState::Content, "a.k\x01" "2\r\n"},
                                    {kStart + 1200, 0, FrameState::Content, "a.k\x01" "3\r\n"}}));
    const struct {
        const char* options;
        DWORD least_ms; // the recording's span at that rate
    } cases[] = {{"", 1200}, {" --rate 2", 600}, {" --rate 0.5", 2400}};
    for (const auto& c : cases) {
        const ULONGLONG started = GetTickCount64();
        Child host = Start(Beside("ridava-host.exe"), "--replay \"" + path + "\"" + c.options);
        ASSERT_NE(host.process.hProcess, nullptr);
        std::string out, err;
        // Without --step the host does not read lines, and its input closing does not cut playback
        // short.
        EXPECT_EQ(Finish(host, &out, &err), 0u) << c.options << ": " << err; // its input ends at once
        // Only a lower bound, since start-up and exit add time.
        EXPECT_GE(GetTickCount64() - started, c.least_ms) << c.options;
        const std::size_t first = out.find("frame 1/3"), second = out.find("frame 2/3"), third = out.find("frame 3/3");
        // An absent "frame 1/3" would be npos and fail first < second, so the order checks
        // together with third != npos prove all three lines were printed.
        EXPECT_TRUE(first < second && second < third && third != std::string::npos) << c.options << ": " << out;
        // The offset printed is the recorded one, the same whatever --rate is given.
        EXPECT_NE(out.find("+1.200 s: 7 bytes"), std::string::npos) << out;
    }
    DeleteFileA(path.c_str());
}

TEST(RidavaReplay, StartsFromATimeAndLoops)
{
    const std::vector<RecordedFrame> frames = SampleFrames();
    const std::string path = TempPath("from.rec");
    WriteFileBytes(path, Recording(frames));
    const struct {
        const char* from;
        std::size_t first; // the frame in force then
    } cases[] = {{"1.3", 5}, {"0", 1}, {"2025-12-12T12:40:49.423Z", 2}, {"2025-12-12T21:40:49.422+09:00", 1}, {"99", 6}};
    for (const auto& c : cases) {
        // With --loop the host goes back to the --from frame after frame 6, not to frame 1.
        Child host = Start(Beside("ridava-host.exe"), "--replay \"" + path + "\" --step --loop --from " + c.from);
        ASSERT_NE(host.process.hProcess, nullptr);
        std::string printed;
        ASSERT_TRUE(ReadUntil(host.output, printed, "published frame")) << c.from;
        EXPECT_NE(printed.find("published frame " + std::to_string(c.first) + "/6"), std::string::npos)
            << c.from << ": " << printed;
        // None of the starting frames is Absent, so its content is the block to expect.
        EXPECT_EQ(Shown(BlockWhenItIs(frames[c.first - 1].content)), ShownFrame(frames[c.first - 1])) << c.from;
        // To the last frame, then round to where it started.
        for (std::size_t n = c.first; n <= frames.size(); ++n)
            Line(host);
        const std::string again = "published frame " + std::to_string(c.first) + "/6";
        EXPECT_TRUE(ReadUntil(host.output, printed, "frame 6/6")) << printed;
        // Cutting printed at "frame 6/6" keeps the first announcement of the starting frame from
        // satisfying the search for its second one.
        EXPECT_TRUE(ReadUntil(host.output, printed = printed.substr(printed.find("frame 6/6")), again))
            << c.from << ": " << printed;
        EXPECT_EQ(Finish(host), 0u);
    }
    DeleteFileA(path.c_str());
}

TEST(RidavaReplay, WaitsForAReaderThatHoldsTheOldBlock)
{
    const std::string path = TempPath("remake.rec");
    // The block vanishes and comes back twice; times are 1 ms apart, but --step decides the pace.
    WriteFileBytes(path, Recording({{kStart, 0, FrameState::Content, "a.k\x01" "1\r\n"},
                                    {kStart + 1, 0, FrameState::Absent, ""},
                                    {kStart + 2, 0, FrameState::Content, "a.k\x01" "2\r\n"},
                                    {kStart + 3, 0, FrameState::Absent, ""},
                                    {kStart + 4, 0, FrameState::Content, "a.k\x01" "3\r\n"}}));
    Child host = Start(Beside("ridava-host.exe"), "--replay \"" + path + "\" --step");
    ASSERT_NE(host.process.hProcess, nullptr);
    std::string printed;
    ASSERT_TRUE(ReadUntil(host.output, printed, "frame 1/5"));
    // A reader holds the block while it goes and comes back: the host waits.
    HANDLE held = OpenFileMappingA(FILE_MAP_READ, FALSE, "Ridava");
    ASSERT_NE(held, nullptr);
    Line(host);
    // Frame 2 is Absent, and the host reports it while the reader still holds the old block.
    ASSERT_TRUE(ReadUntil(host.output, printed, "frame 2/5"));
    Line(host);
    Sleep(300); // the reader is slow; the host must not give up meanwhile
    // Frame 3 must wait as long as the handle is held.
    EXPECT_EQ(printed.find("frame 3/5"), std::string::npos);
    CloseHandle(held);
    EXPECT_TRUE(ReadUntil(host.output, printed, "frame 3/5")) << printed;
    // Frame 3 holds the digit 2, and it is in the block once the reader lets go.
    EXPECT_EQ(BlockWhenItIs("a.k\x01" "2\r\n"), "a.k\x01" "2\r\n");

    // One that holds it past the deadline: the host ends with 4 and says why.
    held = OpenFileMappingA(FILE_MAP_READ, FALSE, "Ridava");
    ASSERT_NE(held, nullptr);
    Line(host);
    Line(host);
    // Its input stays open: only the deadline can end it.
    EXPECT_EQ(WaitForSingleObject(host.process.hProcess, 10000), DWORD(WAIT_OBJECT_0));
    std::string out, err;
    EXPECT_EQ(Finish(host, &out, &err), 4u) << out << err;
    EXPECT_NE(err.find("a reader still held the old one"), std::string::npos) << err;
    CloseHandle(held);
    DeleteFileA(path.c_str());
}

TEST(RidavaReplay, RefusesWhatIsNoRecordingOrDamaged)
{
    const ByteString good = Recording(SampleFrames());
    // cut drops the last 5 bytes, which leaves the last frame incomplete.
    ByteString version2 = good, damaged = good, cut = good.substr(0, good.size() - 5);
    // Byte 8 of the header holds the format version, which the message reports.
    version2[8] = 2;
    // Frame 1 begins at byte 12, per the expected message; flipping one bit inside it makes its
    // checksum fail with exit code 13.
    damaged[12 + 19 + 2] ^= 0x40;
    const std::string missing = TempPath("missing.rec");
    const struct {
        const char* name;
        ByteString file; // none for "missing"
        const char* options;
        DWORD code;
        const char* message;
    } cases[] = {
        {"a text file", "a.k\tv\r\n", "", 12, "not a recording"},
        {"an empty file", "", "", 12, "holds no frame"},
        {"a header and no frame", RecordingFileHeader(), "", 12, "holds no frame"},
        {"a version to come", version2, "", 12, "format version 2"},
        {"a damaged frame", damaged, "", 13, "is damaged: frame 1 at byte 12: its checksum fails"},
        {"a cut end plays what is whole", cut, "", 0, "its last 25 bytes are cut; the 5 frames before them play"},
        {"missing", "", "", 3, "cannot open"},
        {"a bad rate", good, " --rate fast", 2, "--rate takes a number"},
        {"a rate of 0", good, " --rate 0", 2, "--rate takes a number"},
        {"a rate and steps", good, " --rate 2 --step", 2, "usage:"},
        {"a bad time", good, " --from yesterday", 2, "--from takes seconds"},
        {"a FILE and a replay", good, " other", 2, "usage:"},
    };
    for (const auto& c : cases) {
        const std::string path = TempPath("bad.rec");
        // Deleting first ensures the "missing" case really has no file, even if an earlier case
        // left one behind.
        DeleteFileA(path.c_str());
        if (std::string(c.name) != "missing")
            WriteFileBytes(path, c.file);
        Child host = Start(Beside("ridava-host.exe"), "--replay \"" + path + "\"" + c.options);
        ASSERT_NE(host.process.hProcess, nullptr) << c.name;
        std::string out, err;
        EXPECT_EQ(Finish(host, &out, &err), c.code) << c.name << ": " << out << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        DeleteFileA(path.c_str());
    }
    const std::string path = TempPath("alone.rec");
    // Options without a --replay file, or with --live beside --replay, are usage errors: exit code
    // 2.
    for (const char* options : {"--loop", "--step x", "--from 1 x", "--live --replay x"}) {
        Child host = Start(Beside("ridava-host.exe"), options);
        std::string out, err;
        EXPECT_EQ(Finish(host, &out, &err), 2u) << options << ": " << err;
    }
}

} // namespace
