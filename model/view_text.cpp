#include <cstdio>
#include <cstring>

#include "model/entry_table.h"
#include "model/refresh_view.h"

DisplayMode ViewMode = Grouped;

ByteString ToRawText(const ByteString& snapshot)
{
    ByteString text(snapshot.size(), '\0');
    const char* in = snapshot.data();
    char* out = text.data();
    for (std::size_t i = 0; i < snapshot.size(); ++i)
        out[i] = in[i] == '\x01' ? ',' : in[i];
    return text;
}

ByteString FormatStatusLine(const ByteString& snapshot)
{
    const void* nul = std::memchr(snapshot.data(), 0, snapshot.size());
    const std::size_t in_use = nul ? std::size_t(static_cast<const char*>(nul) - snapshot.data()) : snapshot.size();
    // A block's sizes fit in 32 bits; wider numbers are printed whole
    // rather than wrapped.
    char line[80];
    const int length = std::snprintf(line, sizeof line, "Total %llu byte(s) / %llu byte(s) in use.",
                                     static_cast<unsigned long long>(snapshot.size()) + 4,
                                     static_cast<unsigned long long>(in_use));
    return ByteString(line, std::size_t(length));
}

ByteString BuildViewText(const ByteString& snapshot, DisplayMode mode)
{
    return mode == Raw ? ToRawText(snapshot) : BuildGroupedText(snapshot);
}
