#include "scan/line_keywords.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEBU_VECTOR_SEARCH 1
#endif

namespace zebu {

namespace {

constexpr size_t kFirstWordKeyword = 3;  // the three marks come first in kKeywords
constexpr size_t kKeywordCount = std::size(kKeywords);
constexpr size_t kEarliestWordIndex = 11;  // column 12, where "Session handshake failure" may begin

inline bool MatchesAt(const unsigned char* line, size_t size, size_t i, const KeywordEntry& k) {
    if (i + 1 < k.from_column || size - i < k.text.size()) return false;
    for (size_t j = 0; j < k.text.size(); ++j) {
        if (line[i + j] != static_cast<unsigned char>(k.text[j])) return false;
    }
    return true;
}

// ---- Portable search: a bit per byte pair that begins a keyword, then a comparison. ----

constexpr uint16_t PairOf(unsigned char first, unsigned char second) {
    return static_cast<uint16_t>(first | (second << 8));
}

struct PairFilter {
    std::array<uint64_t, 65536 / 64> bits{};
};

constexpr PairFilter MakePairFilter() {
    PairFilter f;
    for (size_t k = kFirstWordKeyword; k < kKeywordCount; ++k) {
        const std::string_view text = kKeywords[k].text;
        uint16_t pair =
            PairOf(static_cast<unsigned char>(text[0]), static_cast<unsigned char>(text[1]));
        f.bits[pair >> 6] |= uint64_t{1} << (pair & 63);
    }
    return f;
}

constexpr PairFilter kPairFilter = MakePairFilter();

uint32_t FindMarks(const char* data, size_t size) {
    uint32_t found = 0;
    if (std::memchr(data, '+', size) != nullptr) found |= kPlus;
    if (std::memchr(data, '$', size) != nullptr) found |= kDollar;
    for (size_t i = 0; i + 2 < size; ++i) {
        if (data[i] == '-' && data[i + 1] == '-' && data[i + 2] == '-') return found | kDashes;
    }
    return found;
}

// ---- Vector search: the first three bytes of every keyword are tested at sixteen positions at
// once. Keywords are sorted into eight buckets by their first byte; for each of the three byte
// positions a table indexed by the low nibble and one indexed by the high nibble tell which
// buckets allow that nibble there. A position whose three bytes pass for some bucket is then
// compared with that bucket's keywords. ----

// Letters whose low nibbles agree share a bucket, so the nibble tables stay exact for the first
// byte: B/R, C/S, and one bucket each for the others.
constexpr int BucketOf(char first) {
    switch (first) {
        case 'B':
        case 'R':
            return 0;
        case 'C':
        case 'S':
            return 1;
        case 'T':
            return 2;
        case 'U':
            return 3;
        case 'F':
            return 4;
        case 'I':
            return 5;
        case 'M':
            return 6;
        default:  // 'N'
            return 7;
    }
}

// A keyword's first (up to) four bytes as one number, to reject a candidate in one comparison.
struct Prefix {
    uint32_t bytes = 0;  // first byte lowest
    uint32_t mask = 0;
};

struct NibbleTables {
    alignas(16) std::array<std::array<uint8_t, 16>, 3> low{};
    alignas(16) std::array<std::array<uint8_t, 16>, 3> high{};
    // The keywords (indices into kKeywords) by their first byte, for comparing a candidate.
    std::array<std::array<uint8_t, 6>, 256> by_first_byte{};
    std::array<uint8_t, 256> by_first_byte_count{};
    std::array<Prefix, kKeywordCount> prefixes{};
};

constexpr NibbleTables MakeNibbleTables() {
    NibbleTables t;
    for (size_t k = kFirstWordKeyword; k < kKeywordCount; ++k) {
        const std::string_view text = kKeywords[k].text;
        int bucket = BucketOf(text[0]);
        auto bit = static_cast<uint8_t>(1u << bucket);
        for (size_t j = 0; j < 3; ++j) {
            if (j < text.size()) {
                auto c = static_cast<unsigned char>(text[j]);
                t.low[j][c & 15] |= bit;
                t.high[j][c >> 4] |= bit;
            } else {  // a two-byte keyword: any third byte passes
                for (auto& entry : t.low[j]) entry |= bit;
                for (auto& entry : t.high[j]) entry |= bit;
            }
        }
        auto first = static_cast<unsigned char>(text[0]);
        t.by_first_byte[first][t.by_first_byte_count[first]++] = static_cast<uint8_t>(k);
        for (size_t j = 0; j < 4 && j < text.size(); ++j) {
            t.prefixes[k].bytes |= uint32_t{static_cast<unsigned char>(text[j])} << (8 * j);
            t.prefixes[k].mask |= uint32_t{0xFF} << (8 * j);
        }
    }
    return t;
}

constexpr NibbleTables kNibbles = MakeNibbleTables();

#ifdef ZEBU_VECTOR_SEARCH

// Compares the keywords that begin with the byte at each candidate position of the chunk that
// begins at `offset`.
uint32_t CompareCandidates(uint32_t candidates, const unsigned char* line, size_t size,
                           size_t offset, uint32_t found) {
    while (candidates != 0) {
        const size_t at = offset + static_cast<unsigned>(__builtin_ctz(candidates));
        candidates &= candidates - 1;
        const size_t left = size - at;
        uint32_t head = 0;  // the line's next four bytes, zeros past its end
        if (left >= 4) {
            std::memcpy(&head, line + at, 4);
        } else {
            for (size_t j = 0; j < left; ++j) head |= uint32_t{line[at + j]} << (8 * j);
        }
        const unsigned char first = line[at];
        for (size_t m = 0; m < kNibbles.by_first_byte_count[first]; ++m) {
            const size_t index = kNibbles.by_first_byte[first][m];
            const Prefix& prefix = kNibbles.prefixes[index];
            const KeywordEntry& keyword = kKeywords[index];
            const size_t length = keyword.text.size();
            if ((head & prefix.mask) != prefix.bytes || (found & keyword.bit) != 0 ||
                at + 1 < keyword.from_column || left < length) {
                continue;
            }
            // The first four bytes matched with the head.
            if (length <= 4 ||
                std::memcmp(line + at + 4, keyword.text.data() + 4, length - 4) == 0) {
                found |= keyword.bit;
            }
        }
    }
    return found;
}

// The search, written once for 16 positions at a time (SSSE3) and once for 32 (AVX2). Each
// looks at chunks of positions whose three loads (the bytes at the positions, and one and two
// further on) stay inside the line: full chunks from the start, then a chunk that ends at the
// line's end, copied into zeroed room. A position looked at twice does no harm.

#define ZEBU_SSSE3 __attribute__((target("ssse3")))
#define ZEBU_AVX2 __attribute__((target("avx2")))

struct Ssse3Search {
    __m128i low[3], high[3];
    __m128i plus = _mm_setzero_si128(), dollar = _mm_setzero_si128(), dashes = _mm_setzero_si128();
    uint32_t found = 0;

