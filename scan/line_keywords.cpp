#include "scan/line_keywords.h"

#include <array>
#include <bit>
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

// Loads in the machine's byte order; the keyword tables below are built in the same order.
uint32_t Load32(const unsigned char* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}
uint64_t Load64(const unsigned char* p) {
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

// Byte j of a text as it stands in a loaded word of `width` bytes.
constexpr unsigned ShiftOf(size_t j, size_t width) {
    return static_cast<unsigned>(
        8 * (std::endian::native == std::endian::little ? j % width : width - 1 - j % width));
}

// The first (up to) four bytes of a text as Load32 gives them, zeros past the text's end.
constexpr uint32_t HeadOf(const unsigned char* bytes, size_t size) {
    uint32_t head = 0;
    for (size_t j = 0; j < 4 && j < size; ++j) head |= uint32_t{bytes[j]} << ShiftOf(j, 4);
    return head;
}
constexpr uint32_t HeadOf(std::string_view text) {
    uint32_t head = 0;
    for (size_t j = 0; j < 4 && j < text.size(); ++j) {
        head |= uint32_t{static_cast<unsigned char>(text[j])} << ShiftOf(j, 4);
    }
    return head;
}

// ---- Comparing a position with the keywords. The keywords that begin with a position's first
// four bytes are found in a table without collisions, keyed by those bytes; "To", two bytes
// long, is tested by itself. A keyword is compared as four words of eight bytes under masks, so
// the comparison takes no branches. ----

constexpr uint32_t kToHead = HeadOf("To");
constexpr uint32_t kToMask = HeadOf("\xFF\xFF");
constexpr size_t kToIndex = 5;
static_assert(kKeywords[kToIndex].bit == kTo);

struct Compiled {
    std::array<uint64_t, 4> words{};  // the keyword's bytes, padded with zeros to 32
    std::array<uint64_t, 4> masks{};  // the bytes that belong to the keyword
};

struct HeadSlot {
    uint32_t head = 0;
    uint8_t count = 0;                  // 0: an empty slot
    std::array<uint8_t, 2> keywords{};  // indices into kKeywords
};

constexpr size_t kHeadSlots = 64;
constexpr size_t kLongestKeyword = 32;

struct HeadTable {
    uint32_t multiplier = 0;
    std::array<HeadSlot, kHeadSlots> slots{};
    std::array<Compiled, kKeywordCount> compiled{};
    constexpr uint32_t SlotOf(uint32_t head) const { return (head * multiplier) >> 26; }
};

// Places every keyword head in a slot of its own, trying multipliers until none collide.
constexpr HeadTable MakeHeadTable() {
    for (uint32_t multiplier = 0x9E3779B1u;; multiplier += 2) {
        HeadTable t;
        t.multiplier = multiplier;
        bool collided = false;
        for (size_t k = kFirstWordKeyword; k < kKeywordCount && !collided; ++k) {
            if (k == kToIndex) continue;
            uint32_t head = HeadOf(kKeywords[k].text);
            HeadSlot& slot = t.slots[t.SlotOf(head)];
            if (slot.count != 0 && slot.head != head) collided = true;
            slot.head = head;
            slot.keywords[slot.count++] = static_cast<uint8_t>(k);
        }
        if (collided) continue;
        for (size_t k = 0; k < kKeywordCount; ++k) {
            const std::string_view text = kKeywords[k].text;
            for (size_t j = 0; j < text.size() && j < kLongestKeyword; ++j) {
                t.compiled[k].words[j / 8] |= uint64_t{static_cast<unsigned char>(text[j])}
                                              << ShiftOf(j, 8);
                t.compiled[k].masks[j / 8] |= uint64_t{0xFF} << ShiftOf(j, 8);
            }
        }
        return t;
    }
}

constexpr HeadTable kHeads = MakeHeadTable();
static_assert([] {
    for (const KeywordEntry& k : kKeywords) {
        if (k.text.size() > kLongestKeyword) return false;
    }
    return true;
}());

// The bytes from 4 to n - 1 of two texts whose first four bytes are known to be equal (n >= 4).
bool RestEqual(const unsigned char* a, const unsigned char* b, size_t n) {
    return n <= 4 || std::memcmp(a + 4, b + 4, n - 4) == 0;
}

// The keywords that begin at `at` (columns and the line's end respected), added to `found`.
inline uint32_t KeywordsAt(const unsigned char* line, size_t size, size_t at, uint32_t found) {
    const unsigned char* p = line + at;
    const size_t left = size - at;
    if (left >= kLongestKeyword) {  // the usual case: compare whole words, without branches
        const uint64_t w0 = Load64(p), w1 = Load64(p + 8), w2 = Load64(p + 16), w3 = Load64(p + 24);
        const uint32_t head = Load32(p);
        if ((head & kToMask) == kToHead && at + 1 >= kKeywords[kToIndex].from_column) found |= kTo;
        const HeadSlot& entry = kHeads.slots[kHeads.SlotOf(head)];
        if (entry.head != head) return found;
        for (size_t m = 0; m < entry.count; ++m) {
            const size_t index = entry.keywords[m];
            const Compiled& c = kHeads.compiled[index];
            const uint64_t differ =
                ((w0 ^ c.words[0]) & c.masks[0]) | ((w1 ^ c.words[1]) & c.masks[1]) |
                ((w2 ^ c.words[2]) & c.masks[2]) | ((w3 ^ c.words[3]) & c.masks[3]);
            const bool column_ok = at + 1 >= kKeywords[index].from_column;
            found |= differ == 0 && column_ok ? static_cast<uint32_t>(kKeywords[index].bit) : 0u;
        }
        return found;
    }
    const uint32_t head = HeadOf(p, left);  // zeros past the line's end
    if ((head & kToMask) == kToHead && left >= 2 && at + 1 >= kKeywords[kToIndex].from_column) {
        found |= kTo;
    }
    const HeadSlot& entry = kHeads.slots[kHeads.SlotOf(head)];
    if (entry.head != head) return found;
    for (size_t m = 0; m < entry.count; ++m) {
        const KeywordEntry& k = kKeywords[entry.keywords[m]];
        if (at + 1 >= k.from_column && left >= k.text.size() &&
            RestEqual(p, reinterpret_cast<const unsigned char*>(k.text.data()), k.text.size())) {
            found |= k.bit;
        }
    }
    return found;
}

// Where most keywords stand: column 13, the first column of the message. It is looked at
// directly, and the vector searches leave it out of their candidates.
constexpr size_t kMessageIndex = 12;

uint32_t KeywordsAtMessage(const unsigned char* line, size_t size, uint32_t found) {
    return size > kMessageIndex ? KeywordsAt(line, size, kMessageIndex, found) : found;
}

// The candidate mask of a chunk of positions from `offset`, without the message column.
constexpr uint64_t WithoutMessageColumn(uint64_t candidates, size_t offset) {
    return offset <= kMessageIndex && kMessageIndex - offset < 64
               ? candidates & ~(uint64_t{1} << (kMessageIndex - offset))
               : candidates;
}

uint32_t CompareCandidates(uint64_t candidates, const unsigned char* line, size_t size,
                           size_t offset, uint32_t found) {
    for (; candidates != 0; candidates &= candidates - 1) {
        found = KeywordsAt(line, size, offset + static_cast<size_t>(__builtin_ctzll(candidates)),
                           found);
    }
    return found;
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

uint32_t FindKeywordsPortable(const unsigned char* line, size_t size) {
    uint32_t found = FindMarks(reinterpret_cast<const char*>(line), size);
    for (size_t i = kEarliestWordIndex; i + 1 < size; ++i) {
        uint16_t pair = PairOf(line[i], line[i + 1]);
        if ((kPairFilter.bits[pair >> 6] >> (pair & 63)) & 1)
            found = KeywordsAt(line, size, i, found);
    }
    return found;
}

// ---- Vector search: the first three bytes of every keyword are tested at many positions at
// once. Keywords are sorted into eight buckets by their first byte; for each of the three byte
// positions a table indexed by the low nibble and one indexed by the high nibble tell which
// buckets allow that nibble there. A position whose three bytes pass for some bucket is then
// compared with the keywords. The marks "+", "$" and "---" are compared directly. ----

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

struct NibbleTables {
    alignas(16) std::array<std::array<uint8_t, 16>, 3> low{};
    alignas(16) std::array<std::array<uint8_t, 16>, 3> high{};
};

constexpr NibbleTables MakeNibbleTables() {
    NibbleTables t;
    for (size_t k = kFirstWordKeyword; k < kKeywordCount; ++k) {
        const std::string_view text = kKeywords[k].text;
        auto bit = static_cast<uint8_t>(1u << BucketOf(text[0]));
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
    }
    return t;
}

constexpr NibbleTables kNibbles = MakeNibbleTables();

#ifdef ZEBU_VECTOR_SEARCH

#define ZEBU_SSSE3 __attribute__((target("ssse3")))
#define ZEBU_AVX2 __attribute__((target("avx2")))
#define ZEBU_AVX512 __attribute__((target("avx512f,avx512bw")))

// 64 positions at a time; masked loads read the line's bytes and give zeros past its end, so a
// line of up to 62 bytes takes one step and needs no copy.
ZEBU_AVX512 uint32_t FindKeywordsAvx512(const unsigned char* line, size_t size) {
    __m512i low[3], high[3];
    for (int j = 0; j < 3; ++j) {
        low[j] = _mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.low[j].data())));
        high[j] = _mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.high[j].data())));
    }
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i dash = _mm512_set1_epi8('-');
    uint64_t plus = 0, dollar = 0, dashes = 0;
    uint32_t found = 0;
    auto bytes_from = [size](size_t start) -> __mmask64 {  // the line's bytes from `start`
        if (start >= size) return 0;
        size_t left = size - start;
        return left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    };
    for (size_t i = 0; i < size; i += 64) {
        __m512i b[3];
        __m512i buckets = _mm512_set1_epi8(-1);
        for (int j = 0; j < 3; ++j) {
            b[j] = _mm512_maskz_loadu_epi8(bytes_from(i + static_cast<size_t>(j)), line + i + j);
            __m512i lo = _mm512_and_si512(b[j], nibble);
            __m512i hi = _mm512_and_si512(_mm512_srli_epi16(b[j], 4), nibble);
            buckets = _mm512_and_si512(buckets, _mm512_and_si512(_mm512_shuffle_epi8(low[j], lo),
                                                                 _mm512_shuffle_epi8(high[j], hi)));
        }
        plus |= _mm512_cmpeq_epi8_mask(b[0], _mm512_set1_epi8('+'));
        dollar |= _mm512_cmpeq_epi8_mask(b[0], _mm512_set1_epi8('$'));
        dashes |= _mm512_cmpeq_epi8_mask(b[0], dash) & _mm512_cmpeq_epi8_mask(b[1], dash) &
                  _mm512_cmpeq_epi8_mask(b[2], dash);
        uint64_t candidates =
            WithoutMessageColumn(_mm512_test_epi8_mask(buckets, buckets) & bytes_from(i), i);
        if (candidates != 0) found = CompareCandidates(candidates, line, size, i, found);
    }
    if (plus != 0) found |= kPlus;
    if (dollar != 0) found |= kDollar;
    if (dashes != 0) found |= kDashes;
    return KeywordsAtMessage(line, size, found);
}

