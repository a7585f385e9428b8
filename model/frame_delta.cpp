#include "model/frame_delta.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <string_view>
#include <vector>

#include "model/byte_runs.h"

namespace {

// How many lines ahead a line is looked for, on either side, before two
// lines that differ are taken as one changed line.
constexpr std::size_t kLookAhead = 16;

struct Line {
    std::size_t start;
    std::size_t size;
    std::size_t hash; // lines of the same bytes have the same
};

std::vector<Line> SplitLines(const ByteString& s, std::size_t from, std::size_t to)
{
    std::vector<Line> lines;
    for (std::size_t p = from; p < to;) {
        const void* lf = std::memchr(s.data() + p, '\n', to - p);
        const std::size_t end = lf ? std::size_t(static_cast<const char*>(lf) - s.data()) + 1 : to;
        lines.push_back({p, end - p, std::hash<std::string_view>()(std::string_view(s.data() + p, end - p))});
        p = end;
    }
    return lines;
}

bool SameLine(const ByteString& a, const Line& x, const ByteString& b, const Line& y)
{
    return x.hash == y.hash && SameBytes({a.data() + x.start, x.size}, {b.data() + y.start, y.size});
}

// The edits as they are found, gathered into triples: a keep after a drop
// or an insert starts the next triple. A drop and an insert at the same
// place give the same result in either order, so they share one.
struct Edits {
    const ByteString& after;
    ByteString out;
    std::uint64_t keep, drop;
    std::size_t insert_from, insert_size;
};

void Flush(Edits& e)
{
    PutVarint(e.out, e.keep);
    PutVarint(e.out, e.drop);
    PutVarint(e.out, e.insert_size);
    e.out.append(e.after, e.insert_from, e.insert_size);
    e.keep = e.drop = 0;
    e.insert_size = 0;
}

void Keep(Edits& e, std::size_t n)
{
    if (n == 0)
        return;
    if (e.drop || e.insert_size)
        Flush(e);
    e.keep += n;
}

void Drop(Edits& e, std::size_t n)
{
    e.drop += n;
}

// Inserted bytes are taken from `after` in order, so each triple's insert is
// one run of it.
void Insert(Edits& e, std::size_t from, std::size_t n)
{
    if (n == 0)
        return;
    if (e.insert_size == 0)
        e.insert_from = from;
    e.insert_size += n;
}

std::size_t CommonPrefix(const char* a, const char* b, std::size_t n)
{
    std::size_t i = 0;
    while (i + 8 <= n && Load64(a + i) == Load64(b + i))
        i += 8;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

std::size_t CommonSuffix(const char* a_end, const char* b_end, std::size_t n)
{
    std::size_t i = 0;
    while (i + 8 <= n && Load64(a_end - i - 8) == Load64(b_end - i - 8))
        i += 8;
    while (i < n && a_end[-std::ptrdiff_t(i) - 1] == b_end[-std::ptrdiff_t(i) - 1])
        ++i;
    return i;
}

// One span of `before` replaced by one span of `after`: keep what they
// share at both ends, replace the middle.
void Replace(Edits& e, const ByteString& before, std::size_t b_start, std::size_t b_size, const ByteString& after,
             std::size_t a_start, std::size_t a_size)
{
    const std::size_t n = std::min(b_size, a_size);
    const std::size_t head = CommonPrefix(before.data() + b_start, after.data() + a_start, n);
    const std::size_t tail =
        CommonSuffix(before.data() + b_start + b_size, after.data() + a_start + a_size, n - head);
    Keep(e, head);
    Drop(e, b_size - head - tail);
    Insert(e, a_start + head, a_size - head - tail);
    Keep(e, tail);
}

} // namespace

void PutVarint(ByteString& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out += char((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += char(value);
}

bool GetVarint(const char*& p, const char* end, std::uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 70 && p < end; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        if (shift == 63 && byte > 0)
            return false; // past 63 bits
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

ByteString MakeDelta(const ByteString& before, const ByteString& after)
{
    Edits e{after, {}, 0, 0, 0, 0};
    PutVarint(e.out, after.size());
    const std::size_t n = std::min(before.size(), after.size());
    const std::size_t head = CommonPrefix(before.data(), after.data(), n);
    const std::size_t tail =
        CommonSuffix(before.data() + before.size(), after.data() + after.size(), n - head);
    Keep(e, head);

    // The middle, line by line: equal lines are kept; a line found a few
    // lines further on one side means lines were added or removed before
    // it; otherwise the two lines are one changed line.
    const std::vector<Line> b = SplitLines(before, head, before.size() - tail);
    const std::vector<Line> a = SplitLines(after, head, after.size() - tail);
    std::size_t i = 0, j = 0;
    while (i < b.size() && j < a.size()) {
        if (SameLine(before, b[i], after, a[j])) {
            Keep(e, b[i].size);
            ++i, ++j;
            continue;
        }
        std::size_t removed = 0, added = 0;
        for (std::size_t k = 1; k <= kLookAhead && !removed && !added; ++k) {
            if (i + k < b.size() && SameLine(before, b[i + k], after, a[j]))
                removed = k;
            else if (j + k < a.size() && SameLine(before, b[i], after, a[j + k]))
                added = k;
        }
        if (removed) {
            for (; removed > 0; --removed)
                Drop(e, b[i++].size);
        } else if (added) {
            for (; added > 0; --added, ++j)
                Insert(e, a[j].start, a[j].size);
        } else {
            Replace(e, before, b[i].start, b[i].size, after, a[j].start, a[j].size);
            ++i, ++j;
        }
    }
    for (; i < b.size(); ++i)
        Drop(e, b[i].size);
    for (; j < a.size(); ++j)
        Insert(e, a[j].start, a[j].size);
    Keep(e, tail);
    // Bytes of `before` after the last edit are dropped without a word, so
    // a last triple that only drops is left out.
    if (e.keep || e.insert_size)
        Flush(e);
    return e.out;
}

namespace {

// The edits read and checked; with `after`, carried out too. The size the
// result has: `made`.
bool WalkDelta(const char* before, std::size_t before_size, const char* delta, std::size_t size, ByteString* after,
               std::uint64_t& made)
{
    const char* p = delta;
    const char* const end = delta + size;
    std::uint64_t result = 0;
    if (!GetVarint(p, end, result) || result > before_size + size)
        return false;
    if (after) {
        after->clear();
        after->reserve(std::size_t(result));
    }
    made = 0;
    std::size_t at = 0; // in `before`
    while (p < end) {
        std::uint64_t keep, drop, insert;
        if (!GetVarint(p, end, keep) || !GetVarint(p, end, drop) || !GetVarint(p, end, insert))
            return false;
        if (keep > before_size - at || keep > result - made)
            return false;
        if (after)
            after->append(before + at, std::size_t(keep));
        at += std::size_t(keep);
        made += keep;
        if (drop > before_size - at)
            return false;
        at += std::size_t(drop);
        if (insert > std::uint64_t(end - p) || insert > result - made)
            return false;
        if (after)
            after->append(p, std::size_t(insert));
        p += insert;
        made += insert;
    }
    return made == result;
}

} // namespace

bool ApplyDelta(const ByteString& before, const char* delta, std::size_t size, ByteString& after)
{
    std::uint64_t made = 0;
    return WalkDelta(before.data(), before.size(), delta, size, &after, made);
}

bool CheckDelta(std::size_t before_size, const char* delta, std::size_t size, std::size_t& after_size)
{
    std::uint64_t made = 0;
    const bool ok = WalkDelta(nullptr, before_size, delta, size, nullptr, made);
    after_size = std::size_t(made);
    return ok;
}
