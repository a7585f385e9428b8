/*
 * Holds the process-wide stop state and standard output's text form that the console programs
 * share. CatchStop installs OnConsoleEvent, which turns console events into AskStop; AskStop sets
 * both the flag that StopAsked reads and the event that StopEvent hands out, so polling loops and
 * waits see the same stop. SetOutputText fixes how WriteOut treats its bytes: passed through as
 * they are, decoded to UTF-8 for redirected output, or decoded and written as UTF-16 to a console.
 * The decoder's replacement count keeps growing until TakeOutputReplacements reads and clears it.
 */
#include "tools/console_frame.h"

#include <shellapi.h>

#include <atomic>

#include "tools/console_text.h"

namespace {

std::atomic<bool> stop_asked{false};
// Created during static initialization, so the event exists before any call; it is manual-reset
// and starts unset, so once set, every wait on it returns, not just the first.
HANDLE stop_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);

// Standard output's text form (SetOutputText); none set: bytes as they are.
bool output_text_set = false;
Decoder output_decoder = kBytesDecoder;
bool output_utf8 = false;
std::size_t output_replacements = 0;

// The bytes as they are, in pieces the system takes.
bool WriteBytes(HANDLE out, const char* bytes, std::size_t size, DWORD& error)
{
    while (size > 0) {
        DWORD written = 0;
        // Each WriteFile takes at most 1 << 24 bytes (16 MiB): a 40 MiB buffer goes as 16, 16 and
        // 8 MiB, in more pieces if a write takes fewer bytes.
        const DWORD chunk = DWORD(size < (1u << 24) ? size : (1u << 24));
        if (!WriteFile(out, bytes, chunk, &written, nullptr)) {
            error = GetLastError();
            return false;
        }
        // A write that succeeds with no byte would loop forever, so it fails with error 0, which
        // WriteFailure reports as a write that took no bytes.
        if (written == 0) {
            error = 0;
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// UTF-16 to a console, in pieces it takes, never splitting a surrogate pair.
bool WriteConsoleText(HANDLE out, const std::wstring& text, DWORD& error)
{
    constexpr std::size_t kPiece = 8192;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t n = text.size() - at < kPiece ? text.size() - at : kPiece;
        // When a piece would end on a high surrogate (0xD800 to 0xDBFF) and text follows, it is
        // cut one shorter so the pair goes out together next time; n > 1 keeps a lone leading high
        // surrogate from making an empty piece.
        if (at + n < text.size() && n > 1 && text[at + n - 1] >= 0xD800 && text[at + n - 1] <= 0xDBFF)
            --n;
        DWORD written = 0;
        if (!WriteConsoleW(out, text.data() + at, DWORD(n), &written, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (written == 0) {
            error = 0;
            return false;
        }
        at += written;
    }
    return true;
}

std::atomic<bool> ctrl_c_seen{false};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        // exchange returns the earlier value, so only an event after the first one finds it
        // already true.
        if (ctrl_c_seen.exchange(true))
            TerminateProcess(GetCurrentProcess(), kCtrlCExit); // the second: at once
        AskStop();
        return TRUE;
    }
    // A closed console, a logoff or a shutdown: the system ends the process
    // as soon as this returns, so it does not return; the main thread ends
    // the process in its own way, with its own code, meanwhile.
    AskStop();
    Sleep(INFINITE);
    return TRUE;
}

} // namespace

bool WideArguments(std::vector<std::wstring>& args)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return false;
    // argv[0] is the program's name and is skipped; the array is then freed with LocalFree, once
    // its strings are copied.
    args.assign(argv + 1, argv + argc);
    LocalFree(argv);
    return true;
}

void CatchStop()
{
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void AskStop()
{
    stop_asked = true;
    SetEvent(stop_event);
}

bool StopAsked()
{
    return stop_asked;
}

HANDLE StopEvent()
{
    return stop_event;
}

void SetOutputText(const Decoder& decoder, bool utf8)
{
    output_text_set = true;
    output_decoder = decoder;
    output_utf8 = utf8;
}

std::size_t TakeOutputReplacements()
{
    const std::size_t n = output_replacements;
    output_replacements = 0;
    return n;
}

bool WriteOut(const char* bytes, std::size_t size, DWORD& error)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // With no text form set, or nothing to write, the bytes go out unchanged, so Decode and its
    // allocation run only after SetOutputText.
    if (!output_text_set || size == 0)
        return WriteBytes(out, bytes, size, error);
    DWORD mode = 0;
    const bool console = GetConsoleMode(out, &mode) != 0;
    // Redirected output without utf8 keeps the raw bytes; only a console or a request for UTF-8
    // needs the decoding.
    if (!console && !output_utf8)
        return WriteBytes(out, bytes, size, error);
    std::string utf8;
    utf8.reserve(size);
    // The running replacement count is passed in for Decode to add to; it stays until
    // TakeOutputReplacements clears it.
    Decode(output_decoder, std::string_view(bytes, size), utf8, output_replacements);
    if (console)
        return WriteConsoleText(out, Utf16(utf8), error);
    return WriteBytes(out, utf8.data(), utf8.size(), error);
}

std::string WriteFailure(DWORD error)
{
    return error ? SystemMessage(error) : std::string("the write took no bytes");
}

bool ReaderGone(DWORD error)
{
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

bool PrintLine(const std::string& utf8)
{
    const std::string line = utf8 + "\r\n";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0, written = 0, error = 0;
    // A console gets the line as UTF-16 whatever its code page; anywhere else it goes through
    // WriteOut, which applies SetOutputText's form.
    if (GetConsoleMode(out, &mode)) {
        const std::wstring wide = Utf16(line);
        return WriteConsoleW(out, wide.data(), DWORD(wide.size()), &written, nullptr) != 0;
    }
    return WriteOut(line.data(), line.size(), error);
}