// The searches of 16 (SSSE3) and 32 (AVX2) positions at a time look at chunks whose three loads
// (the bytes at the positions, and one and two further on) stay inside the line: full chunks
// from the start, then a chunk that ends at the line's end, copied into zeroed room. A position
// looked at twice does no harm.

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
        uint64_t candidates = WithoutMessageColumn(
            ~static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(buckets, _mm_setzero_si128()))) &
                valid & 0xFFFFu,
            offset);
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
        uint64_t candidates = WithoutMessageColumn(
            ~static_cast<uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, _mm256_setzero_si256()))) &
                valid,
            offset);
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
    return KeywordsAtMessage(line, size, search.found | search.Marks());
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

KeywordSearch FastestSearch() {
    for (KeywordSearch search :
         {KeywordSearch::Avx512, KeywordSearch::Avx2, KeywordSearch::Ssse3}) {
        if (KeywordSearchAvailable(search)) return search;
    }
    return KeywordSearch::Portable;
}

}  // namespace

bool KeywordSearchAvailable(KeywordSearch search) {
    switch (search) {
        case KeywordSearch::Portable:
            return true;
#ifdef ZEBU_VECTOR_SEARCH
        case KeywordSearch::Ssse3:
            return __builtin_cpu_supports("ssse3");
        case KeywordSearch::Avx2:
            return __builtin_cpu_supports("avx2");
        case KeywordSearch::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
        default:
            return false;
    }
}

uint32_t FindKeywordsWith(KeywordSearch search, std::string_view line) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    switch (search) {
#ifdef ZEBU_VECTOR_SEARCH
        case KeywordSearch::Avx512:
            return FindKeywordsAvx512(bytes, line.size());
        case KeywordSearch::Avx2:
            return FindKeywordsAvx2(bytes, line.size());
        case KeywordSearch::Ssse3:
            return FindKeywordsSsse3(bytes, line.size());
#endif
        default:
            return FindKeywordsPortable(bytes, line.size());
    }
}

uint32_t FindKeywords(std::string_view line) {
    static const KeywordSearch fastest = FastestSearch();
    return FindKeywordsWith(fastest, line);
}

}  // namespace zebu
