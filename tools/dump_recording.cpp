#include "tools/dump_recording.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <cstdio>
#include <new>
#include <utility>

#include "model/recording_time.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/dump_modes.h"

namespace {

constexpr char kProgram[] = "ridava-dump";

// The file's bytes, and what a read of them to the end found.
ByteString recording;
std::string recording_name;
std::size_t frame_count = 0;
ClockTime first, last; // the first and the last frame's times

bool ReadFileWhole(const std::wstring& path, ByteString& out, std::string& error)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemMessage(GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (!ok)
        error = SystemMessage(GetLastError());
    else if (std::uint64_t(size.QuadPart) > out.max_size())
        throw std::bad_alloc();
    if (ok)
        out.resize(std::size_t(size.QuadPart));
    // A recorder may still be writing: what is there at the start is read.
    std::size_t done = 0;
    while (ok && done < out.size()) {
        DWORD got = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(out.size() - done, 1u << 24));
        if (!ReadFile(file, out.data() + done, chunk, &got, nullptr)) {
            error = SystemMessage(GetLastError());
            ok = false;
        } else if (got == 0) {
            break; // it shrank while read
        }
        done += got;
    }
    out.resize(done);
    CloseHandle(file);
    return ok;
}

// The exit code of a read that ended at a fault, with its message.
int Fault(const RecordingCursor& cursor)
{
    if (cursor.status == RecordingStatus::NotARecording || cursor.status == RecordingStatus::UnknownVersion) {
        PrintError(kProgram, recording_name + " is not a recording this program reads: " + cursor.error);
        return kNotARecording;
    }
    PrintError(kProgram, recording_name + " is damaged: " + cursor.error);
    return kDamagedRecording;
}

// Milliseconds as seconds: "12.500" (a negative span, from a clock set
// back while recording, keeps its sign).
std::string Seconds(std::int64_t ms)
{
    const std::int64_t shown = ms < 0 ? -ms : ms;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%03lld", ms < 0 ? "-" : "", static_cast<long long>(shown / 1000),
                  static_cast<long long>(shown % 1000));
    return text;
}

} // namespace

int OpenRecordingFile(const std::wstring& path)
{
    recording_name = Utf8(path);
    std::string error;
    try {
        if (!ReadFileWhole(path, recording, error)) {
            PrintError(kProgram, "cannot read " + recording_name + ": " + error);
            return kCannotWrite;
        }
        // Read once to the end: a damaged file is refused before anything
        // of it is printed, and the first and last times are known.
        RecordingCursor c;
        bool opened = OpenRecording(recording.data(), recording.size(), c);
        c.sizes_only = true; // every frame checked, no content made
        while (opened && NextFrame(c)) {
            if (c.frames == 1)
                first = {c.frame.utc_ms, c.frame.offset_minutes};
            last = {c.frame.utc_ms, c.frame.offset_minutes};
        }
        if (c.status != RecordingStatus::Whole && c.status != RecordingStatus::Cut)
            return Fault(c);
        frame_count = c.frames;
        if (c.status == RecordingStatus::Cut)
            PrintError(kProgram, recording_name + " ends " + std::to_string(c.bytes_cut) +
                                     " bytes into a frame that was cut short: read up to it");
    } catch (const std::bad_alloc&) {
        return NoMemory(recording.size());
    }
    return kDone;
}

std::int64_t RecordingStart()
{
    return first.utc_ms;
}

int ChooseRecordedFrame(const std::wstring* at, const std::wstring* frame)
{
    std::size_t wanted = frame_count; // the last
    std::int64_t point = 0;
    if (frame) {
        const std::wstring& n = *frame;
        if (n.empty() || n.size() > 18 || n.find_first_not_of(L"0123456789") != std::wstring::npos ||
            std::wcstoull(n.c_str(), nullptr, 10) == 0) {
            PrintError(kProgram, "--frame takes a frame's number, from 1, not \"" + Utf8(n) + "\"");
            return kBadUsage;
        }
        wanted = std::size_t(std::wcstoull(n.c_str(), nullptr, 10));
        if (wanted > frame_count) {
            PrintError(kProgram, recording_name + " holds " + std::to_string(frame_count) + " frames: no frame " +
                                     std::to_string(wanted));
            return kNothingToShow;
        }
    }
    if (at && !ParseRecordingPoint(Utf8(*at), first.utc_ms, point)) {
        PrintError(kProgram, "--at takes seconds from the start (12.5) or a clock time as --json writes it "
                             "(2026-12-12T21:40:49.123+09:00), not \"" + Utf8(*at) + "\"");
        return kBadUsage;
    }
    if (frame_count == 0 || (at && point < first.utc_ms)) {
        PrintError(kProgram, frame_count == 0 ? recording_name + " holds no frame"
                                              : recording_name + " holds no frame at or before " + Utf8(*at));
        return kNothingToShow;
    }
    try {
        RecordingCursor c;
        OpenRecording(recording.data(), recording.size(), c);
        // --frame and the last: made from the whole frame before it. --at
        // knows its frame only once the next one is past the point: the
        // frames up to it are read in order, and the one in force copied
        // (the cursor keeps its own, the base of the next delta).
        RecordedFrame chosen;
        std::size_t number = 0;
        if (!at) {
            SeekFrame(recording.data(), recording.size(), wanted, c);
            chosen = std::move(c.frame);
            number = wanted;
        }
        while (at && NextFrame(c)) {
            if (c.frame.utc_ms > point)
                break;
            number = c.frames;
            chosen = c.frame;
        }
        UseRecordedFrame(std::move(chosen), number);
    } catch (const std::bad_alloc&) {
        return NoMemory(recording.size());
    }
    return kDone;
}

