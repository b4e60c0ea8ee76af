#include "qr_code_encoder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

using std::uint16_t;
using std::uint64_t;
using std::uint8_t;

// ---- Tables of ISO/IEC 18004 -------------------------------------------------

// Error-correction codewords per block and number of blocks, [level L M Q H][version].
constexpr uint8_t kEccPerBlock[4][41] = {
    {0, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr uint8_t kBlocks[4][41] = {
    {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};
// Data and error-correction codewords together, per version.
constexpr uint16_t kTotalCodewords[41] = {
    0, 26, 44, 70, 100, 134, 172, 196, 242, 292, 346, 404, 466, 532, 581, 655, 733, 815,
    901, 991, 1085, 1156, 1258, 1364, 1474, 1588, 1706, 1828, 1921, 2051, 2185, 2323,
    2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};
// Alignment pattern centre coordinates per version (zero-terminated).
constexpr uint8_t kAlignment[41][8] = {
    {}, {}, {6, 18}, {6, 22}, {6, 26}, {6, 30}, {6, 34},
    {6, 22, 38}, {6, 24, 42}, {6, 26, 46}, {6, 28, 50}, {6, 30, 54}, {6, 32, 58}, {6, 34, 62},
    {6, 26, 46, 66}, {6, 26, 48, 70}, {6, 26, 50, 74}, {6, 30, 54, 78}, {6, 30, 56, 82},
    {6, 30, 58, 86}, {6, 34, 62, 90},
    {6, 28, 50, 72, 94}, {6, 26, 50, 74, 98}, {6, 30, 54, 78, 102}, {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110}, {6, 30, 58, 86, 114}, {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122}, {6, 30, 54, 78, 102, 126}, {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134}, {6, 34, 60, 86, 112, 138}, {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150}, {6, 24, 50, 76, 102, 128, 154}, {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162}, {6, 26, 54, 82, 110, 138, 166}, {6, 30, 58, 86, 114, 142, 170},
};

// Character-count indicator lengths, [mode][version group 1..9, 10..26, 27..40].
constexpr int kCountBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
constexpr int kGroupFirst[3] = {1, 10, 27};
constexpr int kGroupLast[3] = {9, 26, 40};
// Longest text that can fit at all: version 40-L, all digits.
constexpr int kMaxTextLength = 7089;

constexpr int group_of(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }

constexpr int data_codewords(int version, int level)
{
    return kTotalCodewords[version] - kEccPerBlock[level][version] * kBlocks[level][version];
}

// Alphanumeric value of each byte, or 0xFF outside the 45-character set.
struct ByteClasses {
    uint8_t alnum[256];
};
constexpr ByteClasses make_byte_classes()
{
    ByteClasses c{};
    for (int i = 0; i < 256; ++i)
        c.alnum[i] = 0xFF;
    const char set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    for (int i = 0; i < 45; ++i)
        c.alnum[static_cast<uint8_t>(set[i])] = static_cast<uint8_t>(i);
    return c;
}
constexpr ByteClasses kBytes = make_byte_classes();

// A Shift JIS double-byte character in the ranges 0x8140..0x9FFC or 0xE040..0xEBBF.
inline bool is_kanji(uint8_t first, uint8_t second)
{
    if (second < 0x40)
        return false;
    if (first >= 0x81 && first <= 0x9F)
        return first != 0x9F || second < 0xFD;
    if (first >= 0xE0 && first <= 0xEB)
        return first != 0xEB || second < 0xC0;
    return false;
}

// GF(256) over x^8 + x^4 + x^3 + x^2 + 1, and the Reed-Solomon generator
// polynomials as logarithms of their coefficients (leading 1 left out).
struct Galois {
    uint8_t exp[512];
    uint8_t log[256];
    uint8_t generator[31][30];
};
constexpr Galois make_galois()
{
    Galois g{};
    int v = 1;
    for (int i = 0; i < 255; ++i) {
        g.exp[i] = static_cast<uint8_t>(v);
        g.log[v] = static_cast<uint8_t>(i);
        v <<= 1;
        if (v & 0x100)
            v ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i)
        g.exp[i] = g.exp[i - 255];
    for (int degree = 1; degree <= 30; ++degree) {
        // Product of (x - a^i) for i = 0 .. degree-1; c[0] is the leading coefficient.
        uint8_t c[31] = {1};
        for (int i = 0; i < degree; ++i) {
            for (int j = i + 1; j >= 1; --j) {
                const uint8_t prod = c[j - 1] ? g.exp[g.log[c[j - 1]] + i] : 0;
                c[j] = static_cast<uint8_t>(c[j] ^ prod);
            }
        }
        for (int j = 1; j <= degree; ++j) {
            if (c[j] == 0)
                throw "generator coefficient is zero";  // never: fails the build if it were
            g.generator[degree][j - 1] = g.log[c[j]];
        }
    }
    return g;
}
constexpr Galois kGf = make_galois();

// The eight data masks: condition for inverting the module at column x, row y.
constexpr bool mask_inverts(int m, int x, int y)
{
    switch (m) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (y / 2 + x / 3) % 2 == 0;
    case 5: return (x * y) % 2 + (x * y) % 3 == 0;
    case 6: return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
    default: return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
    }
}

// Every mask repeats every 12 rows and every 12 columns, so 12 packed rows and
// 12 packed columns per mask cover the largest symbol.
struct MaskLines {
    uint64_t rows[8][12][3];
    uint64_t cols[8][12][3];
};
constexpr MaskLines make_mask_lines()
{
    MaskLines t{};
    for (int m = 0; m < 8; ++m)
        for (int phase = 0; phase < 12; ++phase)
            for (int i = 0; i < 192; ++i) {
                if (mask_inverts(m, i, phase))
                    t.rows[m][phase][i / 64] |= uint64_t(1) << (i % 64);
                if (mask_inverts(m, phase, i))
                    t.cols[m][phase][i / 64] |= uint64_t(1) << (i % 64);
            }
    return t;
}
constexpr MaskLines kMasks = make_mask_lines();

// Format information for [level][mask]: BCH(15,5) code, XOR 0x5412.
struct FormatTable {
    uint16_t bits[4][8];
};
constexpr FormatTable make_format_table()
{
    FormatTable t{};
    constexpr int level_bits[4] = {1, 0, 3, 2};  // L M Q H
    for (int level = 0; level < 4; ++level)
        for (int m = 0; m < 8; ++m) {
            const int data = level_bits[level] << 3 | m;
            int rem = data;
            for (int i = 0; i < 10; ++i)
                rem = (rem << 1) ^ ((rem >> 9) * 0x537);
            t.bits[level][m] = static_cast<uint16_t>((data << 10 | (rem & 0x3FF)) ^ 0x5412);
        }
    return t;
}
constexpr FormatTable kFormat = make_format_table();

constexpr long version_bits(int version)
{
    long rem = version;
    for (int i = 0; i < 12; ++i)
        rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    return long(version) << 12 | (rem & 0xFFF);
}

// ---- Packed lines --------------------------------------------------------------

// W words of a packed line: W = 1 up to version 11, 2 up to version 27, else 3,
// so that small symbols do no work for the words they do not have.
template <int W> struct Bits {
    uint64_t w[W];
};
template <int W> inline Bits<W> load(const uint64_t *p)
{
    Bits<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = p[i];
    return r;
}
template <int W> inline Bits<W> operator&(Bits<W> x, Bits<W> y)
{
    for (int i = 0; i < W; ++i)
        x.w[i] &= y.w[i];
    return x;
}
template <int W> inline Bits<W> operator|(Bits<W> x, Bits<W> y)
{
    for (int i = 0; i < W; ++i)
        x.w[i] |= y.w[i];
    return x;
}
template <int W> inline Bits<W> operator^(Bits<W> x, Bits<W> y)
{
    for (int i = 0; i < W; ++i)
        x.w[i] ^= y.w[i];
    return x;
}
template <int W> inline Bits<W> operator~(Bits<W> x)
{
    for (int i = 0; i < W; ++i)
        x.w[i] = ~x.w[i];
    return x;
}
template <int W> inline bool any(Bits<W> x)
{
    uint64_t v = 0;
    for (int i = 0; i < W; ++i)
        v |= x.w[i];
    return v != 0;
}

// Bit i of the result is module i + k (ahead) or i - k (behind); modules
// beyond either end read as light.
template <int k, int W> inline Bits<W> ahead(Bits<W> x)
{
    Bits<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = x.w[i] >> k | (i + 1 < W ? x.w[i + 1] << (64 - k) : 0);
    return r;
}
template <int k, int W> inline Bits<W> behind(Bits<W> x)
{
    Bits<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = x.w[i] << k | (i > 0 ? x.w[i - 1] >> (64 - k) : 0);
    return r;
}

inline int popcount(uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}
template <int W> inline int count(Bits<W> x)
{
    int c = 0;
    for (int i = 0; i < W; ++i)
        c += popcount(x.w[i]);
    return c;
}

inline uint64_t low_bits(int n, int base)
{
    const int k = n - base;
    return k <= 0 ? 0 : k >= 64 ? ~uint64_t(0) : (uint64_t(1) << k) - 1;
}
template <int W> inline Bits<W> first_bits(int n)
{
    Bits<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = low_bits(n, 64 * i);
    return r;
}

// Penalty rules 1 (runs of five or more) and 3 (finder-like pattern) on one
// row or column. `pairs` holds the positions i whose module i + 1 is inside.
template <int W> inline int line_penalty(Bits<W> d, Bits<W> pairs)
{
    const Bits<W> same = ~(d ^ ahead<1>(d)) & pairs;
    const Bits<W> five = same & ahead<1>(same) & ahead<2>(same) & ahead<3>(same);
    // A run of n >= 5 has n - 4 windows of five and scores n - 2.
    int score = count(five) + 2 * count(five & ~behind<1>(five));

    // Dark-light-dark-dark-dark-light-dark with a light module (or the edge)
    // directly on both sides.
    const Bits<W> core = d & ~ahead<1>(d) & ahead<2>(d) & ahead<3>(d) & ahead<4>(d) & ~ahead<5>(d)
                         & ahead<6>(d) & ~ahead<7>(d) & ~behind<1>(d);
    if (any(core)) {
        const Bits<W> left = ~(behind<1>(d) | behind<2>(d) | behind<3>(d) | behind<4>(d));
        const Bits<W> right = ~(ahead<7>(d) | ahead<8>(d) | ahead<9>(d) | ahead<10>(d));
        score += 40 * count(core & (left | right));
    }
    return score;
}

// Penalty score of a symbol of n modules a side given by rows and by columns;
// stops early once it reaches `give_up_at`, as it can then no longer win.
template <int W> int symbol_penalty(const uint64_t (*rows)[3], const uint64_t (*cols)[3], int n, int give_up_at)
{
    const Bits<W> pairs = first_bits<W>(n - 1);

    int dark = 0;
    for (int y = 0; y < n; ++y)
        dark += count(load<W>(rows[y]));
    const int light_percent = (n * n - dark) * 100 / (n * n);
    int score = 10 * (std::abs(50 - light_percent) / 5);

    Bits<W> above = load<W>(rows[0]);
    score += line_penalty(above, pairs);
    for (int y = 1; y < n; ++y) {
        const Bits<W> row = load<W>(rows[y]);
        const Bits<W> vertical = ~(above ^ row);
        const Bits<W> block = vertical & ahead<1>(vertical) & ~(row ^ ahead<1>(row)) & pairs;
        score += line_penalty(row, pairs) + 3 * count(block);
        above = row;
    }
    if (score >= give_up_at)
        return score;
    for (int x = 0; x < n; ++x) {
        score += line_penalty(load<W>(cols[x]), pairs);
        if (score >= give_up_at)
            return score;
    }
    return score;
}

// ---- Segments and the bit stream ------------------------------------------------

int segment_cost(int mode, int length, int group)
{
    int bits = 4 + kCountBits[mode][group];
    switch (mode) {
    case QrCodeEncoder::Numeric:
        bits += 10 * (length / 3) + (length % 3 == 0 ? 0 : length % 3 == 1 ? 4 : 7);
        break;
    case QrCodeEncoder::Alphanumeric:
        bits += 11 * (length / 2) + 6 * (length % 2);
        break;
    case QrCodeEncoder::EightBit:
        bits += 8 * length;
        break;
    default:
        bits += 13 * (length / 2);
        break;
    }
    return bits;
}

class BitWriter
{
public:
    explicit BitWriter(uint8_t *out) : out_(out) {}
    void put(unsigned value, int bits)  // bits <= 16
    {
        acc_ = acc_ << bits | value;
        pending_ += bits;
        total_ += bits;
        while (pending_ >= 8) {
            pending_ -= 8;
            *out_++ = static_cast<uint8_t>(acc_ >> pending_);
        }
    }
    int total() const { return total_; }

private:
    uint8_t *out_;
    uint64_t acc_ = 0;
    int pending_ = 0;
    int total_ = 0;
};

} // namespace

// ---- Encoder -------------------------------------------------------------------

bool QrCodeEncoder::encode(int level_, int version_, bool auto_extend, int mask_, const char *text, int length)
{
    version = 0;
    symbol_size = 0;
    segment_count_ = 0;
    if (level_ < L || level_ > H || version_ < 0 || version_ > kMaxVersion || mask_ < -1 || mask_ > 7
        || text == nullptr)
        return false;
    if (length < 1)
        length = static_cast<int>(std::strlen(text));
    if (length == 0 || length > kMaxTextLength)
        return false;
    const auto *bytes = reinterpret_cast<const uint8_t *>(text);
    text_ = bytes;

    const int first = version_ ? version_ : 1;
    int chosen = 0;
    int group = group_of(first);
    for (; group < 3 && chosen == 0; ++group) {
        const int lo = first > kGroupFirst[group] ? first : kGroupFirst[group];
        // No segmentation beats ten bits per three bytes: skip groups that cannot hold it.
        if ((length * 10 + 2) / 3 > data_codewords(kGroupLast[group], level_) * 8 && (version_ == 0 || auto_extend))
            continue;
        if (!segment_text(bytes, length, group))
            return false;
        const int bits = stream_bits(group);
        const int needed = bits > kMaxStreamBits ? INT_MAX : (bits + 7) / 8;
        for (int v = lo; v <= kGroupLast[group]; ++v) {
            if (needed <= data_codewords(v, level_)) {
                chosen = v;
                break;
            }
            if (version_ != 0 && !auto_extend)
                return false;
        }
    }
    if (chosen == 0) {
        segment_count_ = 0;
        return false;
    }
    --group;

    level = level_;
    version = chosen;
    symbol_size = 17 + 4 * chosen;
    write_stream(group, data_codewords(chosen, level_));
    add_error_correction();
    build_function_patterns();
    place_codewords();

    int best = mask_;
    if (best < 0) {
        int best_score = INT_MAX;
        for (int m = 0; m < 8; ++m) {
            apply_mask(m);
            const int score = penalty(best_score);
            if (score < best_score) {  // the first of equal scores stays
                best_score = score;
                best = m;
            }
        }
    }
    apply_mask(best);
    mask = best;

    const int n = symbol_size;
    for (int y = 0; y < n; ++y) {
        const uint64_t *row = trial_rows_[y];
        for (int x = 0; x < n; ++x)
            modules[x][y] = static_cast<uint8_t>(row[x >> 6] >> (x & 63) & 1);
    }
    return true;
}

// Splits the text into mode segments with the count-indicator lengths of the
// version group, then merges where that makes the stream shorter.
bool QrCodeEncoder::segment_text(const uint8_t *text, int length, int group)
{
    Segment *seg = segments_;
    int n = 0;
    for (int i = 0; i < length;) {
        uint8_t mode;
        int step = 1;
        if (i + 1 < length && is_kanji(text[i], text[i + 1])) {
            mode = Kanji;
            step = 2;
        } else if (text[i] >= '0' && text[i] <= '9') {
            mode = Numeric;
        } else if (kBytes.alnum[text[i]] != 0xFF) {
            mode = Alphanumeric;
        } else {
            mode = EightBit;
        }
        if (n > 0 && seg[n - 1].mode == mode) {
            seg[n - 1].length = static_cast<uint16_t>(seg[n - 1].length + step);
        } else {
            if (n == kMaxSegments)
                return false;
            seg[n++] = Segment{mode, static_cast<uint16_t>(step)};
        }
        i += step;
    }

    auto cost = [group](const Segment &s) { return segment_cost(s.mode, s.length, group); };
    auto cost_of = [group](int mode, int len) { return segment_cost(mode, len, group); };
    auto join = [](Segment &into, int more) { into.length = static_cast<uint16_t>(into.length + more); };

    // Both passes rebuild the list in place as a stack: seg[0..k) is settled,
    // seg[j..n) not yet read. A change re-examines the pair before it.
    // First pass: adjacent numeric and alphanumeric segments.
    int k = 0;
    for (int j = 0; j < n; ++j) {
        if (k > 0 && seg[k - 1].mode == seg[j].mode)
            join(seg[k - 1], seg[j].length);
        else
            seg[k++] = seg[j];
        while (k >= 2) {
            Segment &a = seg[k - 2];
            Segment &b = seg[k - 1];
            const bool mixed = (a.mode == Numeric && b.mode == Alphanumeric)
                               || (a.mode == Alphanumeric && b.mode == Numeric);
            if (!mixed)
                break;
            const int merged = cost_of(Alphanumeric, a.length + b.length);
            if (merged >= cost(a) + cost(b))
                break;
            Segment *prev = k >= 3 && seg[k - 3].mode == EightBit ? &seg[k - 3] : nullptr;
            Segment *next = j + 1 < n && seg[j + 1].mode == EightBit ? &seg[j + 1] : nullptr;
            const int prev_join = prev ? cost_of(EightBit, prev->length + a.length) + cost(b) : 0;
            const int next_join = next ? cost_of(EightBit, b.length + next->length) + cost(a) : 0;
            const bool prev_ok = prev && prev_join <= merged + cost(*prev);
            const bool next_ok = next && next_join <= merged + cost(*next);
            // Compare the two joins over the same segments: both neighbours included.
            const bool take_next = next_ok
                                   && (!prev_ok || next_join + cost(*prev) <= prev_join + cost(*next));
            if (take_next) {
                join(*next, b.length);
                --k;
            } else if (prev_ok) {
                join(*prev, a.length);
                a = b;
                --k;
            } else {
                a.mode = Alphanumeric;
                join(a, b.length);
                --k;
                if (k >= 2 && seg[k - 2].mode == Alphanumeric) {
                    join(seg[k - 2], seg[k - 1].length);
                    --k;
                }
            }
        }
    }
    n = k;

    // Second pass: any two adjacent segments into one 8-bit segment, taking in
    // 8-bit neighbours, whose headers are then saved.
    const int header8 = 4 + kCountBits[EightBit][group];
    k = 0;
    for (int j = 0; j < n; ++j) {
        if (k > 0 && seg[k - 1].mode == seg[j].mode)
            join(seg[k - 1], seg[j].length);
        else
            seg[k++] = seg[j];
        while (k >= 2) {
            const Segment &a = seg[k - 2];
            const Segment &b = seg[k - 1];
            const bool prev = k >= 3 && seg[k - 3].mode == EightBit;
            const bool next = j + 1 < n && seg[j + 1].mode == EightBit;
            const int joined = cost_of(EightBit, a.length + b.length) - (int(prev) + int(next)) * header8;
            if (joined >= cost(a) + cost(b))
                break;
            const int len = a.length + b.length;
            k -= 2;
            if (prev)
                join(seg[k - 1], len);
            else
                seg[k++] = Segment{EightBit, static_cast<uint16_t>(len)};
            if (next)
                join(seg[k - 1], seg[++j].length);
        }
    }
    segment_count_ = k;
    return true;
}

// Length of the bit stream, or INT_MAX when a segment overflows its count indicator.
int QrCodeEncoder::stream_bits(int group) const
{
    long bits = 0;
    for (int i = 0; i < segment_count_; ++i) {
        const Segment &s = segments_[i];
        const int chars = s.mode == Kanji ? s.length / 2 : s.length;
        if (chars >= 1 << kCountBits[s.mode][group])
            return INT_MAX;
        bits += segment_cost(s.mode, s.length, group);
    }
    return bits > INT_MAX ? INT_MAX : static_cast<int>(bits);
}

// The data codewords: segments, terminator, zero bits to a byte, pad codewords.
void QrCodeEncoder::write_stream(int group, int data_codewords)
{
    BitWriter w(stream_);
    const uint8_t *text = text_;  // the segments cover the text in order
    for (int i = 0; i < segment_count_; ++i) {
        const Segment &s = segments_[i];
        static constexpr unsigned kIndicator[4] = {1, 2, 4, 8};
        w.put(kIndicator[s.mode], 4);
        w.put(s.mode == Kanji ? s.length / 2u : s.length, kCountBits[s.mode][group]);
        const uint8_t *end = text + s.length;
        switch (s.mode) {
        case Numeric:
            for (; end - text >= 3; text += 3)
                w.put((text[0] - '0') * 100u + (text[1] - '0') * 10u + (text[2] - '0'), 10);
            if (end - text == 2)
                w.put((text[0] - '0') * 10u + (text[1] - '0'), 7);
            else if (end - text == 1)
                w.put(text[0] - '0', 4);
            break;
        case Alphanumeric:
            for (; end - text >= 2; text += 2)
                w.put(kBytes.alnum[text[0]] * 45u + kBytes.alnum[text[1]], 11);
            if (end - text == 1)
                w.put(kBytes.alnum[text[0]], 6);
            break;
        case EightBit:
            for (; text < end; ++text)
                w.put(*text, 8);
            break;
        default:
            for (; text < end; text += 2) {
                const unsigned code = unsigned(text[0]) << 8 | text[1];
                const unsigned v = code - (code <= 0x9FFC ? 0x8140 : 0xC140);
                w.put((v >> 8) * 0xC0 + (v & 0xFF), 13);
            }
            break;
        }
        text = end;
    }
    const int capacity = data_codewords * 8;
    const int room = capacity - w.total();
    w.put(0, room < 4 ? room : 4);
    if (w.total() % 8)
        w.put(0, 8 - w.total() % 8);
    for (bool first = true; w.total() < capacity; first = !first)
        w.put(first ? 0xEC : 0x11, 8);
}

// Splits the data codewords into blocks, appends each block's Reed-Solomon
// codewords and interleaves both: data column by column, then the error correction.
void QrCodeEncoder::add_error_correction()
{
    const int blocks = kBlocks[level][version];
    const int ecc = kEccPerBlock[level][version];
    const int total = kTotalCodewords[version];
    const int data_total = total - blocks * ecc;
    const int short_blocks = blocks - total % blocks;
    const int short_data = total / blocks - ecc;
    const uint8_t *generator = kGf.generator[ecc];

    int out = 0;
    for (int c = 0; c <= short_data; ++c)
        for (int b = c < short_data ? 0 : short_blocks; b < blocks; ++b) {
            const int start = b * short_data + (b > short_blocks ? b - short_blocks : 0);
            codewords_[out++] = stream_[start + c];
        }

    for (int b = 0; b < blocks; ++b) {
        const int start = b * short_data + (b > short_blocks ? b - short_blocks : 0);
        const int len = short_data + (b >= short_blocks ? 1 : 0);
        uint8_t rem[31] = {};  // rem[ecc] stays zero and shifts in
        for (int i = 0; i < len; ++i) {
            const uint8_t f = stream_[start + i] ^ rem[0];
            if (f) {
                const uint8_t *exp = kGf.exp + kGf.log[f];
                for (int j = 0; j < ecc; ++j)
                    rem[j] = rem[j + 1] ^ exp[generator[j]];
            } else {
                for (int j = 0; j < ecc; ++j)
                    rem[j] = rem[j + 1];
            }
        }
        for (int j = 0; j < ecc; ++j)
            codewords_[data_total + j * blocks + b] = rem[j];
    }
}

void QrCodeEncoder::set_function(int x, int y, bool dark)
{
    const uint64_t xbit = uint64_t(1) << (x & 63);
    const uint64_t ybit = uint64_t(1) << (y & 63);
    function_rows_[y][x >> 6] |= xbit;
    function_cols_[x][y >> 6] |= ybit;
    if (dark) {
        base_rows_[y][x >> 6] |= xbit;
        base_cols_[x][y >> 6] |= ybit;
    } else {
        base_rows_[y][x >> 6] &= ~xbit;
        base_cols_[x][y >> 6] &= ~ybit;
    }
}

void QrCodeEncoder::build_function_patterns()
{
    const int n = symbol_size;
    const Bits<3> outside = ~first_bits<3>(n);
    for (int i = 0; i < n; ++i) {
        for (Line *lines : {function_rows_, function_cols_})
            std::memcpy(lines[i], outside.w, sizeof(Line));
        std::memset(base_rows_[i], 0, sizeof(Line));
        std::memset(base_cols_[i], 0, sizeof(Line));
    }

    for (int i = 0; i < n; ++i) {  // timing; the finders cover both ends
        set_function(6, i, i % 2 == 0);
        set_function(i, 6, i % 2 == 0);
    }
    const int corners[3][2] = {{0, 0}, {n - 7, 0}, {0, n - 7}};
    for (const auto &corner : corners)
        for (int dy = -1; dy <= 7; ++dy)
            for (int dx = -1; dx <= 7; ++dx) {
                const int x = corner[0] + dx;
                const int y = corner[1] + dy;
                if (x < 0 || y < 0 || x >= n || y >= n)
                    continue;
                const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));  // 4: separator
                set_function(x, y, ring != 2 && ring != 4);
            }

    const uint8_t *centres = kAlignment[version];
    for (int i = 0; i < 8 && centres[i]; ++i)
        for (int j = 0; j < 8 && centres[j]; ++j) {
            const int cx = centres[i];
            const int cy = centres[j];
            if ((cx == 6 && cy == 6) || (cx == 6 && cy == n - 7) || (cx == n - 7 && cy == 6))
                continue;  // on a finder pattern
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    set_function(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
        }

    // Format information areas (filled per mask) and the dark module.
    for (int i = 0; i <= 8; ++i) {
        if (i == 6)
            continue;
        set_function(8, i, false);
        set_function(i, 8, false);
    }
    for (int i = 0; i < 8; ++i) {
        set_function(n - 1 - i, 8, false);
        set_function(8, n - 1 - i, false);
    }
    set_function(8, n - 8, true);

    if (version >= 7) {
        const long bits = version_bits(version);
        for (int i = 0; i < 18; ++i) {
            const bool dark = bits >> i & 1;
            const int a = n - 11 + i % 3;
            const int b = i / 3;
            set_function(a, b, dark);
            set_function(b, a, dark);
        }
    }
}

