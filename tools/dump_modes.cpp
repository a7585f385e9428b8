#include "tools/dump_modes.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/read_shared_block.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"

namespace {

constexpr char kProgram[] = "ridava-dump";

// How much of a text a pane shows: the platform takes it up to its first
// NUL.
std::size_t ShownSize(const ByteString& text)
{
    return std::strlen(text.c_str());
}

// Marks an open file for deletion when its last handle closes, or clears
// the mark; false with the call's own error.
bool MarkForDeletion(HANDLE file, bool mark, DWORD& error)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = mark;
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
        return true;
    error = GetLastError();
    return false;
}

// Renames an open file over `path`, replacing it. The name goes in the
// system's own form ("\??\C:\..."), which both Windows and Wine take.
bool RenameOver(HANDLE file, const std::wstring& path, DWORD& error)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (n == 0) {
            error = GetLastError();
            return false;
        }
        const bool fits = n < full.size();
        full.resize(n);
        if (fits)
            break;
    }
    std::wstring name;
    if (full.rfind(L"\\\\?\\", 0) == 0)
        name = L"\\??\\" + full.substr(4);
    else if (full.rfind(L"\\\\", 0) == 0)
        name = L"\\??\\UNC\\" + full.substr(2);
    else
        name = L"\\??\\" + full;
    const std::size_t size = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(size, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
    if (SetFileInformationByHandle(file, FileRenameInfo, rename, DWORD(size)))
        return true;
    error = GetLastError();
    return false;
}

// How many names a save tries for its temporary file.
constexpr int kTemporaryNames = 100;

// A new temporary file beside `path`, for writing and deleting:
// "FILE.ridava-dump-PID.tmp", or with "-2", "-3", ... after the process id
// while a file or folder of that name is in the way (a save killed in the
// instant between its unmarking and its rename leaves one behind, and a
// later process may get the same id). INVALID_HANDLE_VALUE when none can be
// made, with `error` the reason, naming the file in the way when every
// name was taken.
HANDLE CreateTemporary(const std::wstring& path, std::wstring& temporary, std::string& error)
{
    const std::wstring stem = path + L".ridava-dump-" + std::to_wstring(GetCurrentProcessId());
    for (int n = 1;; ++n) {
        temporary = stem + (n == 1 ? L"" : L"-" + std::to_wstring(n)) + L".tmp";
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD code = GetLastError();
        const bool in_the_way = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ||
                                GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!in_the_way) {
            error = SystemMessage(code);
            return INVALID_HANDLE_VALUE;
        }
        if (n == kTemporaryNames) {
            error = Utf8(temporary) + " is in the way, as are the " + std::to_string(kTemporaryNames - 1) +
                    " names before it: " + SystemMessage(code);
            return INVALID_HANDLE_VALUE;
        }
    }
}

// Whether another handle on FILE keeps it from being replaced now: one
// opened without sharing deletion.
bool Held(const std::wstring& path)
{
    HANDLE probe = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(probe);
    return false;
}

// How long a rename waits for another save that holds FILE open.
constexpr DWORD kRenameDeadlineMs = 5000;
constexpr DWORD kRenameRetryMs = 20;

// The frame of a recording that stands in for the block.
bool use_recorded = false;
RecordedFrame recorded;
std::size_t recorded_number = 0;

enum class Presence { Present, Absent, Empty };
Presence last_presence = Presence::Present;

} // namespace

int NoMemory(std::uint64_t bytes)
{
    PrintError(kProgram, "not enough memory for " + std::to_string(bytes) + " bytes");
    return kNoMemory;
}

void UseRecordedFrame(RecordedFrame frame, std::size_t number)
{
    recorded = std::move(frame);
    recorded_number = number;
    use_recorded = true;
}

int ReadBlock(ByteString& snapshot)
{
    if (use_recorded) {
        const std::string frame = "frame " + std::to_string(recorded_number) + " (" +
                                  OffsetTimeText({recorded.utc_ms, recorded.offset_minutes}) + "): ";
        if (recorded.state == FrameState::Absent) {
            PrintError(kProgram, frame + "no block named \"Ridava\"");
            return kNothingToShow;
        }
        if (recorded.content.empty()) {
            PrintError(kProgram, frame + "the block \"Ridava\" holds no content");
            return kNothingToShow;
        }
        snapshot = std::move(recorded.content);
        return kDone;
    }
    std::uint64_t needed = 0;
    const BlockRead read = CopySharedBlock(snapshot, needed);
    if (read == BlockRead::NoMemory)
        return NoMemory(needed);
    if (read == BlockRead::Absent) {
        PrintError(kProgram, "no block named \"Ridava\" (is its host running?)");
        return kNothingToShow;
    }
    if (snapshot.empty()) {
        PrintError(kProgram, "the block \"Ridava\" holds no content");
        return kNothingToShow;
    }
    return kDone;
}

ClockTime Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& f) {
        return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    };
    // 100 ns ticks since 1601; 1970 is 11,644,473,600 s later.
    const long long ms = ticks(now) / 10000 - 11644473600000LL;
    SYSTEMTIME utc, local;
    FileTimeToSystemTime(&now, &utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = utc;
    FILETIME u, l;
    SystemTimeToFileTime(&utc, &u);
    SystemTimeToFileTime(&local, &l);
    return {ms, int((ticks(l) - ticks(u)) / 600000000LL)};
}