WatchSource RecordedFrames(double seconds)
{
    const std::int64_t step = seconds > 0 ? std::int64_t(std::llround(seconds * 1000)) : 0;
    struct Reading {
        RecordingCursor cursor;
        bool ahead = false;      // the cursor holds a frame not handed out yet
        RecordedFrame in_force;  // for samples: the frame in force
        std::int64_t next = 0;   // the next sample's time
        bool started = false;
    };
    auto r = std::make_shared<Reading>();
    return [r, step](ByteString& content, ClockTime& time, std::uint64_t& needed) {
        if (StopAsked())
            return SourceRead::End;
        try {
            if (!r->started) {
                r->started = true;
                OpenRecording(recording.data(), recording.size(), r->cursor);
                r->next = first.utc_ms;
            }
            RecordedFrame frame;
            if (step == 0) {
                if (!NextFrame(r->cursor))
                    return SourceRead::End;
                frame = r->cursor.frame; // the cursor keeps it: the base of the next delta
                time = {frame.utc_ms, frame.offset_minutes};
            } else {
                if (frame_count == 0 || r->next > last.utc_ms)
                    return SourceRead::End;
                // Every frame up to the sample's time; the last of them is in force.
                for (;;) {
                    if (!r->ahead && !(r->ahead = NextFrame(r->cursor)))
                        break;
                    if (r->cursor.frame.utc_ms > r->next)
                        break;
                    r->in_force = r->cursor.frame;
                    r->ahead = false;
                }
                frame = r->in_force;
                time = {r->next, r->in_force.offset_minutes};
                r->next += step;
            }
            if (frame.state == FrameState::Absent)
                return SourceRead::Absent;
            content = std::move(frame.content);
            return SourceRead::Found;
        } catch (const std::bad_alloc&) {
            needed = recording.size();
            return SourceRead::NoMemory;
        }
    };
}

int PrintRecordingInfo()
{
    std::size_t whole = 0, deltas = 0, absent = 0, empty = 0, largest = 0, largest_number = 0;
    std::string gaps;
    RecordingCursor c;
    try {
        OpenRecording(recording.data(), recording.size(), c);
        c.sizes_only = true; // the sizes tell all it sums up
        // A gap: frames without content from its first to the next content.
        bool in_gap = false;
        ClockTime gap_start;
        std::string gap_kind;
        while (NextFrame(c)) {
            const RecordedFrame& f = c.frame;
            ++(c.kind == kFrameDelta   ? deltas
               : c.kind == kFrameWhole ? whole
               : f.state == FrameState::Absent ? absent
                                               : empty);
            if (f.state == FrameState::Content && c.content_size >= largest) {
                largest = c.content_size;
                largest_number = c.frames;
            }
            const bool gap = f.state != FrameState::Content;
            if (gap && !in_gap) {
                gap_start = {f.utc_ms, f.offset_minutes};
                gap_kind = f.state == FrameState::Absent ? "no block" : "an empty block";
            } else if (!gap && in_gap) {
                gaps += "gap: " + OffsetTimeText(gap_start) + " to " + OffsetTimeText({f.utc_ms, f.offset_minutes}) +
                        " (" + Seconds(f.utc_ms - gap_start.utc_ms) + " s, " + gap_kind + ")\r\n";
            }
            in_gap = gap;
        }
        if (in_gap)
            gaps += "gap: " + OffsetTimeText(gap_start) + " to the end (" + gap_kind + ")\r\n";
    } catch (const std::bad_alloc&) {
        return NoMemory(recording.size());
    }
    std::string text = "file: " + recording_name + ", " + std::to_string(recording.size()) + " bytes\r\n";
    text += "frames: " + std::to_string(frame_count) + " (" + std::to_string(whole) + " whole, " +
            std::to_string(deltas) + " deltas, " + std::to_string(absent) + " without a block, " +
            std::to_string(empty) + " empty)\r\n";
    if (frame_count) {
        text += "first: " + OffsetTimeText(first) + "\r\n";
        text += "last: " + OffsetTimeText(last) + "\r\n";
        text += "span: " + Seconds(last.utc_ms - first.utc_ms) + " s\r\n";
    }
    if (largest_number)
        text += "largest: frame " + std::to_string(largest_number) + ", " + std::to_string(largest) + " bytes\r\n";
    text += gaps;
    text += c.status == RecordingStatus::Cut
                ? "end: cut, " + std::to_string(c.bytes_cut) + " bytes of a last frame left out\r\n"
                : "end: whole\r\n";
    return Output(text.data(), text.size());
}
