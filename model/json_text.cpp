// Strings are decoded straight into the line and checked there for bytes
// that need escaping; only a string that has some is rewritten, from a
// copy of its decoded text.
#include "model/json_text.h"

#include <charconv>
#include <cstdint>

#include "model/entry_prefetch.h"
#include "model/view_text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// One line being built: its text, a scratch buffer reused by every string that needs escaping, the
// decoder each id, key and value goes through, and that decoder's replacement count, which is
// added to the caller's total only when the line ends.
struct JsonOut {
    ByteString text;
    ByteString scratch; // a string being escaped
    Decoder decoder;
    std::size_t replacements = 0;
};

bool NeedsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

// The position of the first byte of [p, p + n) that needs escaping, or n.
std::size_t FindEscape(const char* p, std::size_t n)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i below = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, below), v); // v <= 0x1F, unsigned
        const __m128i hits = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        const int mask = _mm_movemask_epi8(hits);
        // The mask's lowest set bit is the first byte of the 16 that needs escaping; a mask of
        // 0b100 gives i + 2.
        if (mask)
            return i + std::size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    // This loop checks the last fewer than 16 bytes, or every byte when SSE2 is absent, one at a
    // time.
    for (; i < n; ++i)
        if (NeedsEscape(static_cast<unsigned char>(p[i])))
            return i;
    return n;
}

void AppendEscaped(ByteString& text, const ByteString& plain)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // run is the first byte of plain not yet copied, so each stretch between escapes is appended
    // in one call.
    std::size_t run = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto c = static_cast<unsigned char>(plain[i]);
        if (!NeedsEscape(c))
            continue;
        text.append(plain, run, i - run);
        run = i + 1;
        switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        case '\b': text += "\\b"; break;
        case '\f': text += "\\f"; break;
        default:
            text += "\\u00";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    text.append(plain, run, plain.size() - run);
}

// Decodes bytes into the text as a JSON string, quotes included.
void AppendString(JsonOut& out, std::string_view bytes)
{
    ByteString& text = out.text;
    text += '"';
    // Marks where this string's decoded bytes begin, so the escape check and any rewrite touch
    // only them.
    const std::size_t start = text.size();
    Decode(out.decoder, bytes, text, out.replacements);
    const std::size_t first = FindEscape(text.data() + start, text.size() - start);
    // Only the text from the first byte that needs escaping is moved to scratch and rewritten; the
    // bytes before it stay in place. For a decoded a"b, first is 1: scratch holds "b, the text is
    // cut back to a, and \"b is appended.
    if (first != text.size() - start) {
        out.scratch.assign(text, start + first);
        text.resize(start + first);
        AppendEscaped(text, out.scratch);
    }
    text += '"';
}

// Text of our own, already UTF-8.
void AppendUtf8String(JsonOut& out, std::string_view utf8)
{
    // The line's decoder is set aside for this one string and put back afterwards, so the caller's
    // own text goes through kBytesDecoder instead of the table's decoder.
    const Decoder decoder = out.decoder;
    out.decoder = kBytesDecoder;
    AppendString(out, utf8);
    out.decoder = decoder;
}

void AppendNumber(ByteString& text, unsigned long long n)
{
    // 24 bytes are more than the 20 decimal digits of any 64-bit value.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text.append(digits, end);
}

// "total":N,"in_use":N
void AppendNumbers(JsonOut& out, const StatusNumbers& numbers)
{
    out.text += "\"total\":";
    AppendNumber(out.text, numbers.total);
    out.text += ",\"in_use\":";
    AppendNumber(out.text, numbers.in_use);
}

// "groups":{...}
void AppendGroups(JsonOut& out, const EntryTable& table)
{
    ByteString& text = out.text;
    text += "\"groups\":{";
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        const Group& group = table.groups[g];
        if (g)
            text += ',';
        AppendString(out, IdOf(table, group));
        text += ":{";
        // A group's entries are the table's range [first, first + count). PrefetchEntryAhead is
        // called before each entry is read, as in the grouped report.
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
            PrefetchEntryAhead(table, e);
            const Entry& entry = table.entries[e];
            if (e != group.first)
                text += ',';
            AppendString(out, KeyOf(table, entry));
            text += ':';
            AppendString(out, ValueOf(table, entry));
        }
        text += '}';
    }
    text += '}';
}

JsonOut StartLine(const Decoder& decoder, std::size_t expected)
{
    // replacements starts at zero for each line; EndLine adds it to the caller's count.
    JsonOut out{{}, {}, decoder, 0};
    out.text.reserve(expected);
    out.text += '{';
    return out;
}

