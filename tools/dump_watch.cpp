/*
 * Runs a watch as a loop of source, printer and sink. LiveBlock is a source that polls the shared
 * block at an interval with an optional overall deadline, TextPrinter turns snapshots into text,
 * and WriteToOutput is a sink for standard output. RunWatch reads from the source, drops content
 * equal to the last one seen, builds a Snapshot and asks the printer for bytes. Nonempty bytes go
 * to the sink, and the last printed snapshot is kept as the printer's base. End, a failed
 * allocation or any sink code other than kWritten stops the loop.
 */
#include "tools/dump_watch.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "platform/code_page_decoder.h"
#include "platform/read_shared_block.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/dump_modes.h"

namespace {

constexpr char kProgram[] = "ridava-dump";

} // namespace

WatchSource LiveBlock(double seconds, double for_seconds)
{
    const DWORD interval = DWORD(std::lround(seconds * 1000));
    // Deadline on the GetTickCount64 clock, with 0 meaning none; for example, 2.5 seconds gives
    // now plus 2500 ms.
    const ULONGLONG end = for_seconds > 0 ? GetTickCount64() + ULONGLONG(std::llround(for_seconds * 1000)) : 0;
    return [interval, end, first = true](ByteString& content, ClockTime& time, std::uint64_t& needed) mutable {
        // The first read happens at once. Later waits are cut to the time left, so with a 1000 ms
        // interval and 300 ms left the wait is 300 ms.
        if (!first) {
            DWORD wait = interval;
            if (end) {
                const ULONGLONG now = GetTickCount64();
                if (now >= end)
                    return SourceRead::End;
                wait = DWORD(std::min<ULONGLONG>(interval, end - now));
            }
            WaitForSingleObject(StopEvent(), wait);
        }
        first = false;
        // Checked again after the wait, because a stop or the deadline may have ended it.
        if (StopAsked() || (end && GetTickCount64() >= end))
            return SourceRead::End;
        time = Now();
        switch (CopySharedBlock(content, needed)) {
        case BlockRead::Copied:
            return SourceRead::Found;
        case BlockRead::NoMemory:
            return SourceRead::NoMemory;
        // Any result other than Copied or NoMemory is reported as the block being absent.
        default:
            return SourceRead::Absent;
        }
    };
}

WatchPrinter TextPrinter(const WatchFormat& format, unsigned code_page)
{
    return [format, decoder = CodePageDecoder(code_page)](const Snapshot* printed, const Snapshot* now, bool,
                                                          ClockTime time, std::size_t& replacements) {
        // Without content nothing is printed, so a text watch shows no line for a gap.
        return now ? WatchPrint(format, printed, *now, time, decoder, replacements) : ByteString();
    };
}

int WriteToOutput(const ByteString& bytes)
{
    DWORD error = 0;
    bool written = false;
    try {
        written = WriteOut(bytes.data(), bytes.size(), error);
    } catch (const std::bad_alloc&) {
        return NoMemory(bytes.size()); // its conversion for the output
    }
    if (written)
        return kWritten;
    if (ReaderGone(error))
        return kDone; // nobody reads any more: the end of the watch
    PrintError(kProgram, "cannot write to standard output: " + WriteFailure(error));
    return kCannotWrite;
}

int RunWatch(const WatchSource& source, const WatchPrinter& printer, const WatchSink& sink, bool with_table)
{
    // The snapshot written for last, and the one read after it that wrote
    // nothing (a watch of changes skips a content whose table is the same).
    std::optional<Snapshot> printed, unprinted;
    for (;;) {
        ByteString content;
        ClockTime time;
        std::uint64_t needed = 0;
        const SourceRead read = source(content, time, needed);
        if (read == SourceRead::End)
            return kDone;
        if (read == SourceRead::NoMemory)
            return NoMemory(needed);
        // Only found, nonempty content counts as present.
        const bool present = read == SourceRead::Found && !content.empty();
        NoteBlockPresence(read == SourceRead::Found, content.empty(), time);
        // The base of the skip test is the unprinted snapshot if there is one, else the printed
        // one.
        const Snapshot* last = unprinted ? &*unprinted : printed ? &*printed : nullptr;
        // Equal content is dropped before a Snapshot is built; an absent or empty block never
        // matches here.
        if (present && last && content == *last->content)
            continue;
        // The size is kept because `content` is moved into the Snapshot before an allocation may
        // fail.
        const std::size_t size = content.size();
        std::size_t replacements = 0;
        std::optional<Snapshot> now;
        ByteString bytes;
        try {
            if (present)
                now = MakeSnapshot(std::move(content), with_table);
            bytes = printer(printed ? &*printed : nullptr, now ? &*now : nullptr, read == SourceRead::Absent, time,
                            replacements);
        } catch (const std::bad_alloc&) {
            return NoMemory(size);
        }
        if (bytes.empty()) {
            // Kept so the next equal content is skipped, while `printed` stays the printer's base.
            if (now)
                unprinted = std::move(now);
            continue;
        }
        if (const int code = sink(bytes); code != kWritten)
            return code;
        // Reported only after the sink accepted the bytes.
        NoteReplacements(replacements + TakeOutputReplacements());
        printed = std::move(now); // none after a gap: the next content is new again
        unprinted.reset();
    }
}
