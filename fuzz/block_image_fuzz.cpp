// Any bytes as a block image: the snapshot stays inside the image, and every
// rendering of it keeps the properties the viewer relies on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "model/grouped_report.h"
#include "model/view_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes, so a read past the image is caught.
    const ByteString snapshot = ExtractContent(size ? data : nullptr, size);

    std::uint32_t header = 0;
    if (size >= 4)
        std::memcpy(&header, data, 4);
    const std::size_t expected = size < 4 || header < 4 ? 0 : std::min<std::size_t>(header - 4u, size - 4);
    FUZZ_CHECK(snapshot.size() == expected);
    FUZZ_CHECK(expected == 0 || std::memcmp(snapshot.data(), data + 4, expected) == 0);

    const ByteString grouped = BuildGroupedText(snapshot);
    FUZZ_CHECK(grouped.find('\0') == ByteString::npos);

    const ByteString raw = ToRawText(snapshot);
    FUZZ_CHECK(raw.size() == snapshot.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        FUZZ_CHECK(raw[i] == (snapshot[i] == '\x01' ? ',' : snapshot[i]));

    const std::size_t nul = snapshot.find('\0');
    const std::size_t in_use = nul == ByteString::npos ? snapshot.size() : nul;
    const ByteString status = FormatStatusLine(snapshot);
    FUZZ_CHECK(status == "Total " + std::to_string(snapshot.size() + 4) + " byte(s) / " + std::to_string(in_use) +
                             " byte(s) in use.");
    return 0;
}
