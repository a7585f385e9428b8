// The entry rules, one byte at a time, into std::map: slow and obviously
// right, for the fuzzers to compare against.
#pragma once

#include <map>
#include <string>

using ReferenceTable = std::map<std::string, std::map<std::string, std::string>>;

// The bytes after the last CR LF are dropped, but the id before the last dot is already a group.
inline ReferenceTable ReferenceParse(const std::string& content)
{
    ReferenceTable table;
    std::string id, key, value;
    // ReadId takes bytes up to a dot, ReadKey up to byte 0x01, ReadValue up to a CR, and AfterCR
    // decides whether that CR ends the line.
    enum { ReadId, ReadKey, ReadValue, AfterCR } state = ReadId;
    for (char b : content) {
        // A NUL ends the content, as ParseEntries' memchr ends it.
        if (b == '\0')
            break;
        switch (state) {
        case ReadId:
            if (b == '.') {
                // Each dot rewrites the group's "id" entry as the id itself, so a dot after a line
                // keyed "id" sets it back.
                table[id]["id"] = id;
                state = ReadKey;
            } else {
                id += b;
            }
            break;
        case ReadKey:
            if (b == '\x01')
                state = ReadValue;
            else
                key += b;
            break;
        case ReadValue:
            if (b == '\r')
                state = AfterCR;
            else
                value += b;
            break;
        case AfterCR:
            if (b == '\n') {
                table[id][key] = value;
                id.clear();
                key.clear();
                value.clear();
                state = ReadId;
            } else {
                // A CR that no LF follows stays in the value, and a second CR stays in AfterCR:
                // "a\r\r\n" stores the value "a\r".
                value += '\r';
                if (b != '\r') {
                    value += b;
                    state = ReadValue;
                }
            }
            break;
        }
    }
    return table;
}

inline std::string ReferenceReport(const ReferenceTable& table)
{
    std::string text;
    for (const auto& [id, entries] : table) {
        // A blank CR LF goes between groups; each group writes "key: value" lines in key order.
        if (!text.empty())
            text += "\r\n";
        for (const auto& [key, value] : entries)
            text += key + ": " + value + "\r\n";
    }
    return text;
}
