// Our decode against a plain tjDecompress2 / tjDecompressToYUV2 of the same bytes, the header parse
// on small and large files, and rotation against a memcpy of the same bytes and against a plain
// loop that writes the same bytes: a 64x64-tiled transpose for the quarter turns, rows read back to
// front for the half turn.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include "JpegMaker.h"
#include "jpeg/VixoJpegdSoftDec.h"
#include "velmarlog/log.h"
#include "velmarlog/log_control.h"

namespace {

using jpegmaker::Bytes;
using jpegmaker::Sampling;

// The name goes into the benchmark names; the numbers drive the picture and its buffers.
struct Size {
    const char* name;
    int width;
    int height;
};
constexpr Size kSizes[] = {{"1920x1080", 1920, 1080}, {"3840x2160", 3840, 2160}};

// One chroma subsampling in the terms of each party: the JPEG maker's enum, the TurboJPEG
// constant, and the two codes the decoder's record takes.
struct Kind {
    const char* name;
    Sampling sampling;
    int tjSamp;
    // Goes into srcSubsampling_ of the decoder's record.
    uint32_t code;
    uint32_t yuvFormat;  // the semi-planar layout of the same subsampling
};
constexpr Kind kKinds[] = {{"444", Sampling::k444, TJSAMP_444, 0, 7},
                           {"422", Sampling::k422, TJSAMP_422, 1, 3},
                           {"420", Sampling::k420, TJSAMP_420, 2, 1}};

const Bytes& JpegFor(int width, int height, Sampling sampling)
{
    // Each picture is encoded once per size and sampling and then shared, so both decoders read
    // identical bytes. References into a std::map survive later insertions, which lets callers
    // hold the result. The map has no lock; the benchmarks registered here run on one thread.
    static std::map<std::string, Bytes> cache;
    const std::string key = std::to_string(width) + "x" + std::to_string(height) + "/" +
                            std::to_string(static_cast<int>(sampling));
    auto it = cache.find(key);
    if (it == cache.end()) {
        jpegmaker::JpegOptions opts;
        opts.width = width;
        opts.height = height;
        opts.sampling = sampling;
        opts.quality = 90;
        it = cache.emplace(key, jpegmaker::MakeJpeg(opts)).first;
    }
    return it->second;
}

VixoJpegdSoftDec ZeroRecord()
{
    VixoJpegdSoftDec dec;
    // Clears whatever the constructor set, so each benchmark fills in only the fields it needs and
    // the rest are zero or null. This holds only while the type has no virtual functions or
    // members that manage their own storage. The void cast quiets the compiler's warning about
    // clearing a class object.
    std::memset(static_cast<void*>(&dec), 0, sizeof(dec));
    return dec;
}

// Output bytes of a decode to packed RGB or to the kind's semi-planar layout.
size_t OutputBytes(const Size& size, const Kind& kind, bool rgb)
{
    if (rgb) {
        // The cast on the first factor makes the whole product size_t; 1920x1080 gives 6220800
        // bytes.
        return static_cast<size_t>(size.width) * size.height * 3;
    }
    // TurboJPEG computes the size of a planar layout with row alignment 1. Interleaving the two
    // chroma planes takes the same room, so the figure also fits the semi-planar output: 3110400
    // bytes for 1920x1080 in 4:2:0.
    return tjBufSizeYUV2(size.width, 1, size.height, kind.tjSamp);
}

void SoftDecode(benchmark::State& state, Size size, Kind kind, bool rgb)
{
    const Bytes& jpeg = JpegFor(size.width, size.height, kind.sampling);
    std::vector<uint8_t> out(OutputBytes(size, kind, rgb));
    // The record is filled by hand instead of through the header parse, so only the decode itself
    // is timed.
    VixoJpegdSoftDec dec = ZeroRecord();
    dec.inData_ = jpeg.data();
    dec.inDataLen_ = static_cast<uint32_t>(jpeg.size());
    dec.width_ = static_cast<uint32_t>(size.width);
    dec.height_ = static_cast<uint32_t>(size.height);
    dec.srcSubsampling_ = kind.code;
    // Component 0 is luma, whose plane size is the picture size rounded up to the subsampling
    // step. Both sizes in kSizes are already even, so 1920x1080 stays as it is.
    dec.planeWidth_ = static_cast<uint32_t>(tjPlaneWidth(0, size.width, kind.tjSamp));
    dec.planeHeight_ = static_cast<uint32_t>(tjPlaneHeight(0, size.height, kind.tjSamp));
    dec.outData_ = out.data();
    // Strides count pixels, not bytes: packed RGB at 1920 wide gets 1920, not 5760.
    dec.outWidthStride_ = rgb ? dec.width_ : dec.planeWidth_;
    dec.outHeightStride_ = dec.planeHeight_;
    dec.outFormat_ = rgb ? 12 : kind.yuvFormat;
    // Exif orientation 1 means upright, so the decode is asked for no turn, and the rotation
    // fields stay zero.
    dec.orientation_ = 1;
    for (auto _ : state) {
        if (dec.JpegdSoftDecProcess() != 0) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

void TurboDecode(benchmark::State& state, Size size, Kind kind, bool rgb)
{
    const Bytes& jpeg = JpegFor(size.width, size.height, kind.sampling);
    std::vector<uint8_t> out(OutputBytes(size, kind, rgb));
    // Created once outside the loop, so setting up the library's decompressor is not part of the
    // baseline.
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        // Pitch 0 means tightly packed RGB rows, and alignment 1 means unpadded YUV rows, so both
        // outputs fill exactly the bytes OutputBytes() counted. The YUV result is planar where the
        // decoder under test writes semi-planar.
        const int ret = rgb ? tjDecompress2(handle, jpeg.data(), jpeg.size(), out.data(), size.width, 0, size.height,
                                            TJPF_RGB, 0)
                            : tjDecompressToYUV2(handle, jpeg.data(), jpeg.size(), out.data(), size.width, 1,
                                                 size.height, 0);
        if (ret != 0) {
            state.SkipWithError("decode failed");
            // Leaves the loop instead of returning, so the handle is still destroyed.
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    tjDestroy(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

// One pass over an output of the same size: the allowance on top of the library call.
void OutputPass(benchmark::State& state, size_t bytes)
{
    // Both vectors are written when constructed, so their first page faults fall before the loop.
    std::vector<uint8_t> src(bytes, 1);
    std::vector<uint8_t> dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void ParseHeader(benchmark::State& state, Size size)
{
    jpegmaker::JpegOptions opts;
    opts.width = size.width;
    opts.height = size.height;
    // 0xE1 is the APP1 marker, which carries Exif data; orientation 6 gives the orientation parse
    // a real tag to find.
    opts.markers.push_back({0xE1, jpegmaker::ExifOrientation(6)});
    const Bytes jpeg = jpegmaker::MakeJpeg(opts);
    for (auto _ : state) {
        // A fresh record each time, so no iteration profits from fields the one before filled in.
        VixoJpegdSoftDec dec = ZeroRecord();
        dec.inData_ = jpeg.data();
        dec.inDataLen_ = static_cast<uint32_t>(jpeg.size());
        // The decompressor has to exist before the header can be read; if creating it fails, the
        // parse is not attempted.
        if (dec.CreateJpegDecompress() != 0 || dec.JpegdSoftParseHeader() != 0) {
            state.SkipWithError("parse failed");
            break;
        }
        dec.JpegdSoftParseOrientation();
        dec.JpegdSoftParseFormat();
        dec.DestroyJpegDecompress();
        // Runs after the decompressor is gone, so it must work from what the record still holds,
        // such as the input pointer and length.
        dec.JpegdSoftParseHuffmanCnt();
        benchmark::DoNotOptimize(dec.orientation_);
    }
    // The file size is reported beside the time instead of as a byte rate, to show whether parsing
    // grows with the file.
    state.counters["file_bytes"] = static_cast<double>(jpeg.size());
}

// Rotation of a 1920x1080 4:2:0 picture by orientation 2 to 8: 3 (180), 6 (90) and 8 (270), and
// 2, 4, 5 and 7, which mirror in place after the copy or the turn.
void Rotate(benchmark::State& state, uint32_t orientation)
{
    const uint32_t w = 1920;
    const uint32_t h = 1080;
    // Luma takes 1920 * 1080 = 2073600 bytes and the interleaved chroma half of that, 3110400 in
    // all. A quarter turn swaps the sides but keeps the total, so one size serves source and
    // destination.
    const size_t bytes = static_cast<size_t>(w) * h * 3 / 2;
    std::vector<uint8_t> src(bytes, 7);
    std::vector<uint8_t> dst(bytes);
    VixoJpegdSoftDec dec = ZeroRecord();
    // For rotation the input is raw pixels, not a JPEG stream.
    dec.inData_ = src.data();
    dec.inDataLen_ = static_cast<uint32_t>(bytes);
    dec.width_ = w;
    dec.height_ = h;
    dec.srcWidthStride_ = w;
    dec.srcHeightStride_ = h;
    dec.rotData_ = dst.data();
    dec.rotDataSize_ = static_cast<uint32_t>(bytes);
    // Orientations 5 to 8 swap width and height: 6 turns 1920x1080 into 1080x1920, while 3 keeps
    // 1920x1080.
    const bool quarter = orientation >= 5;
    dec.rotWidth_ = quarter ? h : w;
    dec.rotHeight_ = quarter ? w : h;
    // Strides equal to the picture size mean no padding, which is what lets the destination hold
    // exactly the computed bytes.
    dec.rotWidthStride_ = dec.rotWidth_;
    dec.rotHeightStride_ = dec.rotHeight_;
    // The same code that kKinds gives as the semi-planar format of 4:2:0.
    dec.rotFormat_ = 1;
    dec.orientation_ = orientation;
    for (auto _ : state) {
        if (dec.JpegdSoftRotateProcess() != 0) {
            state.SkipWithError("rotate failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// A quarter turn into rows x cols elements of Bytes each, in 64x64 tiles: destination (r, c) takes
// source (cols - 1 - c, r) when clockwise (90 degrees), else (c, rows - 1 - r) (270 degrees).
template <size_t Bytes>
void TiledTranspose(uint8_t* dst, size_t dstPitch, size_t rows, size_t cols, const uint8_t* src, size_t srcPitch,
                    bool clockwise)
{
    // Moving along a destination row steps through source rows, so an untiled loop would touch a
    // new cache line for almost each element. Tiles keep the work to 64 rows of either side at a
    // time. Inside this template, Bytes is the element size and hides the alias of that name.
    constexpr size_t kTile = 64;
    // Signed, because a clockwise turn reads a source column from the bottom up.
    const ptrdiff_t step = clockwise ? -static_cast<ptrdiff_t>(srcPitch) : static_cast<ptrdiff_t>(srcPitch);
    for (size_t r0 = 0; r0 < rows; r0 += kTile) {
        const size_t r1 = std::min(rows, r0 + kTile);
        for (size_t c0 = 0; c0 < cols; c0 += kTile) {
            // Clips the last tile: 1080 columns make 16 full tiles and one of 56.
            const size_t c1 = std::min(cols, c0 + kTile);
            for (size_t r = r0; r < r1; ++r) {
                uint8_t* out = dst + r * dstPitch + Bytes * c0;
                // The source of the first element in this tile row. With 1080 columns and r and c0
                // at 0, clockwise starts at source row 1079, column 0, so the bottom left corner
                // lands at the top left. The other way starts at row 0, column rows - 1, the top
                // right corner.
                const uint8_t* in = clockwise ? src + (cols - 1 - c0) * srcPitch + Bytes * r
                                              : src + c0 * srcPitch + Bytes * (rows - 1 - r);
                for (size_t c = c0; c < c1; ++c, out += Bytes, in += step) {
                    // The length is a compile-time constant, so the copy can become a single move,
                    // and the two chroma samples of a pair keep their order.
                    std::memcpy(out, in, Bytes);
                }
            }
        }
    }
}

// The reference for orientations 6 (90) and 8 (270) of the same 1920x1080 4:2:0 picture: the Y
// plane byte by byte, the chroma plane pair by pair.
void RotateTiledReference(benchmark::State& state, uint32_t orientation)
{
    const size_t w = 1920;
    const size_t h = 1080;
    const size_t bytes = w * h * 3 / 2;
    std::vector<uint8_t> src(bytes, 7);
    std::vector<uint8_t> dst(bytes);
    // Any value other than 6 would be turned by 270 degrees; only 6 and 8 are registered.
    const bool clockwise = orientation == 6;
    for (auto _ : state) {
        // The destination has w rows of h elements, hence pitch h there and w in the source.
        TiledTranspose<1>(dst.data(), h, w, h, src.data(), w, clockwise);
        // Chroma starts after the w * h luma bytes. It has 960 rows of 540 pairs after the turn,
        // and 540 pairs are 1080 bytes, so the pitches stay the same as for luma.
        TiledTranspose<2>(dst.data() + w * h, h, w / 2, h / 2, src.data() + w * h, w, clockwise);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// A half turn into rows x cols elements of Bytes each: destination row r is source row rows - 1 - r
// read back to front.
template <size_t Bytes>
void ReversedRows(uint8_t* dst, size_t rows, size_t cols, const uint8_t* src, size_t pitch)
{
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* out = dst + r * pitch;
        // Points one past the end of the source row, and the loop steps back before each copy. For
        // chroma, 960 pairs of 2 bytes start at offset 1920, and the first copy reads offset 1918.
        const uint8_t* in = src + (rows - 1 - r) * pitch + Bytes * cols;
        for (size_t c = 0; c < cols; ++c, out += Bytes) {
            in -= Bytes;
            std::memcpy(out, in, Bytes);
        }
    }
}

// The reference for orientation 3 (180) of the same picture, Y byte by byte and chroma pair by pair.
void RotateHalfTurnReference(benchmark::State& state)
{
    const size_t w = 1920;
    const size_t h = 1080;
    const size_t bytes = w * h * 3 / 2;
    std::vector<uint8_t> src(bytes, 7);
    std::vector<uint8_t> dst(bytes);
    for (auto _ : state) {
        // A half turn keeps the picture's shape, so source and destination share pitch w in both
        // planes.
        ReversedRows<1>(dst.data(), h, w, src.data(), w);
        ReversedRows<2>(dst.data() + w * h, h / 2, w / 2, src.data() + w * h, w);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void RegisterAll()
{
    for (const Size& size : kSizes) {
        for (const Kind& kind : kKinds) {
            for (bool rgb : {true, false}) {
                // The three benchmarks of a case share this suffix, such as "/1920x1080/420/RGB",
                // so their results can be matched by name.
                const std::string suffix =
                    std::string("/") + size.name + "/" + kind.name + (rgb ? "/RGB" : "/YUV");
                // The library copies the name and the arguments, so neither the temporary string
                // nor the loop references need to outlive this call. Wall-clock time is used, so
                // work done on other threads would count too.
                benchmark::RegisterBenchmark(("BM_SoftDecode" + suffix).c_str(), SoftDecode, size, kind, rgb)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark(("BM_TurboDecode" + suffix).c_str(), TurboDecode, size, kind, rgb)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                // Sized by the same function as the decoders' buffers, so it copies exactly the
                // output of this case.
                benchmark::RegisterBenchmark(("BM_OutputPass" + suffix).c_str(), OutputPass,
                                             OutputBytes(size, kind, rgb))
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    benchmark::RegisterBenchmark("BM_ParseHeader/64x64", ParseHeader, Size{"64x64", 64, 64})
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ParseHeader/3840x2160", ParseHeader, kSizes[1])->Unit(benchmark::kMicrosecond);
    // Orientation 1 is left out, as an upright picture needs no turn.
    for (uint32_t orientation : {2U, 3U, 4U, 5U, 6U, 7U, 8U}) {
        benchmark::RegisterBenchmark(("BM_Rotate/1920x1080/420/orientation" + std::to_string(orientation)).c_str(),
                                     Rotate, orientation)
            ->Unit(benchmark::kMillisecond);
    }
    for (uint32_t orientation : {6U, 8U}) {
        benchmark::RegisterBenchmark(
            ("BM_RotateTiledReference/1920x1080/420/orientation" + std::to_string(orientation)).c_str(),
            RotateTiledReference, orientation)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_RotateHalfTurnReference/1920x1080/420/orientation3", RotateHalfTurnReference)
        ->Unit(benchmark::kMillisecond);
    // The same 3110400 bytes that Rotate() handles, giving the cost of merely copying the picture.
    benchmark::RegisterBenchmark("BM_RotateMemcpy/1920x1080/420", OutputPass, size_t{1920} * 1080 * 3 / 2)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

// Written out instead of using BENCHMARK_MAIN because the log level and the runtime registration
// must come before the run.
int main(int argc, char** argv)
{
    // Production runs keep debug records off; the level check stays in the measured path.
    velmarlog::SetEnabledLevel(DLOG_ERROR);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    // A mistyped flag stops the program with 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
