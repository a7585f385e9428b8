/*
 * Records the shared block into a recording file over time by plugging a frame printer and a file
 * sink into RunWatch, fed by the live block source. Open creates the file or, with append, reads
 * the whole existing file and lets ResumeRecording decide how many bytes to keep and set up the
 * writer. It then truncates the file to that length and writes a fresh header when nothing is
 * kept. Both lambdas in Record share one Recorder by reference, so Open must finish before the
 * watch starts, and the file is closed only after RunWatch returns.
 */
#include "tools/dump_record.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "model/recording_write.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/dump_modes.h"
#include "tools/dump_watch.h"

namespace {

// Prefix of every error and progress message.
constexpr char kProgram[] = "ridava-dump";

// State of one recording run, read and updated by Open, the printer, the sink and the progress
// output.
struct Recorder {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string name;
    // The printer reads its last_state and last_content to skip unchanged states, and
    // ResumeRecording fills it from an existing file.
    RecordingWriter writer = NewRecordingWriter();
    std::uint64_t size = 0;   // the file's bytes
    std::size_t frames = 0;   // frames written by this run
    bool follows = false;     // the file held frames before: the writer knows the last one
    // UTC milliseconds of the first and the last frame encoded in this run; Figures shows their
    // difference as the span.
    std::int64_t first_ms = 0, last_ms = 0;
    bool console = false;     // standard error is a console: a progress line
};

// Loops because WriteFile may take fewer bytes than asked, and caps each call at 1 << 24 bytes so
// the count fits a DWORD.
bool WriteAll(HANDLE file, const char* bytes, std::size_t size, std::string& error)
{
    while (size) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(size, 1u << 24));
        if (!WriteFile(file, bytes, chunk, &written, nullptr)) {
            error = SystemMessage(GetLastError());
            return false;
        }
        // A zero count without an error would never shrink `size`, so it is taken as a failure
        // instead of looping forever.
        if (written == 0) {
            error = "the write took no bytes";
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// "12 frames over 3.400 s, FILE 5678 bytes"
std::string Figures(const Recorder& r)
{
    // Without frames this run, first_ms and last_ms keep their zero defaults and the span is 0.
    // Example: first_ms 1000 and last_ms 4400 give 3400, printed as "3.400".
    const std::int64_t span = r.frames ? r.last_ms - r.first_ms : 0;
    // Sign and magnitude are printed apart, so -1500 shows as "-1.500" and the milliseconds field
    // never turns negative.
    const std::int64_t shown = span < 0 ? -span : span;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%s%lld.%03lld", span < 0 ? "-" : "", static_cast<long long>(shown / 1000),
                  static_cast<long long>(shown % 1000));
    return std::to_string(r.frames) + (r.frames == 1 ? " frame" : " frames") + " over " + seconds + " s, " + r.name +
           " " + std::to_string(r.size) + " bytes";
}

// Ends the progress line, so that a message starts a line of its own.
void EndProgress(const Recorder& r)
{
    // Only a console gets the CR LF; redirected standard error never had a progress line to end.
    DWORD written = 0;
    if (r.console)
        WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &written, nullptr);
}

