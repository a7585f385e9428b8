#include "tools/host_replay.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "model/recording_read.h"
#include "model/recording_time.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/host_block.h"

namespace {

constexpr int kDone = 0;
constexpr int kCannotRead = 3;
constexpr int kCannotPublish = 4;

// How long a block that this host let go may still be held by a reader
// (who opens, copies and closes it) before the host gives up making it
// again.
constexpr ULONGLONG kRemakeDeadlineMs = 2000;
constexpr DWORD kRemakeRetryMs = 10;

int Fail(int code, const std::string& message)
{
    PrintError("ridava-host", message);
    return code;
}

// Standard input: each line is a step (a count in `lines`), and its end
// either stops the host (with --step) or is noted in `input_ended` for the
// replay to stop once its last frame is out.
HANDLE lines = nullptr;
HANDLE input_ended = nullptr;
bool stop_at_input_end = false;

DWORD WINAPI WatchInput(void*)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        LONG count = 0;
        for (DWORD i = 0; i < got; ++i)
            count += buffer[i] == '\n';
        if (count)
            ReleaseSemaphore(lines, count, nullptr);
    }
    SetEvent(input_ended);
    if (stop_at_input_end)
        AskStop();
    return 0;
}

struct Player {
    const std::string& image;
    const ReplayOptions& options;
    std::size_t frames;        // in the recording
    std::int64_t first_utc_ms; // the recording's first frame
    Block block;
    bool made;                 // the block was made before (a remake may wait for readers)
    std::uint64_t block_size;
    LARGE_INTEGER frequency;
};

// Makes the block again after an absent frame: a reader that still holds
// the old one keeps its name taken for a moment.
bool MakeBlock(Player& p, std::string& error)
{
    const ULONGLONG deadline = GetTickCount64() + kRemakeDeadlineMs;
    for (;;) {
        DWORD last_error = 0;
        if (CreateBlock(p.block_size, p.block, error, last_error))
            return true;
        if (!p.made || last_error != ERROR_ALREADY_EXISTS)
            return false;
        if (GetTickCount64() >= deadline) {
            error = "cannot make the block again: a reader still held the old one after " +
                    std::to_string(kRemakeDeadlineMs) + " ms";
            return false;
        }
        if (WaitForSingleObject(StopEvent(), kRemakeRetryMs) == WAIT_OBJECT_0)
            return false;
    }
}

// Publishes one frame and says so; false with the reason when the block
// cannot be made.
bool Show(Player& p, std::size_t number, const RecordedFrame& frame, double late_ms, std::string& error)
{
    std::string what;
    if (frame.state == FrameState::Absent) {
        if (p.block.mapping)
            CloseBlock(p.block);
        what = "no block";
    } else {
        if (!p.block.mapping) {
            if (!MakeBlock(p, error))
                return false;
            p.made = true;
        }
        if (!Publish(p.block, frame.content, error))
            return false;
        what = frame.state == FrameState::Empty ? std::string("empty") : std::to_string(frame.content.size()) + " bytes";
    }
    char offset[64];
    std::snprintf(offset, sizeof offset, "+%.3f s", double(frame.utc_ms - p.first_utc_ms) / 1000);
    std::string line = "ridava-host: published frame " + std::to_string(number) + "/" + std::to_string(p.frames) +
                       " " + RecordedTimeText(frame.utc_ms, frame.offset_minutes) + " " + offset + ": " + what;
    if (late_ms >= 0) {
        char late[32];
        std::snprintf(late, sizeof late, " (%.1f ms late)", late_ms);
        line += late;
    }
    PrintLine(line);
    return true;
}

std::int64_t NowTicks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Waits until `due` (performance counter ticks) or a stop; true when due.
bool WaitUntil(const Player& p, std::int64_t due)
{
    for (;;) {
        const std::int64_t left = due - NowTicks();
        if (left <= 0)
            return !StopAsked();
        const DWORD ms = DWORD((left * 1000 + p.frequency.QuadPart - 1) / p.frequency.QuadPart);
        if (WaitForSingleObject(StopEvent(), ms) == WAIT_OBJECT_0)
            return false;
    }
}

// Waits for a line of input (true) or a stop (false).
bool WaitForLine()
{
    HANDLE events[] = {StopEvent(), lines};
    return WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 && !StopAsked();
}

