#include "tools/dump_watch.h"

#include <windows.h>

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

WatchSource LiveBlock(double seconds)
{
    const DWORD interval = DWORD(std::lround(seconds * 1000));
    return [interval, first = true](ByteString& content, ClockTime& time, std::uint64_t& needed) mutable {
        if (!first)
            WaitForSingleObject(StopEvent(), interval);
        first = false;
        if (StopAsked())
            return SourceRead::End;
        time = Now();
        switch (CopySharedBlock(content, needed)) {
        case BlockRead::Copied:
            return SourceRead::Found;
        case BlockRead::NoMemory:
            return SourceRead::NoMemory;
        default:
            return SourceRead::Absent;
        }
    };
}

int RunWatch(const WatchSource& source, const WatchFormat& format, unsigned code_page)
{
    const Decoder decoder = CodePageDecoder(code_page);
    const bool with_table = WatchNeedsTable(format);
    // The snapshot printed last, and the one read after it that printed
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
        NoteBlockPresence(read == SourceRead::Found, content.empty(), time);
        const Snapshot* last = unprinted ? &*unprinted : printed ? &*printed : nullptr;
        if (read == SourceRead::Found && !content.empty() && (!last || content != *last->content)) {
            const std::size_t size = content.size();
            std::size_t replacements = 0;
            Snapshot now;
            ByteString text;
            try {
                now = MakeSnapshot(std::move(content), with_table);
                text = WatchPrint(format, printed ? &*printed : nullptr, now, time, decoder, replacements);
            } catch (const std::bad_alloc&) {
                return NoMemory(size);
            }
            if (text.empty()) {
                unprinted = std::move(now);
            } else {
                DWORD error = 0;
                bool written = false;
                try {
                    written = WriteOut(text.data(), text.size(), error);
                } catch (const std::bad_alloc&) {
                    return NoMemory(text.size()); // its conversion for the output
                }
                if (!written) {
                    if (ReaderGone(error))
                        return kDone; // nobody reads any more: the end of the watch
                    PrintError(kProgram, "cannot write to standard output: " + WriteFailure(error));
                    return kCannotWrite;
                }
                NoteReplacements(replacements + TakeOutputReplacements());
                printed = std::move(now);
                unprinted.reset();
            }
        }
    }
}