// The progress line, written over itself on the console.
void ShowProgress(const Recorder& r)
{
    if (!r.console)
        return;
    // The leading CR returns to the start of the line so it overwrites the last one, and the
    // trailing spaces blank out leftovers of a longer earlier line.
    const std::wstring line = L"\r" + Utf16(std::string(kProgram) + ": recording: " + Figures(r)) + L"   ";
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

// Opens FILE for a new recording or, with `append`, for one to go on.
int Open(const std::wstring& path, bool append, Recorder& r)
{
    // OPEN_ALWAYS opens an existing file or creates an empty one. CREATE_NEW fails with
    // ERROR_FILE_EXISTS, which the message below turns into a hint about --append. FILE_SHARE_READ
    // lets others read the file while it grows.
    r.file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         append ? OPEN_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (r.file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        PrintError(kProgram, "cannot record to " + r.name + ": " +
                                 (error == ERROR_FILE_EXISTS ? std::string("it exists (--append goes on with a recording)")
                                                             : SystemMessage(error)));
        return kCannotWrite;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(r.file, &size)) {
        PrintError(kProgram, "cannot record to " + r.name + ": " + SystemMessage(GetLastError()));
        return kCannotWrite;
    }
    // Bytes of the existing file to keep; it stays 0 for a new or empty file, which leads to the
    // header write below.
    std::size_t keep = 0;
    if (size.QuadPart > 0) {
        ByteString image;
        std::string error;
        try {
            // The whole file is held in memory; a size that cannot be allocated is reported
            // through NoMemory with that size.
            image.resize(std::size_t(size.QuadPart));
        } catch (const std::bad_alloc&) {
            return NoMemory(std::uint64_t(size.QuadPart));
        }
        DWORD got = 0;
        std::size_t done = 0;
        // A zero-byte read means the file ended before its reported size, and the image is then
        // shrunk to what was actually read.
        while (done < image.size()) {
            if (!ReadFile(r.file, image.data() + done, DWORD(std::min<std::size_t>(image.size() - done, 1u << 24)),
                          &got, nullptr)) {
                PrintError(kProgram, "cannot read " + r.name + ": " + SystemMessage(GetLastError()));
                return kCannotWrite;
            }
            if (got == 0)
                break;
            done += got;
        }
        image.resize(done);
        std::size_t cut = 0;
        RecordingStatus status;
        try {
            // ResumeRecording sets `keep` to the length to keep and `cut` to the bytes of a frame
            // cut short, and fills r.writer for the frames to come.
            status = ResumeRecording(image.data(), image.size(), r.writer, keep, cut, error);
        } catch (const std::bad_alloc&) {
            return NoMemory(image.size());
        }
        // Both refusals return before the truncation below, so a foreign or damaged file is left
        // unchanged.
        if (status == RecordingStatus::NotARecording || status == RecordingStatus::UnknownVersion) {
            PrintError(kProgram, "cannot append to " + r.name + ": it is not a recording this program writes: " + error);
            return kNotARecording;
        }
        if (status != RecordingStatus::Whole && status != RecordingStatus::Cut) {
            PrintError(kProgram, "cannot append to " + r.name + ": it is damaged: " + error);
            return kDamagedRecording;
        }
        if (cut)
            PrintError(kProgram, r.name + " ended " + std::to_string(cut) +
                                     " bytes into a frame that was cut short: those bytes are trimmed");
        // For example, a file holding only part of the header gives keep 0, so the file is emptied
        // and the branch below writes a whole header.
        if (keep < kRecordingHeaderBytes)
            keep = 0; // a torn header is written again
    }
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(keep);
    // Truncating at `keep` drops a torn tail; every later write appends from this point.
    if (!SetFilePointerEx(r.file, at, nullptr, FILE_BEGIN) || !SetEndOfFile(r.file)) {
        PrintError(kProgram, "cannot record to " + r.name + ": " + SystemMessage(GetLastError()));
        return kCannotWrite;
    }
    r.size = keep;
    // A file that is only a header counts as new, so the printer records its first state without
    // comparing.
    r.follows = keep > kRecordingHeaderBytes;
    if (keep == 0) {
        const ByteString header = RecordingFileHeader();
        std::string error;
        if (!WriteAll(r.file, header.data(), header.size(), error)) {
            PrintError(kProgram, "cannot record to " + r.name + ": " + error);
            return kCannotWrite;
        }
        r.size = header.size();
    }
    return kDone;
}

} // namespace

// The console check decides once whether progress lines appear. A failed Open closes the handle
// only if CreateFileW succeeded.
int Record(const std::wstring& path, double seconds, double for_seconds, bool append)
{
    Recorder r;
    r.name = Utf8(path);
    DWORD mode = 0;
    r.console = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    // kDone must be zero here, since any nonzero code from Open is returned as a failure.
    if (const int code = Open(path, append, r)) {
        if (r.file != INVALID_HANDLE_VALUE)
            CloseHandle(r.file);
        return code;
    }
    // The printer makes a frame of each new state: a content that differs
    // from the last one recorded, or the block gone or empty when it was not.
    const WatchPrinter printer = [&r](const Snapshot*, const Snapshot* now, bool absent, ClockTime time,
                                      std::size_t&) {
        // RunWatch passes `now` only for nonempty content, so a null `now` without `absent` means
        // the block exists but is empty.
        const FrameState state = now ? FrameState::Content : absent ? FrameState::Absent : FrameState::Empty;
        // Only a change is recorded: a gap that goes on, or, right after
        // --append, the state the file ends with. (Within a run, the loop
        // gives no content that is the same as the last one.)
        const bool known = r.frames || r.follows;
        // Example: with r.frames 0 and follows true, a file ending in an Absent frame while the
        // block is still absent returns an empty string. The sink is then not called and r.frames
        // stays 0.
        if (known && state == r.writer.last_state &&
            (state != FrameState::Content || (!r.frames && *now->content == r.writer.last_content)))
            return ByteString();
        // Absent and Empty frames are encoded with an empty content.
        ByteString frame = EncodeFrame(r.writer, time.utc_ms, time.offset_minutes, state,
                                       now ? *now->content : ByteString());
        // The sink increments r.frames only after this frame is written, so r.frames still reads 0
        // for the first frame of the run.
        if (!r.frames)
            r.first_ms = time.utc_ms;
        r.last_ms = time.utc_ms;
        return frame;
    };
    // On a failed write, the progress line is ended first so the error starts its own line, and
    // the kCannotWrite return stops RunWatch.
    const WatchSink sink = [&r](const ByteString& bytes) {
        std::string error;
        if (!WriteAll(r.file, bytes.data(), bytes.size(), error)) {
            EndProgress(r);
            PrintError(kProgram, "cannot write " + r.name + ": " + error);
            return int(kCannotWrite);
        }
        r.size += bytes.size();
        ++r.frames;
        ShowProgress(r);
        return kWritten;
    };
    // Shows a line with zero frames before the first read.
    ShowProgress(r);
    // No tables are built, since the printer compares raw content only.
    const int code = RunWatch(LiveBlock(seconds, for_seconds), printer, sink, false);
    // The file is closed whatever code the watch ended with. The summary goes to standard error,
    // and only on kDone.
    CloseHandle(r.file);
    if (code == kDone) {
        EndProgress(r);
        PrintError(kProgram, "recorded " + Figures(r));
    }
    return code;
}
