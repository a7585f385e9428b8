// How late ridava-host --replay publishes each frame under the real platform
// (Wine): a recording of 250 frames 40 ms apart, written by the model's
// writer beside this program, replayed by the ridava-host.exe beside it.
// The host says, for each frame after the first, how long after its due
// time it was published (measured on the performance counter from the
// first frame's publication). Prints the median and the 95th percentile;
// exits 1 when the 95th percentile is above 20 ms, or the replay failed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/recording_write.h"

namespace {

constexpr int kFrames = 250;
constexpr int kIntervalMs = 40;
constexpr double kTargetP95Ms = 20;

std::string Beside(const char* name)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

// Runs the host on `recording` with no input (it stops after the last
// frame) and returns what it printed; empty when it failed.
std::string Replay(const std::string& recording)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out_read, out_write;
    CreatePipe(&out_read, &out_write, &inherit, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    HANDLE none = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                              nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = none;
    startup.hStdOutput = out_write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const std::string host = Beside("ridava-host.exe");
    std::string command = "\"" + host + "\" --replay \"" + recording + "\"";
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(host.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(out_write);
    CloseHandle(none);
    std::string printed;
    if (!started) {
        std::fprintf(stderr, "replay_timing: cannot start %s (error %lu)\n", host.c_str(), GetLastError());
        CloseHandle(out_read);
        return printed;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(out_read, buffer, sizeof buffer, &got, nullptr) && got)
        printed.append(buffer, got);
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(out_read);
    if (code != 0) {
        std::fprintf(stderr, "replay_timing: the host ended with %lu:\n%s\n", code, printed.c_str());
        printed.clear();
    }
    return printed;
}

} // namespace

int main()
{
    // Values that change in every frame, as a watched block's do.
    RecordingWriter w = NewRecordingWriter();
    std::string file = RecordingFileHeader();
    for (int i = 0; i < kFrames; ++i) {
        std::string content;
        for (int k = 0; k < 200; ++k) {
            content += 'g';
            content += std::to_string(k % 10);
            content += ".k";
            content += std::to_string(k);
            content += '\x01';
            content += std::to_string(k % 20 == 0 ? i : k);
            content += "\r\n";
        }
        file += EncodeFrame(w, 1765543249123 + std::int64_t(i) * kIntervalMs, 540, FrameState::Content, content);
    }
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "quillon-replay-timing-" + std::to_string(GetCurrentProcessId()) + ".rec";
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    const bool saved = out != INVALID_HANDLE_VALUE && WriteFile(out, file.data(), DWORD(file.size()), &written, nullptr) &&
                       written == file.size();
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (!saved) {
        std::fprintf(stderr, "replay_timing: cannot write %s\n", path.c_str());
        return 1;
    }
    const std::string printed = Replay(path);
    DeleteFileA(path.c_str());

    std::vector<double> late;
    for (std::size_t at = printed.find(" ms late)"); at != std::string::npos; at = printed.find(" ms late)", at + 1)) {
        const std::size_t open = printed.rfind('(', at);
        late.push_back(std::atof(printed.c_str() + open + 1));
    }
    if (late.size() != kFrames - 1) {
        std::fprintf(stderr, "replay_timing: %zu frames said how late they were, not %d:\n%s\n", late.size(),
                     kFrames - 1, printed.c_str());
        return 1;
    }
    std::sort(late.begin(), late.end());
    const double median = late[late.size() / 2];
    const double p95 = late[std::min(late.size() - 1, late.size() * 95 / 100)];
    const bool met = p95 <= kTargetP95Ms;
    std::printf("Replay under Wine: %d frames %d ms apart, how late each was published:\n\n", kFrames, kIntervalMs);
    std::printf("| median | 95th percentile | worst | target (95th) | |\n|---|---|---|---|---|\n");
    std::printf("| %.1f ms | %.1f ms | %.1f ms | <= %.0f ms | %s |\n", median, p95, late.back(), kTargetP95Ms,
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