// Codeword bits, most significant first, in two-column strips from the
// bottom-right corner, upwards and downwards in turn; remainder bits are light.
void QrCodeEncoder::place_codewords()
{
    const int n = symbol_size;
    const int total = kTotalCodewords[version];
    int next = 0;
    unsigned current = 0;
    int left = 0;  // bits of `current` not yet placed
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5;  // the vertical timing pattern
        const bool upward = ((right + 1) & 2) == 0;
        for (int step = 0; step < n; ++step) {
            const int y = upward ? n - 1 - step : step;
            for (int x = right; x >= right - 1; --x) {
                if (function_rows_[y][x >> 6] >> (x & 63) & 1)
                    continue;
                if (left == 0) {
                    current = next < total ? codewords_[next++] : 0;
                    left = 8;
                }
                // Without a branch on the bit: data bits are random to the predictor.
                const uint64_t bit = current >> --left & 1;
                base_rows_[y][x >> 6] |= bit << (x & 63);
                base_cols_[x][y >> 6] |= bit << (y & 63);
            }
        }
    }
}

// The trial symbol: data modules inverted where mask `m` says, and the format
// information for the level and `m` in both places.
void QrCodeEncoder::apply_mask(int m)
{
    const int n = symbol_size;
    for (int i = 0, phase = 0; i < n; ++i, phase = phase == 11 ? 0 : phase + 1) {
        const uint64_t *row_mask = kMasks.rows[m][phase];
        const uint64_t *col_mask = kMasks.cols[m][phase];
        for (int w = 0; w < 3; ++w) {
            trial_rows_[i][w] = base_rows_[i][w] ^ (row_mask[w] & ~function_rows_[i][w]);
            trial_cols_[i][w] = base_cols_[i][w] ^ (col_mask[w] & ~function_cols_[i][w]);
        }
    }
    const unsigned bits = kFormat.bits[level][m];
    auto dark = [this](int x, int y) {
        trial_rows_[y][x >> 6] |= uint64_t(1) << (x & 63);
        trial_cols_[x][y >> 6] |= uint64_t(1) << (y & 63);
    };
    for (int i = 0; i < 15; ++i) {
        if (!(bits >> i & 1))
            continue;
        // Around the top-left finder: up column 8, then along row 8 leftwards.
        if (i < 6)
            dark(8, i);
        else if (i < 8)
            dark(8, i + 1);
        else if (i == 8)
            dark(7, 8);
        else
            dark(14 - i, 8);
        // Split between the other two finders.
        if (i < 8)
            dark(n - 1 - i, 8);
        else
            dark(8, n - 15 + i);
    }
}

// Penalty score of the trial symbol; stops early once it reaches `give_up_at`.
int QrCodeEncoder::penalty(int give_up_at) const
{
    const int n = symbol_size;
    if (n <= 64)
        return symbol_penalty<1>(trial_rows_, trial_cols_, n, give_up_at);
    if (n <= 128)
        return symbol_penalty<2>(trial_rows_, trial_cols_, n, give_up_at);
    return symbol_penalty<3>(trial_rows_, trial_cols_, n, give_up_at);
}
