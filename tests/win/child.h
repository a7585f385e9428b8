// Console programs run from a test: command line in UTF-8 (passed on in
// UTF-16, whatever the code page), standard input, output and error on
// pipes of their own.
#pragma once

#include <windows.h>

#include <string>

#include "tools/console_text.h"

struct Child {
    PROCESS_INFORMATION process{};
    HANDLE input = nullptr;  // our end of its stdin
    HANDLE output = nullptr; // our end of its stdout
    HANDLE errors = nullptr; // our end of its stderr
    DWORD start_error = 0;   // GetLastError when it could not be started
};

inline Child Start(const std::string& program, const std::string& arguments)
{
    Child child;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
    CreatePipe(&in_read, &in_write, &inherit, 0);
    CreatePipe(&out_read, &out_write, &inherit, 0);
    CreatePipe(&err_read, &err_write, &inherit, 0);
    for (HANDLE ours : {in_write, out_read, err_read})
        SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    std::wstring command = Utf16("\"" + program + "\" " + arguments);
    if (CreateProcessW(Utf16(program).c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &child.process)) {
        child.input = in_write;
        child.output = out_read;
        child.errors = err_read;
    } else {
        child.start_error = GetLastError();
        CloseHandle(in_write);
        CloseHandle(out_read);
        CloseHandle(err_read);
    }
    CloseHandle(in_read);
    CloseHandle(out_write);
    CloseHandle(err_write);
    return child;
}

inline std::string ReadToEnd(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (pipe && ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got)
        text.append(buffer, got);
    return text;
}

// Closes its input (which stops a host), reads what it printed, waits for
// its end (15 s at most, then it is stopped with 99) and returns the exit
// code.
inline DWORD Finish(Child& child, std::string* out = nullptr, std::string* err = nullptr)
{
    if (child.input)
        CloseHandle(child.input);
    child.input = nullptr;
    const std::string printed = ReadToEnd(child.output);
    const std::string errors = ReadToEnd(child.errors);
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(child.process.hProcess, 15000) == WAIT_OBJECT_0)
        GetExitCodeProcess(child.process.hProcess, &code);
    else
        TerminateProcess(child.process.hProcess, 99);
    CloseHandle(child.process.hProcess);
    CloseHandle(child.process.hThread);
    for (HANDLE h : {child.output, child.errors})
        if (h)
            CloseHandle(h);
    child = Child{};
    if (out)
        *out = printed;
    if (err)
        *err = errors;
    return code;
}

// A windowed program, started with no pipes and no handles of ours. Under
// Wine the first program that shows a window starts the desktop's process,
// which takes that program's inheritable handles with it and outlives it: a
// pipe it held would then never reach its end.
inline Child StartWindowed(const std::string& program, const std::string& arguments)
{
    Child child;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::wstring command = Utf16("\"" + program + "\" " + arguments);
    if (!CreateProcessW(Utf16(program).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child.process))
        child.start_error = GetLastError();
    return child;
}