int ReadSnapshot(Snapshot& snapshot, bool with_table)
{
    ByteString content;
    if (const int code = ReadBlock(content))
        return code;
    const std::size_t size = content.size();
    try {
        snapshot = MakeSnapshot(std::move(content), with_table);
    } catch (const std::bad_alloc&) {
        return NoMemory(size);
    }
    return kDone;
}

void NoteBlockPresence(bool read, bool empty, ClockTime time)
{
    const Presence now = !read ? Presence::Absent : empty ? Presence::Empty : Presence::Present;
    if (now == last_presence)
        return;
    last_presence = now;
    const std::string when = OffsetTimeText(time);
    if (now == Presence::Absent)
        PrintError(kProgram, when + " no block named \"Ridava\"; waiting for it");
    else if (now == Presence::Empty)
        PrintError(kProgram, when + " the block \"Ridava\" holds no content; waiting for some");
    else
        PrintError(kProgram, when + " the block \"Ridava\" is back");
}

void NoteReplacements(std::size_t replacements)
{
    if (replacements == 0)
        return;
    PrintError(kProgram, std::to_string(replacements) +
                             (replacements == 1 ? " byte sequence was" : " byte sequences were") +
                             " no character of the code page, each written as U+FFFD");
}

int Output(const char* bytes, std::size_t size)
{
    DWORD error = 0;
    try {
        if (WriteOut(bytes, size, error))
            return kDone;
    } catch (const std::bad_alloc&) {
        return NoMemory(size);
    }
    if (!ReaderGone(error))
        PrintError(kProgram, "cannot write to standard output: " + WriteFailure(error));
    return kCannotWrite;
}

int Print(DisplayMode mode, bool status)
{
    Snapshot snapshot;
    if (const int code = ReadSnapshot(snapshot, !status && mode == Grouped))
        return code;
    ByteString text;
    try {
        text = status ? FormatStatusLine(*snapshot.content) + "\r\n" : SnapshotViewText(snapshot, mode);
    } catch (const std::bad_alloc&) {
        return NoMemory(snapshot.content->size());
    }
    const int code = Output(text.data(), ShownSize(text));
    NoteReplacements(TakeOutputReplacements());
    return code;
}

// Writes the content to a new file beside FILE, then puts it in FILE's
// place in one step: FILE is never half-written. The new file is marked
// for deletion from its creation until the rename, so whatever ends the
// program before (a failure, Ctrl+C, a closed console, a killed process)
// the system removes it, and FILE keeps its old content; only a kill in
// the instant between taking the mark off and the rename leaves it.
int Save(const std::wstring& path)
{
    ByteString snapshot;
    if (const int code = ReadBlock(snapshot))
        return code;
    const std::string name = Utf8(path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        PrintError(kProgram, "cannot write " + name + ": it is a folder");
        return kCannotWrite;
    }
    // Windows refuses to replace a read-only file, but not every platform
    // that runs this does (Wine replaces it): ask first.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        PrintError(kProgram, "cannot write " + name + ": it is read-only");
        return kCannotWrite;
    }
    std::wstring temporary;
    std::string error;
    HANDLE file = CreateTemporary(path, temporary, error);
    if (file == INVALID_HANDLE_VALUE) {
        PrintError(kProgram, "cannot write " + name + ": " + error);
        return kCannotWrite;
    }
    DWORD code = 0;
    if (!MarkForDeletion(file, true, code)) {
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        PrintError(kProgram, "cannot write " + name + ": " + SystemMessage(code));
        return kCannotWrite;
    }
    std::size_t done = 0;
    while (error.empty() && !StopAsked() && done < snapshot.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(snapshot.size() - done, 1u << 20));
        if (!WriteFile(file, snapshot.data() + done, chunk, &written, nullptr))
            error = SystemMessage(GetLastError());
        else if (written == 0)
            error = "the write took no bytes";
        done += written;
    }
    if (error.empty() && !FlushFileBuffers(file))
        error = SystemMessage(GetLastError());
    if (error.empty() && StopAsked())
        error = "interrupted";
    // Another save may hold FILE open until its own rename closes it: the
    // file waits, still marked, while FILE is held, and the rename is tried
    // again, the file marked again, when it fails all the same.
    for (const ULONGLONG deadline = GetTickCount64() + kRenameDeadlineMs; error.empty(); Sleep(kRenameRetryMs)) {
        if (Held(path)) {
            if (StopAsked())
                error = "interrupted";
            else if (GetTickCount64() >= deadline)
                error = SystemMessage(ERROR_SHARING_VIOLATION);
            continue;
        }
        if (!MarkForDeletion(file, false, code)) {
            error = SystemMessage(code);
            break;
        }
        // Only a kill between this unmarking and the rename can leave the
        // temporary file behind. A rename while still marked would delete
        // FILE itself when the handle closes.
        if (RenameOver(file, path, code))
            break;
        DWORD ignored = 0;
        MarkForDeletion(file, true, ignored);
        const bool held = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
        if (held && StopAsked())
            error = "interrupted";
        else if (!held || GetTickCount64() >= deadline)
            error = SystemMessage(code);
    }
    CloseHandle(file);
    if (!error.empty()) {
        PrintError(kProgram, "cannot write " + name + ": " + error);
        return kCannotWrite;
    }
    return kDone;
}
