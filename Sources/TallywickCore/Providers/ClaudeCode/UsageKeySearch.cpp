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
// The needle's seven bytes as the low bytes of a little-endian word.
constexpr uint64_t needleWord = [] {
    uint64_t word = 0;
    for (size_t i = 0; i < needleLength; ++i) {
        word |= static_cast<uint64_t>(static_cast<unsigned char>(needle[i])) << (8 * i);
    }
    return word;
}();
constexpr uint64_t needleMask = (uint64_t{1} << (8 * needleLength)) - 1;

// The seven bytes at p are the needle; the eighth must be readable.
inline bool needleAt(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & needleMask) == needleWord;
}

// 'u' at offset 1 and 'g' at offset 4 rarely meet at that distance in prose or code, so few
// candidates reach the full compare. 64 bytes a turn, one branch for both halves.
__attribute__((target("avx2"))) const char* avx2Find(const char* begin, const char* end) {
    const __m256i u = _mm256_set1_epi8('u');
    const __m256i g = _mm256_set1_epi8('g');
    const char* p = begin;
    // Each turn reads p+1 .. p+67 and confirms candidates with eight bytes up to p+71.
    while (end - p >= 64 + 8) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 36));
        const auto low = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a0, u), _mm256_cmpeq_epi8(b0, g))));
        const auto high = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a1, u), _mm256_cmpeq_epi8(b1, g))));
        uint64_t mask = (static_cast<uint64_t>(high) << 32) | low;
        while (mask != 0) {
            const int bit = __builtin_ctzll(mask);
            if (needleAt(p + bit)) {
                return p + bit;
            }
            mask &= mask - 1;
        }
        p += 64;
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
