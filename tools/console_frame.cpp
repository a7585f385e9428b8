#include "tools/console_frame.h"

#include <shellapi.h>

#include <atomic>

#include "tools/console_text.h"

namespace {

std::atomic<bool> stop_asked{false};
HANDLE stop_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI OnConsoleEvent(DWORD)
{
    stop_asked = true;
    SetEvent(stop_event);
    return TRUE;
}

} // namespace

bool WideArguments(std::vector<std::wstring>& args)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return false;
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

bool WriteOut(const char* bytes, std::size_t size, DWORD& error)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(size < (1u << 24) ? size : (1u << 24));
        if (!WriteFile(out, bytes, chunk, &written, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (written == 0) {
            error = 0;
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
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
    if (GetConsoleMode(out, &mode)) {
        const std::wstring wide = Utf16(line);
        return WriteConsoleW(out, wide.data(), DWORD(wide.size()), &written, nullptr) != 0;
    }
    return WriteOut(line.data(), line.size(), error);
}
