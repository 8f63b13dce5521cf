// Seeds of the descriptor fuzzer: the tensor layouts the format map knows, crop batches at and past
// the array's size, and attributes of every stored kind, good and bad.

#include <cstdio>
#include <string>
#include <vector>

#include "node_bytes.h"

namespace {

using vixo_fuzz::NodeBytesWriter;

constexpr uint32_t Word(uint32_t primary, uint32_t sub = 0)
{
    return primary | (sub << 8);
}

struct Seed {
    std::string name;
    std::vector<uint8_t> bytes;
};

constexpr uint8_t kYuvToRgb = 1;  // second op type of the fuzzer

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
    seeds.push_back({"nd_unsettled", OneInOneOut(2, 4, {1, 4, 5, 6}).AttrCount(1).StringAttr("hwc").Bytes()});
    seeds.push_back({"yuv420", OneInOneOut(Word(45, 1), 4, {1, 8, 10, 1}).Bytes()});
    seeds.push_back({"yuv_second_own_row", OneInOneOut(Word(46, 9), 4, {1, 8, 10, 1}).Bytes()});
    seeds.push_back({"single_float", OneInOneOut(Word(45, 13), 0, {1, 8, 10, 1}).Bytes()});
    seeds.push_back({"wide_dims", OneInOneOut(1, 0, {1, 70000, 70000, 3}).Bytes()});
    seeds.push_back({"negative_dims", OneInOneOut(1, 4, {1, -8, 4294967296LL, 3}).Bytes()});
    {
        NodeBytesWriter w;
        w.Header(1, 1, 0, kYuvToRgb).Tensor(Word(45, 1), 4, {1, 16, 16, 1}).Tensor(1, 4, {1, 16, 16, 3});
        seeds.push_back({"yuv_to_rgb", w.Bytes()});
    }
    seeds.push_back({"yuv_to_rgb_rgb_input", OneInOneOut(1, 4, {1, 16, 16, 3}, kYuvToRgb).Bytes()});
    {
        NodeBytesWriter w;
        w.Header(1, 1)
            .TensorWithOverrides(0, 0, {1, 3, 8, 10}, 1, 4, {1, 3, 8, 16})
            .TensorWithOverrides(1, 4, {8, 10}, 0, 0, {1, 8, 10, 3});
        seeds.push_back({"overrides", w.Bytes()});
    }
    for (uint8_t flags : {uint8_t(vixo_fuzz::kMany256), uint8_t(vixo_fuzz::kMany257)}) {
        NodeBytesWriter w;
        w.Header(2, 1, flags).Tensor(1, 4, {1, 64, 64, 3}).Tensor(2, 0, {flags == 1 ? 256 : 257, 4}).Tensor(1, 4, {1, 4, 6, 3});
        seeds.push_back({"crop_boxes_" + std::to_string(flags), w.Bytes()});
    }
    {
        NodeBytesWriter w;
        w.Header(3, 0).Tensor(1, 4, {3, 4, 6, 3}).Tensor(1, 4, {1, 4, 7, 3}).Tensor(1, 4, {1, 4, 8, 3});
        seeds.push_back({"src_batch", w.Bytes()});
    }
    {
        NodeBytesWriter w = OneInOneOut(1, 4, {1, 8, 10, 3});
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
        w.Header(1, 1, vixo_fuzz::kNoAttrs).Tensor(1, 4, {1, 8, 10, 3}).Tensor(1, 4, {1, 8, 10, 3}).AttrCount(1).IntAttr(1);
        seeds.push_back({"no_attrs", w.Bytes()});
    }
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
    }
    return 0;
}
