#include "bench/recording_bench.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "model/recording_read.h"
#include "model/recording_write.h"

namespace {

// A chain of contents, each with 1 % of the entries of the one before
// changed (a third changed in value, a third removed, a third added).
struct Chain {
    std::vector<std::string> contents;
};

std::set<std::string_view> LinesOf(const std::string& s)
{
    std::set<std::string_view> lines;
    for (std::size_t p = 0; p < s.size();) {
        std::size_t end = s.find('\n', p);
        end = end == std::string::npos ? s.size() : end + 1;
        lines.insert(std::string_view(s).substr(p, end - p));
        p = end;
    }
    return lines;
}

// The bytes that changed: those of the lines `after` has and `before` has
// not (values changed, entries added); a line removed costs none of its
// bytes in the new content.
std::size_t ChangedBytes(const std::string& before, const std::string& after)
{
    const std::set<std::string_view> old = LinesOf(before);
    std::size_t bytes = 0;
    for (std::string_view line : LinesOf(after))
        if (!old.count(line))
            bytes += line.size();
    return bytes;
}

// Recording L and its chain: the size of each delta frame against the
// bytes that changed, and of the whole recording with its whole frames.
void BM_RecordingSize(benchmark::State& state, const Chain* chain)
{
    std::size_t frame_bytes = 0, changed = 0, file = 0;
    for (auto _ : state) {
        RecordingWriter w = NewRecordingWriter();
        file = RecordingFileHeader().size() + EncodeFrame(w, 0, 0, FrameState::Content, chain->contents[0]).size();
        frame_bytes = changed = 0;
        for (std::size_t i = 1; i < chain->contents.size(); ++i) {
            const std::size_t bytes = EncodeFrame(w, std::int64_t(i), 0, FrameState::Content, chain->contents[i]).size();
            frame_bytes += bytes;
            file += bytes;
        }
    }
    for (std::size_t i = 1; i < chain->contents.size(); ++i)
        changed += ChangedBytes(chain->contents[i - 1], chain->contents[i]);
    const double frames = double(chain->contents.size() - 1);
    state.counters["frame_bytes"] = double(frame_bytes) / frames;
    state.counters["changed_bytes"] = double(changed) / frames;
    state.counters["content_bytes"] = double(chain->contents[0].size());
}

// One such frame encoded: the delta, its checksum, and the writer keeping
// the content as the next frame's base.
void BM_EncodeFrame(benchmark::State& state, const Chain* chain)
{
    RecordingWriter w = NewRecordingWriter();
    EncodeFrame(w, 0, 0, FrameState::Content, chain->contents[0]);
    std::size_t i = 0;
    for (auto _ : state) {
        // Back and forth between the first two: each is 1 % from the other.
        i ^= 1;
        w.deltas_since_whole = 0;
        w.delta_bytes_since_whole = 0;
        benchmark::DoNotOptimize(EncodeFrame(w, 1, 0, FrameState::Content, chain->contents[i]));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(chain->contents[0].size()));
}

struct RecordingFile {
    std::string bytes;
    std::string last;
    std::size_t frames;
};

// A 1,000-frame recording read to its last state: SeekFrame checks every
// frame and applies the deltas since the last whole frame.
void BM_ReadToLastState(benchmark::State& state, const RecordingFile* file)
{
    for (auto _ : state) {
        RecordingCursor c;
        SeekFrame(file->bytes.data(), file->bytes.size(), 0, c);
        benchmark::DoNotOptimize(c.frame.content.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file->bytes.size()));
    state.counters["file_bytes"] = double(file->bytes.size());
    state.counters["content_bytes"] = double(file->last.size());
}

// The same recording with every frame's content made, as a replay does.
void BM_ReadEveryFrame(benchmark::State& state, const RecordingFile* file)
{
    for (auto _ : state) {
        RecordingCursor c;
        OpenRecording(file->bytes.data(), file->bytes.size(), c);
        while (NextFrame(c))
            benchmark::DoNotOptimize(c.frame.content.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file->bytes.size()));
}

} // namespace

bool RegisterRecordingBenchmarks(const std::vector<BenchBlock>& blocks)
{
    static Chain l, m;
    for (const BenchBlock& block : blocks) {
        if (block.name == "L")
            l.contents = {block.content};
        if (block.name == "M")
            m.contents = {block.content};
    }
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        l.contents.push_back(WithOnePercentChanged(l.contents.back(), seed));
        m.contents.push_back(WithOnePercentChanged(m.contents.back(), seed));
    }
    // 1,000 frames of M, going round its chain.
    static RecordingFile file;
    RecordingWriter w = NewRecordingWriter();
    file.bytes = RecordingFileHeader();
    for (std::size_t i = 0; i < 1000; ++i) {
        file.last = m.contents[i % m.contents.size()];
        file.bytes += EncodeFrame(w, std::int64_t(i) * 100, 0, FrameState::Content, file.last);
    }
    file.frames = 1000;
    RecordingCursor c;
    if (!SeekFrame(file.bytes.data(), file.bytes.size(), 0, c) || c.frames != 1000 || c.frame.content != file.last) {
        std::fprintf(stderr, "the 1,000-frame recording does not read back to its last content\n");
        return false;
    }
    benchmark::RegisterBenchmark("RecordingSize/L", BM_RecordingSize, &l)->Iterations(1);
    benchmark::RegisterBenchmark("EncodeFrame/L", BM_EncodeFrame, &l);
    benchmark::RegisterBenchmark("ReadToLastState/M_1000_frames", BM_ReadToLastState, &file);
    benchmark::RegisterBenchmark("ReadEveryFrame/M_1000_frames", BM_ReadEveryFrame, &file);
    return true;
}
