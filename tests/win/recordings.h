// Recordings for the Windows tests: written by the model's writer into a
// temporary file named for the test and its process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/recording_write.h"

// 2025-12-12T21:40:49.123+09:00: the tests' recordings start there.
constexpr std::int64_t kRecordingStart = 1765543249123;

// A file in the temporary folder: "quillon-<test>-<pid>-<name>".
inline std::string RecordingTempPath(const char* test, const char* name)
{
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "quillon-" + test + "-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

// The bytes of a recording of these frames.
inline ByteString Recording(const std::vector<RecordedFrame>& frames)
{
    RecordingWriter w = NewRecordingWriter();
    ByteString file = RecordingFileHeader();
    for (const RecordedFrame& f : frames)
        file += EncodeFrame(w, f.utc_ms, f.offset_minutes, f.state, f.content);
    return file;
}