// Plays the frames from number `start` (1-based) on, whose recorded time
// `origin_utc_ms` is now. Returns false when stopped or failed (`status`).
bool PlayOnce(Player& p, std::size_t start, std::int64_t origin_utc_ms, int& status)
{
    RecordingCursor c;
    OpenRecording(p.image.data(), p.image.size(), c);
    const std::int64_t origin = NowTicks();
    std::string error;
    for (std::size_t number = 1; NextFrame(c); ++number) {
        if (number < start)
            continue;
        double late = -1;
        if (number > start) {
            if (p.options.step) {
                if (!WaitForLine())
                    return false;
            } else {
                const double offset_ms = double(c.frame.utc_ms - origin_utc_ms) / p.options.rate;
                const std::int64_t due =
                    origin + std::int64_t(offset_ms > 0 ? offset_ms * double(p.frequency.QuadPart) / 1000 : 0);
                if (!WaitUntil(p, due))
                    return false;
                late = double(NowTicks() - due) * 1000 / double(p.frequency.QuadPart);
            }
        }
        if (!Show(p, number, c.frame, late, error)) {
            status = StopAsked() ? kDone : Fail(kCannotPublish, error);
            return false;
        }
    }
    return true;
}

} // namespace

int ReplayRecording(const std::wstring& path, const ReplayOptions& options)
{
    const std::string name = Utf8(path);
    std::string image, error;
    if (!ReadWholeFile(path, false, image, error))
        return Fail(kCannotRead, error);
    try {
        // The whole file is read once before anything is published: a
        // damaged recording is refused whole, and the block is made for the
        // largest frame.
        RecordingCursor c;
        std::size_t frames = 0, largest = 0, start = 1;
        std::int64_t first_utc_ms = 0, from_utc_ms = 0;
        if (OpenRecording(image.data(), image.size(), c)) {
            while (NextFrame(c)) {
                if (++frames == 1)
                    first_utc_ms = c.frame.utc_ms;
                largest = std::max(largest, c.frame.content.size());
            }
        }
        if (c.status == RecordingStatus::NotARecording || c.status == RecordingStatus::UnknownVersion)
            return Fail(kNotARecording, name + ": " + c.error);
        if (IsDamaged(c.status))
            return Fail(kDamagedRecording, name + " is damaged: " + c.error);
        if (frames == 0)
            return Fail(kNotARecording, name + " holds no frame");
        if (c.status == RecordingStatus::Cut)
            PrintError("ridava-host", name + " ends inside a frame: its last " + std::to_string(c.bytes_cut) +
                                          " bytes are cut; the " + std::to_string(frames) + " frames before them play");
        from_utc_ms = first_utc_ms;
        if (!options.from.empty()) {
            ParseRecordingPoint(options.from, first_utc_ms, from_utc_ms); // checked with the arguments
            // The frame in force at that time: the last at or before it.
            OpenRecording(image.data(), image.size(), c);
            for (std::size_t number = 1; NextFrame(c); ++number)
                if (c.frame.utc_ms <= from_utc_ms)
                    start = number;
        }

        Player p{image, options, frames, first_utc_ms, Block{}, false, largest + 4, {}};
        QueryPerformanceFrequency(&p.frequency);
        lines = CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr);
        input_ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        stop_at_input_end = options.step;
        CatchStop();
        if (HANDLE watcher = CreateThread(nullptr, 0, WatchInput, nullptr, 0, nullptr))
            CloseHandle(watcher);
        else
            SetEvent(input_ended); // no way to hear the input: stop after the last frame

        timeBeginPeriod(1); // waits to the millisecond, not the default 15.6 ms
        // The replay mostly waits; when a frame is due it should run at once,
        // ahead of busy programs.
        const int priority = GetThreadPriority(GetCurrentThread());
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        int status = kDone;
        bool played = PlayOnce(p, start, std::max(from_utc_ms, first_utc_ms), status);
        while (played && options.loop && WaitForSingleObject(input_ended, 0) != WAIT_OBJECT_0) {
            if (options.step && !WaitForLine())
                break;
            played = PlayOnce(p, start, std::max(from_utc_ms, first_utc_ms), status);
        }
        SetThreadPriority(GetCurrentThread(), priority);
        timeEndPeriod(1);
        if (played && !options.loop) {
            // The last frame stays until the host is stopped: without --step
            // the end of the input stops it now.
            HANDLE events[] = {StopEvent(), input_ended};
            WaitForMultipleObjects(options.step ? 1 : 2, events, FALSE, INFINITE);
        }
        CloseBlock(p.block);
        return status;
    } catch (const std::bad_alloc&) {
        return Fail(kCannotRead, "not enough memory to replay " + name);
    }
}
