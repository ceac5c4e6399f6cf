// Two-byte filter over 32-byte blocks (AVX2 where the processor has it), each candidate confirmed
// with a full compare; the portable path is memmem.
#include "Providers/ClaudeCode/UsageKeySearch.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tw::detail {
namespace {

constexpr char needle[] = "\"usage\"";
constexpr size_t needleLength = sizeof(needle) - 1;

const char* portableFind(const char* begin, const char* end) {
    if (end - begin < static_cast<std::ptrdiff_t>(needleLength)) {
        return nullptr;
    }
    return static_cast<const char*>(memmem(begin, static_cast<size_t>(end - begin), needle, needleLength));
}

#if defined(__x86_64__)
// 'u' at offset 1 and 'g' at offset 4 rarely meet at that distance in prose or code, so few
// candidates reach the full compare.
__attribute__((target("avx2"))) const char* avx2Find(const char* begin, const char* end) {
    const __m256i u = _mm256_set1_epi8('u');
    const __m256i g = _mm256_set1_epi8('g');
    const char* p = begin;
    // Each block reads p+1 .. p+35 and confirms candidates up to p+37.
    while (end - p >= 32 + static_cast<std::ptrdiff_t>(needleLength)) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4));
        auto mask = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, u), _mm256_cmpeq_epi8(b, g))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit, needle, needleLength) == 0) {
                return p + bit;
            }
            mask &= mask - 1;
        }
        p += 32;
    }
    return portableFind(p, end);
}

bool hasAVX2() {
    static const bool present = __builtin_cpu_supports("avx2");
    return present;
}
#endif

} // namespace

const char* findUsageKey(const char* begin, const char* end) {
#if defined(__x86_64__)
    if (hasAVX2()) {
        return avx2Find(begin, end);
    }
#endif
    return portableFind(begin, end);
}

} // namespace tw::detail
