// Seeds of the descriptor fuzzer: the tensor layouts the format map knows, crop batches at and past
// the array's size, attributes of every stored kind, good and bad, a working node of each colour
// op type with its configuration values, and block lists at and past their capacity.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "node_bytes.h"

namespace {

using vixo_fuzz::NodeBytesWriter;

// Puts sub above the low eight bits: Word(45, 1) is 45 + 256 = 301. With sub left at 0 the primary
// value stays as it is.
constexpr uint32_t Word(uint32_t primary, uint32_t sub = 0)
{
    return primary | (sub << 8);
}

struct Seed {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Places of the op types in the fuzzer's list.
enum OpIdx : uint8_t {
    // Starts at 1 because place 0 is the fuzz-only kernel. The order must follow kOpTypes in the
    // fuzzer, or a seed would run another op than its name says.
    kYuvToRgb = 1,
    kAdjustBrightness,
    kAdjustBrightnessV2,
    kAdjustContrastWithMean,
    kAdjustHue,
    kAdjustSaturation,
    kAdjustSaturationV2,
    kGaussianBlur,
    kImgToTensor,
    kNormalizeV2,
    kRgbToGrayscale,
};
// Many seeds below write these values bare: OneInOneOut(1, 4, ...) is kNhwc with kU8.
constexpr uint32_t kNhwc = 1;
constexpr uint32_t kNd = 2;
constexpr uint8_t kFloat = 0;
constexpr uint8_t kHalf = 1;
constexpr uint8_t kU8 = 4;
const std::vector<int64_t> kPicture = {1, 16, 16, 3};

// A picture in, configuration inputs of float values, a picture (or float tensor) out.
NodeBytesWriter ColourNode(uint8_t opIdx, const std::vector<std::vector<float>>& configs, uint8_t outType = kU8)
{
    // The input count is the picture plus one per configuration, and each configuration is a
    // one-dimensional tensor as long as its values: three floats give the shape {3}.
    NodeBytesWriter w;
    w.Header(static_cast<uint8_t>(1 + configs.size()), 1, 0, opIdx).Tensor(kNhwc, kU8, kPicture);
    for (const auto& values : configs) {
        w.TensorWithHostData(kNd, kFloat, {static_cast<int64_t>(values.size())}, vixo_fuzz::ValueBytes(values));
    }
    w.Tensor(kNhwc, outType, kPicture);
    return w;
}

// Input and output are alike in format, type and shape; nodes whose two sides differ are written
// out by hand. Without an op index the fuzz-only kernel runs.
NodeBytesWriter OneInOneOut(uint32_t format, uint8_t type, const std::vector<int64_t>& dims, uint8_t opTypeIdx = 0)
{
    NodeBytesWriter w;
    w.Header(1, 1, 0, opTypeIdx).Tensor(format, type, dims).Tensor(format, type, dims);
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED_DIR\n", argv[0]);
        return 2;
    }
    std::vector<Seed> seeds;
    seeds.push_back({"nhwc_u8", OneInOneOut(1, 4, {1, 8, 10, 3}).AttrCount(1).IntAttr(3).Bytes()});
    seeds.push_back({"nchw_f32", OneInOneOut(0, 0, {1, 3, 8, 10}).AttrCount(1).FloatAttr(0.5F).Bytes()});
    seeds.push_back({"nd_hwc_attr", OneInOneOut(2, 4, {8, 10, 3}).AttrCount(2).StringAttr("HWC").StringAttr("CHW").Bytes()});
    // The string names three axes, in lower case, while the tensor has four.
    seeds.push_back({"nd_unsettled", OneInOneOut(2, 4, {1, 4, 5, 6}).AttrCount(1).StringAttr("hwc").Bytes()});
    seeds.push_back({"yuv420", OneInOneOut(Word(45, 1), 4, {1, 8, 10, 1}).Bytes()});
    seeds.push_back({"yuv_second_own_row", OneInOneOut(Word(46, 9), 4, {1, 8, 10, 1}).Bytes()});
    seeds.push_back({"single_float", OneInOneOut(Word(45, 13), 0, {1, 8, 10, 1}).Bytes()});
    // 70000 * 70000 is 4,900,000,000, past the 32-bit limit of 4,294,967,295, so a size computed
    // in 32 bits would wrap to 605,032,704.
    seeds.push_back({"wide_dims", OneInOneOut(1, 0, {1, 70000, 70000, 3}).Bytes()});
    // 4294967296 is 2^32, which becomes 0 if cut to 32 bits; the -8 turns into a huge size if
    // taken as unsigned.
    seeds.push_back({"negative_dims", OneInOneOut(1, 4, {1, -8, 4294967296LL, 3}).Bytes()});
    {
        NodeBytesWriter w;
        w.Header(1, 1, 0, kYuvToRgb).Tensor(Word(45, 1), 4, {1, 16, 16, 1}).Tensor(1, 4, {1, 16, 16, 3});
        seeds.push_back({"yuv_to_rgb", w.Bytes()});
    }
    seeds.push_back({"yuv_to_rgb_rgb_input", OneInOneOut(1, 4, {1, 16, 16, 3}, kYuvToRgb).Bytes()});
    {
        NodeBytesWriter w;
        // Each tensor gets a second format, type and shape that disagree with the first: the last
        // input dimension is 10 in one and 16 in the other.
        w.Header(1, 1)
            .TensorWithOverrides(0, 0, {1, 3, 8, 10}, 1, 4, {1, 3, 8, 16})
            .TensorWithOverrides(1, 4, {8, 10}, 0, 0, {1, 8, 10, 3});
        seeds.push_back({"overrides", w.Bytes()});
    }
    // The first dimension of the box tensor must go with the flag, and the test below relies on
    // kMany256 being 1. The flag value also ends the file name.
    for (uint8_t flags : {uint8_t(vixo_fuzz::kMany256), uint8_t(vixo_fuzz::kMany257)}) {
        NodeBytesWriter w;
        w.Header(2, 1, flags).Tensor(1, 4, {1, 64, 64, 3}).Tensor(2, 0, {flags == 1 ? 256 : 257, 4}).Tensor(1, 4, {1, 4, 6, 3});
        seeds.push_back({"crop_boxes_" + std::to_string(flags), w.Bytes()});
    }
    {
        NodeBytesWriter w;
        // Three inputs and no output: the first holds a batch of three, the others differ from it
        // in width.
        w.Header(3, 0).Tensor(1, 4, {3, 4, 6, 3}).Tensor(1, 4, {1, 4, 7, 3}).Tensor(1, 4, {1, 4, 8, 3});
        seeds.push_back({"src_batch", w.Bytes()});
    }
    {
        NodeBytesWriter w = OneInOneOut(1, 4, {1, 8, 10, 3});
        // The count must equal the number of attributes that follow. BoolAttr(2) stores a byte
        // that is neither 0 nor 1, for the kernel's check on the bool it reads; the rows of two
        // and three values make an uneven list of lists.
        w.AttrCount(7)
            .BoolAttr(2)
            .ListIntAttr({1, 2, 3})
            .ListIntAttr({})
            .ListListIntAttr({{1, 2}, {3, 4}})
            .ListListIntAttr({{1, 2}, {3, 4, 5}})
            .ListListIntAttr({{1, 2}, {3, 4}}, 1)
            .AbsentAttr();
        seeds.push_back({"attrs", w.Bytes()});
    }
    {
        NodeBytesWriter w;
        // The flag and the attribute count contradict each other on purpose: one attribute is
        // still written.
        w.Header(1, 1, vixo_fuzz::kNoAttrs).Tensor(1, 4, {1, 8, 10, 3}).Tensor(1, 4, {1, 8, 10, 3}).AttrCount(1).IntAttr(1);
        seeds.push_back({"no_attrs", w.Bytes()});
    }
    seeds.push_back({"brightness", ColourNode(kAdjustBrightness, {{0.25F}}).AttrCount(0).BlockList(2).Bytes()});
    seeds.push_back({"brightness_v2", ColourNode(kAdjustBrightnessV2, {{1.5F}}).AttrCount(0).Bytes()});
    {
        NodeBytesWriter w;
        // The bytes 00 3C are 0x3C00 in little-endian order, which is 1.0 in half precision.
        w.Header(2, 1, 0, kAdjustBrightness)
            .Tensor(kNhwc, kU8, kPicture)
            .TensorWithHostData(kNd, kHalf, {1}, {0x00, 0x3C})
            .Tensor(kNhwc, kU8, kPicture);
        seeds.push_back({"brightness_half", w.Bytes()});
    }
    // The inner braces matter: {{}} is one configuration input with no values, while the {} used
    // for blur means no configuration input.
    seeds.push_back({"brightness_short_config", ColourNode(kAdjustBrightness, {{}}).Bytes()});
    // Two configurations, of three values and of one, so the header announces three inputs.
    seeds.push_back({"contrast", ColourNode(kAdjustContrastWithMean, {{0.5F, 0.5F, 0.5F}, {1.5F}})
                                     .AttrCount(1)
                                     .StringAttr("HWC")
                                     .Bytes()});
    seeds.push_back({"hue", ColourNode(kAdjustHue, {{0.1F}}).AttrCount(1).StringAttr("HWC").Bytes()});
    seeds.push_back({"saturation", ColourNode(kAdjustSaturation, {{1.5F}}).Bytes()});
    seeds.push_back({"saturation_v2", ColourNode(kAdjustSaturationV2, {{0.5F}}).AttrCount(1).StringAttr("HWC").BlockList(2).Bytes()});
    seeds.push_back({"blur", ColourNode(kGaussianBlur, {})
                                 .AttrCount(3)
                                 .ListIntAttr({5, 5})
                                 .ListFloatAttr({1.5F, 1.5F})
                                 .StringAttr("reflect")
                                 .Bytes()});
    seeds.push_back({"img_to_tensor", ColourNode(kImgToTensor, {}, kFloat).Bytes()});
    seeds.push_back({"normalize_v2", ColourNode(kNormalizeV2, {{123.675F, 116.28F, 103.53F}, {58.395F, 57.12F, 57.375F}}, kFloat).Bytes()});
    seeds.push_back({"grayscale", ColourNode(kRgbToGrayscale, {}).AttrCount(2).StringAttr("HWC").IntAttr(3).BlockList(2).Bytes()});
    {
        NodeBytesWriter w;
        w.Header(1, 1, 0, kYuvToRgb).Tensor(Word(45, 1), kU8, {1, 16, 16, 1}).Tensor(kNhwc, kU8, {1, 16, 16, 3});
        w.AttrCount(0);
        // Copied before a block list is added, because the calls append to the writer they are
        // made on and each variant needs just one list.
        NodeBytesWriter past = w;
        NodeBytesWriter wrapping = w;
        // Room for two blocks but a size of 3, one past the capacity.
        seeds.push_back({"blocks_past_capacity", past.BlockList(2, vixo_fuzz::kBlockSizeRaw, 3).Bytes()});
        // The size is 2^64 - 2, so adding 2 to it already wraps to 0.
        seeds.push_back({"blocks_wrapping", wrapping.BlockList(3, vixo_fuzz::kBlockSizeRaw, UINT64_MAX - 1).Bytes()});
        // Three blocks with the size lowered to 2 by the fuzzer, so the list is shorter than its
        // capacity.
        seeds.push_back({"blocks_one_short", w.BlockList(3, vixo_fuzz::kBlockSizeLess).Bytes()});
    }
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A short write counts as a failure too, so a truncated seed ends the run with an error.
        if (file == nullptr || std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
    }
    return 0;
}
