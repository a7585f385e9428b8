// ridava-host --replay: a recording published again, frame by frame, at its
// recorded pace or one frame per line of input.
#pragma once

#include <string>

// Exit codes of a replay besides the host's own (0 stopped, 3 FILE cannot be
// read, 4 the block cannot be made).
constexpr int kNotARecording = 12;    // not a recording, an unknown version, or no frame
constexpr int kDamagedRecording = 13; // a checksum, a size past the end, a delta outside its frame

struct ReplayOptions {
    double rate;      // 2 plays twice as fast
    bool loop;        // from the start again after the last frame, until stopped
    bool step;        // the first frame at once, then one per line of input
    std::string from; // where to start: seconds from the start or a clock time; empty for the start
};

// Replays the recording at `path` until it is stopped (Ctrl+C, a closed
// console, the end of its input: without `step`, only once the last frame
// is out). Returns the exit code.
int ReplayRecording(const std::wstring& path, const ReplayOptions& options);
