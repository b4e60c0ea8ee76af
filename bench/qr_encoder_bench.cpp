// Our QR Code encoder against libqrencode, qrcodegen (C++) and zint, level M,
// automatic version and mask. Each other encoder reports its time per encode
// as a ratio to ours on the same input ("x_ours": 2.0 means twice as slow).
//
// Run: build/bench/qr_encoder_bench   (a Release or RelWithDebInfo build)
#include "qr_code_encoder.h"

#include <benchmark/benchmark.h>
#include <qrcodegen/qrcodegen.hpp>
#include <qrencode.h>
#include <zint.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Input {
    const char *name;
    std::string bytes;
};

std::string printable(int length)
{
    static const char words[] =
        "Pexo tracker 3.2 ready; GPS fix 55.7512N 37.6184E at 12:04:31, speed 63 km/h. ";
    std::string s;
    while (int(s.size()) < length)
        s += words;
    s.resize(size_t(length));
    return s;
}

// Bytes 1..255 from a fixed pseudo-random sequence: no NUL, so every library
// takes it as a C string too.
std::string binary(int length)
{
    std::string s;
    std::uint32_t x = 2463534242u;
    while (int(s.size()) < length) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        if (x & 0xFF)
            s += char(x & 0xFF);
    }
    return s;
}

const std::vector<Input> &inputs()
{
    static const std::vector<Input> list = {
        {"imei15", "356938035643809"},
        {"mixed60", "PEXO-36 SN 00412873 fw 1.19.4 imei 356938035643809 cfg:A7/m"},
        {"printable1000", printable(1000)},
        {"bytes2000", binary(2000)},
    };
    return list;
}

std::map<std::string, double> &our_seconds()
{
    static std::map<std::string, double> times;
    return times;
}

// Runs `encode` for the benchmark's iterations; ours records its time per
// encode, the others report theirs as a ratio to it.
template <typename F>
void run(benchmark::State &state, const Input &input, bool ours, F encode)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        encode();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                           / double(state.iterations());
    if (ours) {
        our_seconds()[input.name] = seconds;
    } else {
        const auto it = our_seconds().find(input.name);
        if (it != our_seconds().end())
            state.counters["x_ours"] = seconds / it->second;
    }
}

void ours(benchmark::State &state, const Input *input)
{
    static QrCodeEncoder encoder;
    run(state, *input, true, [&] {
        if (!encoder.encode(QrCodeEncoder::M, 0, true, -1, input->bytes.data(), int(input->bytes.size())))
            std::abort();
        benchmark::DoNotOptimize(encoder.modules[0][0]);
    });
}

void libqrencode(benchmark::State &state, const Input *input)
{
    run(state, *input, false, [&] {
        QRcode *code = QRcode_encodeString(input->bytes.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
        if (!code)
            std::abort();
        benchmark::DoNotOptimize(code->data);
        QRcode_free(code);
    });
}

void qrcodegen_cpp(benchmark::State &state, const Input *input)
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    run(state, *input, false, [&] {
        const QrCode code = QrCode::encodeSegments(QrSegment::makeSegments(input->bytes.c_str()),
                                                   QrCode::Ecc::MEDIUM, 1, 40, -1, false);
        benchmark::DoNotOptimize(code.getModule(0, 0));
    });
}

void zint(benchmark::State &state, const Input *input)
{
    run(state, *input, false, [&] {
        zint_symbol *symbol = ZBarcode_Create();
        symbol->symbology = BARCODE_QRCODE;
        symbol->option_1 = 2;  // level M
        symbol->input_mode = DATA_MODE;
        if (ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char *>(input->bytes.data()),
                            int(input->bytes.size())) >= ZINT_ERROR)
            std::abort();
        benchmark::DoNotOptimize(symbol->encoded_data[0][0]);
        ZBarcode_Delete(symbol);
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Ours first for each input: the others divide by its time.
    for (const Input &input : inputs()) {
        const std::string suffix = std::string("/") + input.name;
        benchmark::RegisterBenchmark(("ours" + suffix).c_str(), ours, &input)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("libqrencode" + suffix).c_str(), libqrencode, &input)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("qrcodegen" + suffix).c_str(), qrcodegen_cpp, &input)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("zint" + suffix).c_str(), zint, &input)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
