// UTF-8 is checked, not converted: well-formed runs are appended whole, so
// the cost is the check, sixteen ASCII bytes at a time.
#include "model/decoder.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// The first byte at or after p with its high bit set, or end.
const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* end)
{
#ifdef __SSE2__
    for (; end - p >= 16; p += 16) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (high)
            return p + __builtin_ctz(unsigned(high));
    }
#endif
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

bool Continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed sequence at p (lead byte >= 0x80), or, as a
// negative number, the length of its maximal subpart when it is ill-formed.
// The ranges are those of the table of well-formed byte sequences: the
// second byte's range depends on the lead, the others are 80..BF.
int SequenceAt(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1; // 80..C1, F5..FF start nothing
    }
    const std::ptrdiff_t room = end - p;
    if (room < 2 || p[1] < low || p[1] > high)
        return -1;
    for (int i = 2; i < length; ++i)
        if (room <= i || !Continuation(p[i]))
            return -i;
    return length;
}

} // namespace

void DecodeUtf8(void*, const char* bytes, std::size_t size, ByteString& out, std::size_t& replacements)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* const end = p + size;
    const unsigned char* run = p; // start of the well-formed run not yet appended
    while (p < end) {
        if (*p < 0x80) {
            p = SkipAscii(p, end);
            continue;
        }
        // Most text beyond ASCII is of three-byte characters whose lead needs
        // no check of the second byte's range (not E0 or ED), or of two-byte
        // ones: checked here in a few steps.
        const unsigned char lead = *p;
        const std::ptrdiff_t room = end - p;
        if ((lead & 0xF0) == 0xE0 && lead != 0xE0 && lead != 0xED && room >= 3 && Continuation(p[1]) &&
            Continuation(p[2])) {
            p += 3;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && room >= 2 && Continuation(p[1])) {
            p += 2;
            continue;
        }
        const int length = SequenceAt(p, end);
        if (length > 0) {
            p += length;
            continue;
        }
        out.append(reinterpret_cast<const char*>(run), std::size_t(p - run));
        out.append(kReplacement, 3);
        ++replacements;
        p += -length;
        run = p;
    }
    out.append(reinterpret_cast<const char*>(run), std::size_t(end - run));
}

void PassBytes(void*, const char* bytes, std::size_t size, ByteString& out, std::size_t&)
{
    out.append(bytes, size);
}
