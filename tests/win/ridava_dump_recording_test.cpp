// ridava-dump with recordings, run as its own process: --record of a block
// this test rewrites, a replay of that recording recorded again, the
// offline modes against the live ones, and damaged or cut files.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/recording_read.h"
#include "tests/model/bytes.h"
#include "tests/win/block.h"
#include "tests/win/child.h"
#include "tests/win/files.h"
#include "tests/win/processes.h"
#include "tests/win/recordings.h"

namespace {

std::string TempPath(const char* name)
{
    return RecordingTempPath("dump-recording-test", name);
}

constexpr std::int64_t kStart = kRecordingStart;

struct Ran {
    DWORD code;
    std::string out;
    std::string err;
};

Ran Dump(const std::string& arguments, DWORD ms = 15000)
{
    Child child = Start(Beside("ridava-dump.exe"), arguments);
    Ran run{DWORD(-1), {}, {}};
    if (!child.process.hProcess) {
        ADD_FAILURE() << "ridava-dump did not start: error " << child.start_error;
        return run;
    }
    run.code = Finish(child, &run.out, &run.err, ms);
    return run;
}

// The contents of a recording's frames in order, each change once; a gap
// shows as "<gap>".
std::vector<std::string> States(const std::string& path)
{
    const ByteString file = ReadFileBytes(path);
    const RecordingRead read = ReadRecording(file.data(), file.size());
    // EXPECT rather than ASSERT, since this helper returns a value; a file that is not Whole still
    // yields whatever frames were read, so the caller's comparison fails too.
    EXPECT_TRUE(read.status == RecordingStatus::Whole) << path << ": " << read.error;
    std::vector<std::string> states;
    for (const RecordedFrame& f : read.frames) {
        // Absent and Empty frames both become "<gap>", so frames Content "x", Content "x", Absent,
        // Empty collapse to "x", "<gap>".
        const std::string state = f.state == FrameState::Content ? f.content : "<gap>";
        if (states.empty() || states.back() != state)
            states.push_back(state);
    }
    return states;
}

std::uint64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A file that cannot be queried, such as one the recorder has not created yet, counts as size
    // 0.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // Joins the two 32-bit halves the API reports into one 64-bit size.
    return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Waits until a recorder has appended to its file since it was `size`
// bytes: it has seen what the block holds now.
bool Recorded(const std::string& path, std::uint64_t& size)
{
    // `size` is updated by reference on every poll, so the next call waits for growth beyond the
    // latest size seen. Returns false if WaitUntil gives up before the file grows.
    const std::uint64_t before = size;
    const bool grew = WaitUntil([&] { return (size = FileSize(path)) > before; }, 20000);
    return grew;
}

// A host that rewrites its block: bytes after a NUL, Shift_JIS, a gap, and
// content again.
const std::vector<std::string> kStates = {
    Bytes("a.k␁\x93\xfa\x96\x7b␍␊b.x␁1␍␊␀after the NUL"),
    Bytes("a.k␁\x93\xfa\x96\x7b\x8c\xea␍␊b.x␁2␍␊␀after"),
    "<gap>",
    Bytes("a.k␁v␍␊") + std::string(5000, 'x'),
};

TEST(RidavaDumpRecording, ARecordingReplayedAndRecordedAgainHoldsTheSameContents)
{
    // Old files are deleted first because --record without --append refuses a file that exists
    // (exit 3, checked at the end of the damaged-files test).
    const std::string first = TempPath("first.rec"), second = TempPath("second.rec");
    DeleteFileA(first.c_str());
    DeleteFileA(second.c_str());

    // The recorder would run for 60 s, far longer than the test, so it is terminated once every
    // state is on disk.
    Child recorder = Start(Beside("ridava-dump.exe"), "--record \"" + first + "\" --every 0.05 --for 60");
    ASSERT_NE(recorder.process.hProcess, nullptr);
    std::uint64_t size = 0;
    ASSERT_TRUE(Recorded(first, size)) << "the recording's header";
    // The file is treated as a 12-byte header, so waiting from 0 for more than 12 bytes waits for
    // the first frame. No block exists yet, which gives the leading "<gap>" of `expected`.
    size = 0;
    ASSERT_TRUE(WaitUntil([&] { return (size = FileSize(first)) > 12; }, 20000)) << "the first frame: no block";
    TestBlock block{};
    // Each state waits for the file to grow before the next replaces it. A state that lasted less
    // than one 0.05 s interval might never be sampled and would be missing from States.
    for (const std::string& state : kStates) {
        CloseBlock(block);
        // The "<gap>" entry of kStates creates no block, so the recorder sees none, which is what
        // States reports for it.
        if (state != "<gap>")
            block = CreateBlock(state);
        ASSERT_TRUE(Recorded(first, size)) << Shown(state);
    }
    // Closing the last block produces the trailing gap frame; its growth also leaves `size` at the
    // final file size that the --append check compares against.
    CloseBlock(block);
    ASSERT_TRUE(Recorded(first, size)) << "the end";
    // Stopped early: what it wrote so far is a whole recording.
    TerminateProcess(recorder.process.hProcess, 1);
    Finish(recorder);
    // Six entries: a gap, the four states (the third is itself a gap), and a closing gap.
    std::vector<std::string> expected = {"<gap>"};
    expected.insert(expected.end(), kStates.begin(), kStates.end());
    expected.push_back("<gap>");
    ASSERT_EQ(States(first), expected);

    // The replay, recorded again, one frame at a time: each new state is
    // recorded before the next frame is published.
    Child again = Start(Beside("ridava-dump.exe"), "--record \"" + second + "\" --every 0.05 --for 60");
    ASSERT_NE(again.process.hProcess, nullptr);
    std::uint64_t second_size = 0;
    // The second recorder must write a frame before the host starts, so the second recording also
    // opens with a gap. That is why `last_state` starts as "<gap>".
    ASSERT_TRUE(WaitUntil([&] { return (second_size = FileSize(second)) > 12; }, 20000)) << "no block yet";
    // With --step, the host publishes one frame, reports it, and waits for a newline on its
    // standard input before publishing the next.
    Child host = Start(Beside("ridava-host.exe"), "--replay \"" + first + "\" --step");
    ASSERT_NE(host.process.hProcess, nullptr);
    const ByteString recorded = ReadFileBytes(first);
    const RecordingRead frames = ReadRecording(recorded.data(), recorded.size());
    // `printed` is passed to every ReadUntil call, and the host's output so far is shown on
    // failure.
    std::string printed, last_state = "<gap>";
    for (std::size_t n = 1; n <= frames.frames.size(); ++n) {
        if (n > 1) {
            DWORD written = 0;
            WriteFile(host.input, "\n", 1, &written, nullptr);
        }
        const std::string said = "published frame " + std::to_string(n) + "/";
        ASSERT_TRUE(ReadUntil(host.output, printed, said)) << printed;
        const RecordedFrame& f = frames.frames[n - 1];
        const std::string state = f.state == FrameState::Content ? f.content : "<gap>";
        // The wait happens only when the state changes. A repeated state adds no frame (see the
        // --append check below), so waiting for growth would time out.
        if (state != last_state) {
            ASSERT_TRUE(Recorded(second, second_size)) << "frame " << n;
        }
        last_state = state;
    }
    std::string out, err;
    EXPECT_EQ(Finish(host, &out, &err), 0u) << out << err;
    TerminateProcess(again.process.hProcess, 1);
    Finish(again);
    EXPECT_EQ(States(second), expected);

    // --append goes on with the recording.
    const Ran appended = Dump("--record \"" + first + "\" --append --every 0.05 --for 0.5");
    EXPECT_EQ(appended.code, 0u) << appended.err;
    EXPECT_NE(appended.err.find("recorded"), std::string::npos) << appended.err;
    EXPECT_EQ(States(first), expected);
    EXPECT_EQ(FileSize(first), size) << "a gap that goes on is no new frame";
    DeleteFileA(first.c_str());
    DeleteFileA(second.c_str());
}

// Each single print of a frame gives what the live print of its content gives.
TEST(RidavaDumpRecording, EachFrameIsPrintedAsTheLiveBlockWithItsContent)
{
    // Frames one second apart: content, absent, empty, content. Only frames 1 and 4 can be rebuilt
    // as a live block.
    const std::vector<RecordedFrame> frames = {
        {kStart, 540, FrameState::Content, Bytes("a.k␁\x93\xfa␍␊b.x␁1␍␊␀after the NUL")},
        {kStart + 1000, 540, FrameState::Absent, ""},
        {kStart + 2000, 540, FrameState::Empty, ""},
        {kStart + 3000, 540, FrameState::Content, Bytes("b.x␁2␍␊a.k␁v, \"w\"␍␊")},
    };
    const std::string path = TempPath("frames.rec");
    WriteFileBytes(path, Recording(frames));
    const char* modes[] = {"", "--raw", "--status", "--json", "--get a.k b.x", "--utf8"};
    // For each of those frames, a live block with the same bytes is created. Every mode's exit
    // code, output and errors, read offline from that frame, must equal the live run.
    for (std::size_t n : {std::size_t(1), std::size_t(4)}) {
        TestBlock block = CreateBlock(frames[n - 1].content);
        for (const char* mode : modes) {
            const Ran live = Dump(mode);
            const Ran offline = Dump(std::string(mode) + " --recording \"" + path + "\" --frame " + std::to_string(n));
            EXPECT_EQ(live.code, 0u) << mode << ": " << live.err;
            EXPECT_EQ(offline.code, live.code) << "frame " << n << " " << mode << ": " << offline.err;
            // Shown makes byte differences readable in the failure message.
            EXPECT_EQ(Shown(offline.out), Shown(live.out)) << "frame " << n << " " << mode;
            EXPECT_EQ(offline.err, live.err) << "frame " << n << " " << mode;
        }
        CloseBlock(block);
    }
    // Which frame: the last by default, --at seconds or a clock time.
    const struct {
        const char* choice;
        DWORD code;
        const char* out_or_err;
    } choices[] = {
        {"", 0, "2\r\n"},
        {"--frame 1", 0, "1\r\n"},
        {"--at 0", 0, "1\r\n"},
        {"--at 2.999", 1, "frame 3 (2025-12-12T21:40:51.123+09:00): the block \"Ridava\" holds no content"},
        {"--at 1.5", 1, "frame 2 (2025-12-12T21:40:50.123+09:00): no block named \"Ridava\""},
        {"--at 2025-12-12T12:40:52.123Z", 0, "2\r\n"},
        {"--at 2025-12-12T21:40:49.122+09:00", 1, "holds no frame at or before"},
        {"--frame 5", 1, "holds 4 frames: no frame 5"},
        {"--frame 0", 2, "--frame takes a frame's number"},
        {"--at soon", 2, "--at takes seconds"},
    };
    for (const auto& c : choices) {
        const Ran run = Dump("--get b.x --recording \"" + path + "\" " + c.choice);
        EXPECT_EQ(run.code, c.code) << c.choice << ": " << run.err;
        // On success, the value is sought in standard output and standard error must be empty; on
        // failure, the message is sought in standard error.
        const std::string& said = c.code == 0 ? run.out : run.err;
        EXPECT_NE(said.find(c.out_or_err), std::string::npos) << c.choice << ": " << said;
        if (c.code == 0) {
            EXPECT_EQ(run.err, "") << c.choice;
        }
    }
    DeleteFileA(path.c_str());
}

TEST(RidavaDumpRecording, WatchesAndCsvFollowTheFramesWithTheirRecordedTimes)
{
    // Frames 0.5 s apart. Frame 2 only adds x.y, and frame 4 is absent.
    const std::vector<RecordedFrame> frames = {
        {kStart, 540, FrameState::Content, Bytes("m.load␁5␍␊m.name␁a,b␍␊")},
        {kStart + 500, 540, FrameState::Content, Bytes("m.load␁5␍␊m.name␁a,b␍␊x.y␁1␍␊")},
        {kStart + 1000, 540, FrameState::Content, Bytes("m.load␁7␍␊m.name␁say \"hi\"␍␊")},
        {kStart + 1500, 540, FrameState::Absent, ""},
        {kStart + 2000, 540, FrameState::Content, Bytes("m.load␁9␍␊m.name␁line␊two␍␊")},
    };
    const std::string path = TempPath("series.rec");
    WriteFileBytes(path, Recording(frames));
    const Ran csv = Dump("--recording \"" + path + "\" --csv m.load m.name none.x");
    EXPECT_EQ(csv.code, 0u) << csv.err;
    // No row at 0.500, because frame 2 changes none of the asked columns. The absent frame gives a
    // row of empty values. none.x never exists, so its column stays empty; quotes are doubled and
    // a newline stays inside quotes.
    EXPECT_EQ(csv.out, "\xEF\xBB\xBFtime,seconds,m.load,m.name,none.x\r\n"
                       "2025-12-12 21:40:49.123,0.000,5,\"a,b\",\r\n"
                       "2025-12-12 21:40:50.123,1.000,7,\"say \"\"hi\"\"\",\r\n"
                       "2025-12-12 21:40:50.623,1.500,,,\r\n"
                       "2025-12-12 21:40:51.123,2.000,9,\"line\ntwo\",\r\n");
    EXPECT_NE(csv.err.find("2025-12-12T21:40:50.623+09:00 no block named \"Ridava\""), std::string::npos) << csv.err;

    // The first print is the whole table. Each later print lists only what changed against the
    // last table printed, so the frame after the absent one is compared with frame 3.
    const Ran changes = Dump("--recording \"" + path + "\" --watch --changes");
    EXPECT_EQ(changes.code, 0u) << changes.err;
    EXPECT_EQ(changes.out, "--- 2025-12-12 21:40:49.123 ---\r\nid: m\r\nload: 5\r\nname: a,b\r\n"
                           "--- 2025-12-12 21:40:49.623 ---\r\n+ x.id: x\r\n+ x.y: 1\r\n"
                           "--- 2025-12-12 21:40:50.123 ---\r\n~ m.load: 7\r\n~ m.name: say \"hi\"\r\n- x.id\r\n- x.y\r\n"
                           "--- 2025-12-12 21:40:51.123 ---\r\n~ m.load: 9\r\n~ m.name: line\ntwo\r\n");
    // One frame each second of recorded time: the one in force then.
    const Ran sampled = Dump("--recording \"" + path + "\" --watch 1 --json");
    EXPECT_EQ(sampled.code, 0u) << sampled.err;
    const std::string times[] = {"2025-12-12T21:40:49.123+09:00", "2025-12-12T21:40:50.123+09:00",
                                 "2025-12-12T21:40:51.123+09:00"};
    // Each search starts at the previous match, so the three times must appear in order. `lines`
    // counts how many were found.
    std::size_t at = 0, lines = 0;
    for (const std::string& time : times) {
        at = sampled.out.find("{\"time\":\"" + time + "\"", at);
        EXPECT_NE(at, std::string::npos) << time << ": " << sampled.out;
        lines += at != std::string::npos;
    }
    EXPECT_EQ(lines, 3u);
    const Ran info = Dump("--recording \"" + path + "\" --info");
    EXPECT_EQ(info.code, 0u) << info.err;
    // Frame 2 holds the most bytes. The gap runs from the absent frame to the next frame, 0.5 s
    // later.
    for (const std::string line :
         {"frames: 5 (", "first: 2025-12-12T21:40:49.123+09:00\r\n", "last: 2025-12-12T21:40:51.123+09:00\r\n",
          "span: 2.000 s\r\n", "largest: frame 2, ",
          "gap: 2025-12-12T21:40:50.623+09:00 to 2025-12-12T21:40:51.123+09:00 (0.500 s, no block)\r\n",
          "end: whole\r\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << " in " << info.out;
    // --save takes a frame's exact content.
    const std::string saved = TempPath("saved.bin");
    // 1.2 s falls to frame 3 (at 1.0 s), which is frames[2]; its bytes must come out exactly.
    const Ran save = Dump("--save \"" + saved + "\" --recording \"" + path + "\" --at 1.2");
    EXPECT_EQ(save.code, 0u) << save.err;
    EXPECT_EQ(Shown(ReadFileBytes(saved)), Shown(frames[2].content));
    DeleteFileA(saved.c_str());
    // Frames that are deltas of the ones before them, taken by a print.
    for (const auto& [choice, value] : {std::pair{"--at 0.7 --get x.y", "1\r\n"},
                                        std::pair{"--frame 3 --get m.load", "7\r\n"},
                                        std::pair{"--get m.load", "9\r\n"}}) {
        const Ran run = Dump("--recording \"" + path + "\" " + choice);
        EXPECT_EQ(run.code, 0u) << choice << ": " << run.err;
        EXPECT_EQ(run.out, value) << choice;
    }
    DeleteFileA(path.c_str());
}

TEST(RidavaDumpRecording, DamagedFilesAreRefusedAndACutEndIsReadToItsCut)
{
    // Three frames 100 ms apart, with no block present when they were recorded.
    const ByteString good = Recording({{kStart, 0, FrameState::Content, Bytes("a.k␁1␍␊")},
                                       {kStart + 100, 0, FrameState::Content, Bytes("a.k␁2␍␊")},
                                       {kStart + 200, 0, FrameState::Content, Bytes("a.k␁3␍␊")}});
    ByteString flipped = good;
    // Changing one payload byte keeps the layout readable but fails the check, which exits 13.
    flipped[12 + 19 + 2] ^= 0x20; // in the first frame's payload
    ByteString version = good;
    // A file whose header differs here is refused as a recording the program cannot read, with
    // exit 12.
    version[8] = 9;
    const struct {
        const char* name;
        ByteString file;
        DWORD code;
        const char* out;
        const char* err;
    } cases[] = {
        {"whole", good, 0, "3\r\n", ""},
        {"cut in its last frame", good.substr(0, good.size() - 5), 0, "2\r\n",
         "bytes into a frame that was cut short: read up to it"},
        {"not a recording", Bytes("a.k␁1␍␊"), 12, "", "is not a recording this program reads"},
        {"a version of its own", version, 12, "", "is not a recording this program reads"},
        {"a checksum that fails", flipped, 13, "", "is damaged"},
    };
    const std::string path = TempPath("damaged.rec");
    for (const auto& c : cases) {
        WriteFileBytes(path, c.file);
        const Ran run = Dump("--get a.k --recording \"" + path + "\"");
        EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.name;
        // An empty `err` in the table means standard error must be empty; otherwise it must
        // contain the text.
        if (*c.err) {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << ": " << run.err;
        } else {
            EXPECT_EQ(run.err, "") << c.name;
        }
        // --append leaves a file it cannot go on with as it was.
        const Ran append = Dump("--record \"" + path + "\" --append --for 0.1");
        // A file the reader refuses makes --append fail with the same exit code and leave every
        // byte as it was.
        if (c.code != 0) {
            EXPECT_EQ(append.code, c.code) << c.name << ": " << append.err;
            EXPECT_EQ(ReadFileBytes(path), c.file) << c.name;
        } else {
            // Without the block, one frame more: it went. With the block as
            // the file ends, nothing: that state goes on.
            EXPECT_EQ(append.code, 0u) << c.name << ": " << append.err;
            // The cut file counts two frames, because its cut third frame is not read.
            const std::size_t before = c.file == good ? 3 : 2;
            // Every read expects Whole, even after appending to the cut file, so appending must
            // leave no cut frame behind.
            const auto frames = [&] {
                const ByteString now = ReadFileBytes(path);
                const RecordingRead read = ReadRecording(now.data(), now.size());
                EXPECT_TRUE(read.status == RecordingStatus::Whole) << c.name << ": " << read.error;
                return read.frames.size();
            };
            // With no block present and the file ending on content, appending adds exactly one
            // absent frame.
            EXPECT_EQ(frames(), before + 1) << c.name;
            // The original file is restored, and a block is created holding the last frame's
            // content. Appending then sees an unchanged state and adds nothing.
            WriteFileBytes(path, c.file);
            TestBlock same = CreateBlock(c.file == good ? Bytes("a.k␁3␍␊") : Bytes("a.k␁2␍␊"));
            const Ran again = Dump("--record \"" + path + "\" --append --for 0.1");
            EXPECT_EQ(again.code, 0u) << c.name << ": " << again.err;
            EXPECT_EQ(frames(), before) << c.name << ": the block as the file ends";
            CloseBlock(same);
        }
    }
    // After the loop the file still exists, so --record without --append is refused with exit 3.
    const Ran refused = Dump("--record \"" + path + "\"");
    EXPECT_EQ(refused.code, 3u);
    EXPECT_NE(refused.err.find("it exists"), std::string::npos) << refused.err;
    DeleteFileA(path.c_str());
}

} // namespace