    ZEBU_SSSE3 Ssse3Search() {
        for (int j = 0; j < 3; ++j) {
            low[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.low[j].data()));
            high[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.high[j].data()));
        }
    }
    ZEBU_SSSE3 __m128i Buckets(__m128i bytes, int j) const {
        const __m128i nibble = _mm_set1_epi8(0x0F);
        __m128i lo = _mm_and_si128(bytes, nibble);
        __m128i hi = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
        return _mm_and_si128(_mm_shuffle_epi8(low[j], lo), _mm_shuffle_epi8(high[j], hi));
    }
    // The 16 positions from `p` (18 readable bytes); `valid` masks those inside the line.
    ZEBU_SSSE3 void Chunk(const unsigned char* p, uint32_t valid, const unsigned char* line,
                          size_t size, size_t offset) {
        __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
        const __m128i dash = _mm_set1_epi8('-');
        plus = _mm_or_si128(plus, _mm_cmpeq_epi8(b0, _mm_set1_epi8('+')));
        dollar = _mm_or_si128(dollar, _mm_cmpeq_epi8(b0, _mm_set1_epi8('$')));
        dashes = _mm_or_si128(
            dashes, _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, dash), _mm_cmpeq_epi8(b1, dash)),
                                  _mm_cmpeq_epi8(b2, dash)));
        __m128i buckets =
            _mm_and_si128(_mm_and_si128(Buckets(b0, 0), Buckets(b1, 1)), Buckets(b2, 2));
        uint32_t candidates = ~static_cast<uint32_t>(
                                  _mm_movemask_epi8(_mm_cmpeq_epi8(buckets, _mm_setzero_si128()))) &
                              valid & 0xFFFFu;
        if (candidates != 0) found = CompareCandidates(candidates, line, size, offset, found);
    }
    ZEBU_SSSE3 uint32_t Marks() const {
        uint32_t marks = 0;
        if (_mm_movemask_epi8(plus) != 0) marks |= kPlus;
        if (_mm_movemask_epi8(dollar) != 0) marks |= kDollar;
        if (_mm_movemask_epi8(dashes) != 0) marks |= kDashes;
        return marks;
    }
};

struct Avx2Search {
    __m256i low[3], high[3];
    __m256i plus, dollar, dashes;
    uint32_t found = 0;

