/*
 * Generates the benchmark blocks as lines of group, '.', key, a 0x01 byte, a value and CRLF, each
 * block from a fixed-seed mt19937. Writer draws lengths and characters, Line and Numbered build
 * each line, and Entries lays out distinct (group, key) pairs and may shuffle them.
 * MakeBenchBlocks adds rewritten keys, one huge value and a NUL-cut copy of block M.
 * WithOnePercentChanged derives a successor from such content, and BaselineGroupedText parses the
 * same format byte by byte into a sorted report.
 */
#include "bench/blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Writer {
    std::mt19937 random;
    std::string out;

    // Result is in [0, n); n must be at least 1.
    std::uint32_t Below(std::uint32_t n) { return std::uint32_t(random() % n); }

    // Hiragana, katakana and common kanji, three bytes each in UTF-8, with a
    // space now and then.
    std::string JapaneseValue(std::size_t min_chars, std::size_t max_chars)
    {
        static const char* const kChars[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ", "し",
                                             "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "設", "定", "値", "名", "前",
                                             "東", "京", "日", "本", "語", "温", "度", "状", "態", "　", " "};
        std::string v;
        // Length is drawn inclusively from min_chars to max_chars, so (5, 15) gives 5 to 15
        // characters.
        const std::size_t n = min_chars + Below(std::uint32_t(max_chars - min_chars + 1));
        for (std::size_t i = 0; i < n; ++i)
            v += kChars[Below(std::uint32_t(std::size(kChars)))];
        return v;
    }

    std::string Value(std::size_t min, std::size_t max)
    {
        static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789 ._-";
        std::string v(min + Below(std::uint32_t(max - min + 1)), ' ');
        for (char& c : v)
            c = alphabet[Below(sizeof alphabet - 1)];
        return v;
    }
};

std::string Line(const std::string& group, const std::string& key, const std::string& value)
{
    // Numbered group and key names hold no '.' or 0x01, so the baseline's first '.' and first 0x01
    // always split group from key and key from value.
    return group + "." + key + "\x01" + value + "\r\n";
}

std::string Numbered(const char* prefix, std::uint32_t n)
{
    char buffer[32];
    // The number is zero-padded to six digits, e.g. ("key-", 42) gives "key-000042", so names sort
    // in numeric order up to 999999.
    std::snprintf(buffer, sizeof buffer, "%s%06u", prefix, n);
    return buffer;
}

// `entries` distinct entries spread over `groups` groups, values of the given
// length range, in shuffled order when asked.
std::string Entries(std::uint32_t seed, std::uint32_t groups, std::uint32_t entries, std::size_t min_value,
                    std::size_t max_value, bool shuffled)
{
    Writer w{std::mt19937(seed), {}};
    std::vector<std::string> lines;
    lines.reserve(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
        lines.push_back(Line(Numbered("group-", i % groups), Numbered("key-", i / groups), w.Value(min_value, max_value)));
    if (shuffled)
        for (std::size_t i = lines.size(); i > 1; --i)
            std::swap(lines[i - 1], lines[w.Below(std::uint32_t(i))]);
    std::string out;
    for (const std::string& line : lines)
        out += line;
    return out;
}

} // namespace

BenchBlock MakeJapaneseBlock()
{
    Writer w{std::mt19937(8), {}};
    std::vector<std::string> lines;
    const std::uint32_t groups = 2000, entries = 300000;
    lines.reserve(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
        lines.push_back(Line(Numbered("group-", i % groups), Numbered("key-", i / groups), w.JapaneseValue(5, 15)));
    for (std::size_t i = lines.size(); i > 1; --i)
        std::swap(lines[i - 1], lines[w.Below(std::uint32_t(i))]);
    std::string out;
    for (const std::string& line : lines)
        out += line;
    return {"L_japanese", out};
}

std::string WithOnePercentChanged(const std::string& content, std::uint32_t seed)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < content.size();) {
        // Requires every line, the last included, to end in CRLF; end then points just past it.
        const std::size_t end = content.find("\r\n", at) + 2;
        lines.push_back(content.substr(at, end - at));
        at = end;
    }
    Writer w{std::mt19937(seed), {}};
    std::vector<std::uint32_t> order(lines.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // For 300,000 lines third is 1,000: 1,000 changed, 1,000 removed and 1,000 added, 1 % in all.
    const std::size_t third = lines.size() / 300;
    for (std::size_t i = 0; i < 2 * third; ++i) // the first 2 * third of a shuffle
        std::swap(order[i], order[i + w.Below(std::uint32_t(order.size() - i))]);
    for (std::size_t i = 0; i < third; ++i) { // changed: "<" never occurs in a value
        std::string& line = lines[order[i]];
        // Drops the CRLF so that "<" lands at the end of the value.
        line.resize(line.size() - 2);
        line += "<\r\n";
    }
    for (std::size_t i = third; i < 2 * third; ++i) // removed
        lines[order[i]].clear();
    for (std::size_t i = 0; i < third; ++i) { // added
        // The group is drawn from 2,000 groups whatever the content's own count; the "added-" keys
        // are new beside the "key-" keys.
        const std::string group = Numbered("group-", w.Below(2000));
        lines.push_back(Line(group, Numbered("added-", std::uint32_t(i)), w.Value(15, 45)));
    }
    std::string out;
    for (const std::string& line : lines)
        out += line;
    return out;
}

