#ifndef ASCIIRUN_H
#define ASCIIRUN_H

#include <cstddef>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Copies the leading characters of [from, end) that are printable ASCII
// (0x20-0x7f), and with quotes false also neither '"' nor '\\', to the end of
// out as single bytes; returns where it stopped. The host's lines are mostly
// such text, up to megabytes of it (images as data addresses), so it goes
// sixteen characters at a time where the processor allows, through a small
// block on the stack: growing out by the whole rest at once would first fill
// megabytes with zeros only to overwrite them.
inline const char16_t *appendAsciiRun(std::string &out, const char16_t *from, const char16_t *end,
                                      bool quotes)
{
    out.reserve(out.size() + size_t(end - from));
    const ptrdiff_t kBlock = 1024;
    char block[kBlock];
    const char16_t *p = from;
    while (p != end) {
        const char16_t *const blockEnd = end - p > kBlock ? p + kBlock : end;
        char *dst = block;
#ifdef __SSE2__
        const __m128i space = _mm_set1_epi16(0x20);
        const __m128i high = _mm_set1_epi16(0x7f);
        const __m128i quote = _mm_set1_epi16('"');
        const __m128i backslash = _mm_set1_epi16('\\');
        while (blockEnd - p >= 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
            // Signed compares: characters from 0x8000 on count as below the space.
            __m128i bad = _mm_or_si128(
                _mm_or_si128(_mm_cmplt_epi16(a, space), _mm_cmpgt_epi16(a, high)),
                _mm_or_si128(_mm_cmplt_epi16(b, space), _mm_cmpgt_epi16(b, high)));
            if (!quotes) {
                bad = _mm_or_si128(
                    bad, _mm_or_si128(_mm_cmpeq_epi16(a, quote), _mm_cmpeq_epi16(b, quote)));
                bad = _mm_or_si128(
                    bad,
                    _mm_or_si128(_mm_cmpeq_epi16(a, backslash), _mm_cmpeq_epi16(b, backslash)));
            }
            if (_mm_movemask_epi8(bad))
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(a, b));
            p += 16;
            dst += 16;
        }
#endif
        for (; p != blockEnd; ++p) {
            const char16_t c = *p;
            if (c < 0x20 || c > 0x7f || (!quotes && (c == '"' || c == '\\')))
                break;
            *dst++ = char(c);
        }
        out.append(block, size_t(dst - block));
        if (p != blockEnd)
            break;
    }
    return p;
}

#endif // ASCIIRUN_H