    ZEBU_AVX2 Avx2Search() {
        for (int j = 0; j < 3; ++j) {
            low[j] = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.low[j].data())));
            high[j] = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.high[j].data())));
        }
        plus = dollar = dashes = _mm256_setzero_si256();
    }
    ZEBU_AVX2 __m256i Buckets(__m256i bytes, int j) const {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        __m256i lo = _mm256_and_si256(bytes, nibble);
        __m256i hi = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        return _mm256_and_si256(_mm256_shuffle_epi8(low[j], lo), _mm256_shuffle_epi8(high[j], hi));
    }
    // The 32 positions from `p` (34 readable bytes); `valid` masks those inside the line.
    ZEBU_AVX2 void Chunk(const unsigned char* p, uint32_t valid, const unsigned char* line,
                         size_t size, size_t offset) {
        __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
        const __m256i dash = _mm256_set1_epi8('-');
        plus = _mm256_or_si256(plus, _mm256_cmpeq_epi8(b0, _mm256_set1_epi8('+')));
        dollar = _mm256_or_si256(dollar, _mm256_cmpeq_epi8(b0, _mm256_set1_epi8('$')));
        dashes = _mm256_or_si256(
            dashes, _mm256_and_si256(
                        _mm256_and_si256(_mm256_cmpeq_epi8(b0, dash), _mm256_cmpeq_epi8(b1, dash)),
                        _mm256_cmpeq_epi8(b2, dash)));
        __m256i buckets =
            _mm256_and_si256(_mm256_and_si256(Buckets(b0, 0), Buckets(b1, 1)), Buckets(b2, 2));
        uint32_t candidates = ~static_cast<uint32_t>(_mm256_movemask_epi8(
                                  _mm256_cmpeq_epi8(buckets, _mm256_setzero_si256()))) &
                              valid;
        if (candidates != 0) found = CompareCandidates(candidates, line, size, offset, found);
    }
    ZEBU_AVX2 uint32_t Marks() const {
        uint32_t marks = 0;
        if (_mm256_movemask_epi8(plus) != 0) marks |= kPlus;
        if (_mm256_movemask_epi8(dollar) != 0) marks |= kDollar;
        if (_mm256_movemask_epi8(dashes) != 0) marks |= kDashes;
        return marks;
    }
};

// The chunk walk over one line, for a search of `kWidth` positions per chunk.
template <size_t kWidth, typename Search>
__attribute__((always_inline)) inline uint32_t WalkLine(Search& search, const unsigned char* line,
                                                        size_t size) {
    constexpr uint32_t kAll = kWidth == 32 ? 0xFFFFFFFFu : (1u << kWidth) - 1;
    if (size < kWidth + 2) {
        alignas(32) unsigned char room[3 * kWidth] = {};
        if (size > 0) std::memcpy(room, line, size);
        for (size_t i = 0; i < size; i += kWidth) {
            uint32_t valid = size - i >= kWidth ? kAll : (1u << (size - i)) - 1;
            search.Chunk(room + i, valid, line, size, i);
        }
    } else {
        size_t i = 0;
        for (; i + kWidth + 2 <= size; i += kWidth) search.Chunk(line + i, kAll, line, size, i);
        // Positions before `i` are done; the chunks below begin earlier and skip them.
        auto from = [&](size_t start) { return kAll & ~((1u << (i - start)) - 1); };
        const size_t last = size - kWidth;
        if (i < last) {  // one position before the last chunk is still open
            const size_t start = size - kWidth - 2;
            search.Chunk(line + start, from(start), line, size, start);
            i = start + kWidth;
        }
        alignas(32) unsigned char room[2 * kWidth] = {};
        std::memcpy(room, line + last, kWidth);
        search.Chunk(room, from(last), line, size, last);
    }
    return search.found | search.Marks();
}

ZEBU_SSSE3 uint32_t FindKeywordsSsse3(const unsigned char* line, size_t size) {
    Ssse3Search search;
    return WalkLine<16>(search, line, size);
}

ZEBU_AVX2 uint32_t FindKeywordsAvx2(const unsigned char* line, size_t size) {
    Avx2Search search;
    return WalkLine<32>(search, line, size);
}

#endif  // ZEBU_VECTOR_SEARCH

}  // namespace

uint32_t FindKeywordsPortable(std::string_view line) {
    uint32_t found = FindMarks(line.data(), line.size());
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const size_t size = line.size();
    for (size_t i = kEarliestWordIndex; i + 1 < size; ++i) {
        uint16_t pair = PairOf(p[i], p[i + 1]);
        if (((kPairFilter.bits[pair >> 6] >> (pair & 63)) & 1) == 0) continue;
        for (size_t k = kFirstWordKeyword; k < kKeywordCount; ++k) {
            if ((found & kKeywords[k].bit) == 0 && MatchesAt(p, size, i, kKeywords[k])) {
                found |= kKeywords[k].bit;
            }
        }
    }
    return found;
}

uint32_t FindKeywords(std::string_view line) {
#ifdef ZEBU_VECTOR_SEARCH
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    if (__builtin_cpu_supports("avx2")) return FindKeywordsAvx2(bytes, line.size());
    if (__builtin_cpu_supports("ssse3")) return FindKeywordsSsse3(bytes, line.size());
#endif
    return FindKeywordsPortable(line);
}

}  // namespace zebu