std::vector<BenchBlock> MakeBenchBlocks()
{
    std::vector<BenchBlock> blocks;
    blocks.push_back({"S", Entries(1, 20, 400, 20, 40, false)});              // ~20 KB
    blocks.push_back({"M", Entries(2, 200, 20000, 20, 50, true)});            // ~1 MiB
    blocks.push_back({"L", Entries(3, 2000, 300000, 15, 45, true)});          // ~16 MiB
    blocks.push_back({"many_groups", Entries(4, 100000, 300000, 10, 30, true)}); // 100,000 x 3
    blocks.push_back({"one_group", Entries(5, 1, 300000, 10, 30, true)});
    {
        Writer w{std::mt19937(6), {}};
        std::string out;
        for (int round = 0; round < 300; ++round)
            for (std::uint32_t k = 0; k < 1000; ++k)
                out += Line(Numbered("group-", k % 10), Numbered("key-", k), w.Value(10, 30));
        blocks.push_back({"rewrites", out}); // 1,000 keys written 300 times each
    }
    {
        Writer w{std::mt19937(7), {}};
        blocks.push_back({"one_8MiB_value", Line("big", "value", w.Value(8 << 20, 8 << 20))});
    }
    // blocks[1] is M, so this block and the next are both built from M.
    blocks.push_back({"no_nul", blocks[1].content});
    {
        std::string nul_at_tenth = blocks[1].content;
        // BaselineGroupedText stops at this NUL, so only about the first tenth of M's entries
        // reaches its report.
        nul_at_tenth[nul_at_tenth.size() / 10] = '\0';
        blocks.push_back({"nul_at_tenth", nul_at_tenth});
    }
    return blocks;
}

std::string BaselineGroupedText(const std::string& content)
{
    std::map<std::string, std::map<std::string, std::string>> table;
    std::string id, key, value;
    // States: 0 reads the group up to '.', 1 the key up to 0x01, 2 the value up to '\r', and 3 has
    // just seen '\r'.
    int state = 0;
    for (char b : content) {
        if (b == '\0')
            break;
        switch (state) {
        case 0:
            if (b == '.') {
                // The "id" entry is made as soon as the group ends, so a group appears even when
                // its line is cut before its CRLF.
                table[id]["id"] = id;
                state = 1;
            } else {
                id += b;
            }
            break;
        case 1:
            if (b == '\x01')
                state = 2;
            else
                key += b;
            break;
        case 2:
            if (b == '\r')
                state = 3;
            else
                value += b;
            break;
        case 3:
            if (b == '\n') {
                table[id][key] = value;
                id.clear();
                key.clear();
                value.clear();
                state = 0;
            } else {
                // A '\r' not followed by '\n' belongs to the value: "a\r\rb\r\n" stores "a\r\rb",
                // staying in state 3 on the second '\r'.
                value += '\r';
                if (b == '\r') {
                    state = 3;
                } else {
                    value += b;
                    state = 2;
                }
            }
            break;
        }
    }
    std::string text;
    bool first = true;
    for (const auto& [group, entries] : table) {
        if (!first)
            text += "\r\n";
        first = false;
        for (const auto& [k, v] : entries) {
            text += k;
            text += ": ";
            text += v;
            text += "\r\n";
        }
    }
    return text;
}