// Closes the object, ends the line with CR LF and moves the text out, so out holds no line
// afterwards.
ByteString EndLine(JsonOut& out, std::size_t& replacements)
{
    out.text += "}\r\n";
    replacements += out.replacements;
    return std::move(out.text);
}

// Room for the table's line: its bytes and a few of ours for each name and
// value; more is made when decoding lengthens them.
std::size_t ExpectedSize(const StatusNumbers& numbers, const EntryTable& table)
{
    // in_use stands for the table's bytes. The 8 per entry and per group cover quotes, colons,
    // commas and braces, and 128 covers the numbers and member names. For 1,000 in use, 50 entries
    // and 5 groups, that is 1,000 + 400 + 40 + 128 = 1,568. The reserve is only a start, since
    // appending grows the text.
    return std::size_t(numbers.in_use) + 8 * table.entries.size() + 8 * table.groups.size() + 128;
}

ByteString TableLine(const std::string_view* time, const ByteString& snapshot, const EntryTable& table,
                     const Decoder& decoder, std::size_t& replacements)
{
    const StatusNumbers numbers = StatusNumbersOf(snapshot);
    JsonOut out = StartLine(decoder, ExpectedSize(numbers, table));
    // time is passed as a pointer so the table line and the watch line share this code; null
    // leaves the time member out.
    if (time) {
        out.text += "\"time\":";
        AppendUtf8String(out, *time);
        out.text += ',';
    }
    AppendNumbers(out, numbers);
    out.text += ',';
    AppendGroups(out, table);
    return EndLine(out, replacements);
}

} // namespace

ByteString JsonStatusLine(const ByteString& snapshot)
{
    // The status line has only numbers, so its replacement count goes to a local that is dropped.
    std::size_t none = 0;
    JsonOut out = StartLine(kBytesDecoder, 64);
    AppendNumbers(out, StatusNumbersOf(snapshot));
    return EndLine(out, none);
}

ByteString JsonTableLine(const ByteString& snapshot, const EntryTable& table, const Decoder& decoder,
                         std::size_t& replacements)
{
    return TableLine(nullptr, snapshot, table, decoder, replacements);
}

ByteString JsonWatchTableLine(std::string_view time, const ByteString& snapshot, const EntryTable& table,
                              const Decoder& decoder, std::size_t& replacements)
{
    return TableLine(&time, snapshot, table, decoder, replacements);
}

ByteString JsonWatchChangesLine(std::string_view time, const ByteString& snapshot,
                                const std::vector<TableChange>& changes, const Decoder& decoder,
                                std::size_t& replacements)
{
    // The 8 per change covers the quotes, colon and comma around its strings. Removed changes
    // count their value too, though it is never written, so this can only overestimate.
    std::size_t expected = 128 + time.size();
    for (const TableChange& change : changes)
        expected += change.group.size() + change.key.size() + change.value.size() + 8;
    JsonOut out = StartLine(decoder, expected);
    ByteString& text = out.text;
    text += "\"time\":";
    AppendUtf8String(out, time);
    text += ',';
    AppendNumbers(out, StatusNumbersOf(snapshot));

    // The changes are sorted by group: a group's members are consecutive.
    text += ",\"set\":{";
    const TableChange* group = nullptr; // the first change of the group open
    for (const TableChange& change : changes) {
        if (change.kind == Removed)
            continue;
        // A change of a new group closes the previous group's object with "}," and opens its own;
        // the first group has nothing to close.
        if (!group || group->group != change.group) {
            if (group)
                text += "},";
            group = &change;
            AppendString(out, change.group);
            text += ":{";
        } else {
            text += ',';
        }
        AppendString(out, change.key);
        text += ':';
        AppendString(out, change.value);
    }
    // With no set changes nothing was opened, and set stays {}.
    if (group)
        text += '}';

    text += "},\"removed\":{";
    // Removed changes are a second pass over the same list: the same group tracking, but each
    // group is an array of keys.
    group = nullptr;
    for (const TableChange& change : changes) {
        if (change.kind != Removed)
            continue;
        if (!group || group->group != change.group) {
            if (group)
                text += "],";
            group = &change;
            AppendString(out, change.group);
            text += ":[";
        } else {
            text += ',';
        }
        AppendString(out, change.key);
    }
    if (group)
        text += ']';
    text += '}';
    return EndLine(out, replacements);
}

ByteString JsonValueLine(std::string_view value, const Decoder& decoder, std::size_t& replacements)
{
    // A value line is a bare string, not an object, so StartLine and EndLine are not used, and
    // replacements is added here directly.
    JsonOut out{{}, {}, decoder, 0};
    AppendString(out, value);
    out.text += "\r\n";
    replacements += out.replacements;
    return std::move(out.text);
}
