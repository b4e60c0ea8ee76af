// QR Code Model 2 encoder (ISO/IEC 18004) for product labels.
//
// All working storage is inside the object, so an encode allocates nothing; keep
// the object on the stack for one label. Not thread-safe: one object per thread.
#pragma once

#include <cstdint>

class QrCodeEncoder
{
public:
    static constexpr int kMaxVersion = 40;
    static constexpr int kMaxSize = 17 + 4 * kMaxVersion;  // 177 modules
    static constexpr int kMaxSegments = 2956;
    static constexpr int kMaxDataCodewords = 2956;          // version 40, level L
    static constexpr int kMaxCodewords = 3706;              // version 40
    static constexpr int kMaxStreamBits = kMaxDataCodewords * 8;

    enum Level { L = 0, M = 1, Q = 2, H = 3 };
    enum Mode : std::uint8_t { Numeric, Alphanumeric, EightBit, Kanji };

    struct Segment {
        std::uint8_t mode;
        std::uint16_t length;  // in bytes: two per kanji character
    };

    // Encodes `length` bytes of `text` (up to its terminating zero byte when
    // `length` < 1). `version` 0 picks the smallest version that fits; 1..40
    // is used when the data fit it, else a larger one when `auto_extend`.
    // `mask` -1 picks the mask by penalty score, 0..7 forces one. False for an
    // empty text, a text that does not fit, or an argument out of range.
    bool encode(int level, int version, bool auto_extend, int mask, const char *text, int length);

    // The segments of the last successful encode, in order.
    int segment_count() const { return segment_count_; }
    const Segment &segment(int i) const { return segments_[i]; }

    // Valid after a successful encode. modules[x][y] is 1 for a dark module at
    // column x, row y (0, 0 is the top-left corner), 0 for a light one.
    int level = M;
    int version = 0;
    int mask = -1;
    int symbol_size = 0;
    std::uint8_t modules[kMaxSize][kMaxSize];

private:
    // A row or column of modules packed one bit per module, module i in bit
    // i % 64 of word i / 64. Bits beyond the symbol are light (0).
    using Line = std::uint64_t[3];

    bool segment_text(const std::uint8_t *text, int length, int group);
    int stream_bits(int group) const;
    void write_stream(int group, int data_codewords);
    void add_error_correction();
    void build_function_patterns();
    void place_codewords();
    void apply_mask(int m);
    int penalty(int give_up_at) const;
    void set_function(int x, int y, bool dark);

    const std::uint8_t *text_ = nullptr;  // during encode only
    Segment segments_[kMaxSegments];
    int segment_count_ = 0;
    std::uint8_t stream_[kMaxDataCodewords];
    std::uint8_t codewords_[kMaxCodewords];

    // Function modules (set also beyond the symbol edge), the symbol before
    // masking (function patterns and data bits), and the masked trial; each
    // both by rows and by columns so that every penalty rule runs on whole words.
    Line function_rows_[kMaxSize];
    Line function_cols_[kMaxSize];
    Line base_rows_[kMaxSize];
    Line base_cols_[kMaxSize];
    Line trial_rows_[kMaxSize];
    Line trial_cols_[kMaxSize];
};
