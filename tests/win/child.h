// Console programs run from a test: command line in UTF-8 (passed on in
// UTF-16, whatever the code page), standard input, output and error on
// pipes of their own.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "tools/console_text.h"

// A child still running when its Child goes (a failed ASSERT skips the
// test's Finish) is stopped, and its pipes are closed: nothing it does can
// reach the next test. Finish hands everything back and leaves it empty.
struct Child {
    PROCESS_INFORMATION process{};
    HANDLE input = nullptr;  // our end of its stdin
    HANDLE output = nullptr; // our end of its stdout
    HANDLE errors = nullptr; // our end of its stderr
    DWORD start_error = 0;   // GetLastError when it could not be started

    Child() = default;
    Child(Child&& other) noexcept { Take(other); }
    Child& operator=(Child&& other) noexcept
    {
        if (this != &other) {
            Stop();
            Take(other);
        }
        return *this;
    }
    ~Child() { Stop(); }

    void Stop()
    {
        if (process.hProcess) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 5000);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        for (HANDLE h : {input, output, errors})
            if (h)
                CloseHandle(h);
        Forget();
    }
    void Forget()
    {
        process = {};
        input = output = errors = nullptr;
        start_error = 0;
    }

private:
    void Take(Child& other)
    {
        process = other.process;
        input = other.input;
        output = other.output;
        errors = other.errors;
        start_error = other.start_error;
        other.Forget();
    }
};

// `flags` are CreateProcess's creation flags beside CREATE_NO_WINDOW, such
// as CREATE_SUSPENDED for a child that the test readies before it runs
// (ResumeThread on its thread then lets it go).
inline Child StartOnce(const std::string& program, const std::string& arguments, DWORD flags = 0)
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
    if (CreateProcessW(Utf16(program).c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | flags,
                       nullptr, nullptr, &startup, &child.process)) {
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

// Under Wine, CreateProcess now and then refuses a program started right
// after another one ended (seen a few times in hundreds of runs, under
// load, with nothing to wait for): `start` is tried again until the program
// starts, 5 s at most. A program that is not there fails at once.
template <class StartOnce>
Child StartRetrying(StartOnce start)
{
    const ULONGLONG deadline = GetTickCount64() + 5000;
    for (;;) {
        Child child = start();
        if (child.process.hProcess || child.start_error == ERROR_FILE_NOT_FOUND ||
            child.start_error == ERROR_PATH_NOT_FOUND || GetTickCount64() >= deadline)
            return child;
        Sleep(50); // the poll's interval
    }
}

// A console program with pipes of its own.
inline Child Start(const std::string& program, const std::string& arguments, DWORD flags = 0)
{
    return StartRetrying([&] { return StartOnce(program, arguments, flags); });
}

// Reads a pipe to its end without a deadline: only for a pipe whose writer
// is known to have ended.
inline std::string ReadToEnd(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (pipe && ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got)
        text.append(buffer, got);
    return text;
}

// What is in a pipe now, appended to `into`, without waiting for more.
// False once the pipe has ended (its writers are gone).
inline bool ReadWhatIsThere(HANDLE pipe, std::string& into)
{
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
        if (!available)
            return true;
        std::string chunk(available, '\0');
        DWORD got = 0;
        if (!ReadFile(pipe, chunk.data(), available, &got, nullptr))
            return false;
        into.append(chunk, 0, got);
    }
    return false;
}

// Reads a running child's pipe into `printed` until `expected` has come,
// `ms` at most. True when it came.
inline bool ReadUntil(HANDLE pipe, std::string& printed, const std::string& expected, DWORD ms = 10000)
{
    for (const ULONGLONG deadline = GetTickCount64() + ms; GetTickCount64() < deadline; Sleep(10)) {
        ReadWhatIsThere(pipe, printed);
        if (printed.find(expected) != std::string::npos)
            return true;
    }
    return false;
}

// Reads the child's output into `printed` until `done(printed)` holds or
// `ms` have passed; the standard error is collected into `errors` meanwhile,
// so a child that writes much there cannot stall. True when `done` held.
template <class Done>
bool ReadUntil(Child& child, std::string& printed, std::string& errors, Done done, DWORD ms = 10000)
{
    const ULONGLONG deadline = GetTickCount64() + ms;
    for (;;) {
        const bool open = child.output && ReadWhatIsThere(child.output, printed);
        if (child.errors)
            ReadWhatIsThere(child.errors, errors);
        if (done(printed))
            return true;
        if (!open || GetTickCount64() >= deadline)
            return false;
        Sleep(10); // the poll's interval: a pipe offers nothing to wait on here
    }
}

// One pipe drained on a thread of its own. The text sits behind a lock so
// that what came so far can be taken while the thread still reads; the
// state, the pipe with it, is shared with the thread, which may outlive the
// caller's wait. The last one to let go closes the pipe.
struct PipeDrain {
    std::mutex lock;
    std::string text;
    HANDLE pipe = nullptr;
    ~PipeDrain()
    {
        if (pipe)
            CloseHandle(pipe);
    }
};

