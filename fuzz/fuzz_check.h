// Invariant checks for the fuzz targets: a broken invariant is a finding, so
// it stops the run in every build (libFuzzer saves the input that did it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace fuzz {

// The input as Qt sees outside bytes: an exact-size copy that the target owns
// (so that a read past the end is caught even where Qt would find a
// terminating zero), wrapped without another copy.
class Input
{
public:
    Input(const uint8_t *data, size_t size)
        : copy_(size ? static_cast<char *>(std::malloc(size)) : nullptr), size_(size)
    {
        for (size_t i = 0; i < size; ++i)
            copy_[i] = char(data[i]);
    }
    ~Input() { std::free(copy_); }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    QByteArray bytes() const { return QByteArray::fromRawData(copy_ ? copy_ : "", int(size_)); }
    size_t size() const { return size_; }

private:
    char *copy_;
    size_t size_;
};

}  // namespace fuzz

// Each target defines this; libFuzzer or the replay driver calls it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