inline DWORD WINAPI DrainPipe(void* parameter)
{
    auto* shared = static_cast<std::shared_ptr<PipeDrain>*>(parameter);
    std::shared_ptr<PipeDrain> drain = *shared;
    delete shared;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(drain->pipe, buffer, sizeof buffer, &got, nullptr) && got) {
        std::lock_guard<std::mutex> hold(drain->lock);
        drain->text.append(buffer, got);
    }
    return 0;
}

// Starts draining `pipe` (which the drain then owns); the thread's handle,
// or nullptr when there is no pipe.
inline HANDLE StartDrain(HANDLE pipe, std::shared_ptr<PipeDrain>& drain)
{
    drain = std::make_shared<PipeDrain>();
    if (!pipe)
        return nullptr;
    drain->pipe = pipe;
    auto* shared = new std::shared_ptr<PipeDrain>(drain);
    HANDLE thread = CreateThread(nullptr, 0, DrainPipe, shared, 0, nullptr);
    if (!thread)
        delete shared;
    return thread;
}

inline std::string TextSoFar(PipeDrain& drain)
{
    std::lock_guard<std::mutex> hold(drain.lock);
    return drain.text;
}

// Stops a drain that still waits for more: its read is called off, and
// one that will not stop is left to its thread, which owns what it uses.
inline void StopDrain(HANDLE reader)
{
    CancelSynchronousIo(reader);
    WaitForSingleObject(reader, 1000);
}

// Once the child has ended, all it wrote is in its pipes: waits until the
// drain has taken it (the pipe ends, or nothing more comes for a moment),
// within `left` ms. Another process may hold the pipe open for long: Wine
// starts its desktop process from the first program that opens a window,
// and that process keeps the program's standard handles.
inline void DrainRest(HANDLE reader, PipeDrain& drain, DWORD left)
{
    const ULONGLONG deadline = GetTickCount64() + left;
    std::size_t seen = std::size_t(-1);
    for (;;) {
        if (WaitForSingleObject(reader, 100) == WAIT_OBJECT_0)
            return;
        const std::size_t now = TextSoFar(drain).size();
        DWORD available = 0;
        const bool quiet = now == seen && (!PeekNamedPipe(drain.pipe, nullptr, 0, nullptr, &available, nullptr) ||
                                           available == 0);
        if (quiet || GetTickCount64() >= deadline)
            return StopDrain(reader);
        seen = now;
    }
}

// Closes its input (which stops a host) and reads its output and errors at
// once while it runs to its end. Within `ms` (15 s unless given) it must
// end; otherwise it is stopped with 99, the reading stops, and the test fails
// with what it printed so far. Returns the exit code, DWORD(-1) when it had
// to be stopped.
inline DWORD Finish(Child& child, std::string* out = nullptr, std::string* err = nullptr, DWORD ms = 15000)
{
    const ULONGLONG deadline = GetTickCount64() + ms;
    auto left = [&] {
        const ULONGLONG now = GetTickCount64();
        return DWORD(now < deadline ? deadline - now : 0);
    };
    if (child.input)
        CloseHandle(child.input);
    child.input = nullptr;
    std::shared_ptr<PipeDrain> printed, errors;
    HANDLE readers[2] = {StartDrain(child.output, printed), StartDrain(child.errors, errors)};
    child.output = child.errors = nullptr; // the drains own them now

    DWORD code = DWORD(-1);
    if (!child.process.hProcess) {
        for (HANDLE reader : readers)
            if (reader)
                StopDrain(reader);
    } else if (WaitForSingleObject(child.process.hProcess, left()) == WAIT_OBJECT_0) {
        GetExitCodeProcess(child.process.hProcess, &code);
        if (readers[0])
            DrainRest(readers[0], *printed, left() + 2000);
        if (readers[1])
            DrainRest(readers[1], *errors, left() + 2000);
    } else {
        TerminateProcess(child.process.hProcess, 99);
        for (HANDLE reader : readers)
            if (reader)
                StopDrain(reader);
        ADD_FAILURE() << "a child did not end within " << ms << " ms; stopped. It printed: \""
                      << TextSoFar(*printed) << "\"; on stderr: \"" << TextSoFar(*errors) << "\"";
    }
    for (HANDLE reader : readers)
        if (reader)
            CloseHandle(reader);
    if (child.process.hProcess) {
        CloseHandle(child.process.hProcess);
        CloseHandle(child.process.hThread);
    }
    child.Forget();
    if (out)
        *out = TextSoFar(*printed);
    if (err)
        *err = TextSoFar(*errors);
    return code;
}

// A windowed program, started with no pipes and no handles of ours. Under
// Wine the first program that shows a window starts the desktop's process,
// which takes that program's inheritable handles with it and outlives it: a
// pipe it held would then never reach its end.
inline Child StartWindowed(const std::string& program, const std::string& arguments)
{
    return StartRetrying([&] {
        Child child;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        std::wstring command = Utf16("\"" + program + "\" " + arguments);
        if (!CreateProcessW(Utf16(program).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &child.process))
            child.start_error = GetLastError();
        return child;
    });
}
