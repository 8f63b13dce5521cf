// Seeds of the geometry fuzzer: a working node of each geometry op type, at the framework's argument
// buffer size and at a small one, and the inputs the kernels refuse that matter most (256 boxes, an
// output wider than 4096, a non-finite angle, a short matrix).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry_ops.h"
#include "node_bytes.h"

namespace {

using vixo_fuzz::NodeBytesWriter;

// Values are written into the header's op type bits and index GeometryOps(), so the order here has
// to match that list entry for entry.
enum OpIdx : uint8_t {
    kCrop = 0,
    kCropAndResize,
    kCropAndResizeV2,
    kImgCrop,
    kResize,
    kResizeV2,
    kResizeBicubic,
    kResizeBilinearV2,
    kResizeNearestNeighborV2,
    kPadV3D,
    kReverseV2,
    kRotate,
    kWarpAffineV2,
    kWarpPerspective,
};
constexpr uint32_t kNchw = 0;
constexpr uint32_t kNhwc = 1;
constexpr uint32_t kNd = 2;
constexpr uint8_t kFloat = 0;
constexpr uint8_t kInt32 = 3;
constexpr uint8_t kU8 = 4;
constexpr uint8_t kDouble = 11;
const std::vector<int64_t> kPicture = {1, 48, 64, 3};
const std::vector<int64_t> kSmall = {1, 24, 32, 3};

// name becomes the start of the file name, so two seeds with the same one would overwrite each
// other.
struct Seed {
    std::string name;
    NodeBytesWriter node;
};

// Writes the header and the first input. inputs counts the picture itself, so the caller still
// appends inputs - 1 tensors, then the outputs, then the attributes.
NodeBytesWriter Picture(uint8_t inputs, uint8_t outputs, uint8_t op, uint8_t flags = 0)
{
    NodeBytesWriter w;
    w.Header(inputs, outputs, flags, op).Tensor(kNhwc, kU8, kPicture);
    return w;
}

NodeBytesWriter CropAndResize(uint8_t op, uint8_t flags, int64_t boxes)
{
    std::vector<float> box;
    std::vector<int32_t> index;
    std::vector<int32_t> sizes;
    // Values for three boxes at most: 4 floats each make 48 bytes, the longest host data the byte
    // form carries. For 256 boxes the shapes still say 256 while the data holds three.
    for (int64_t i = 0; i < boxes && i < 3; ++i) {
        box.insert(box.end(), {0.0F, 0.0F, 0.5F, 0.5F});
        index.push_back(0);
        sizes.insert(sizes.end(), {16, 16});
    }
    // The four inputs are the picture, boxes, indices and sizes. flags can repeat the single
    // output, so that 256 boxes meet 256 outputs.
    NodeBytesWriter w = Picture(4, 1, op, flags);
    w.TensorWithHostData(kNd, kFloat, {boxes, 4}, vixo_fuzz::ValueBytes(box))
        .TensorWithHostData(kNd, kInt32, {boxes}, vixo_fuzz::ValueBytes(index))
        .TensorWithHostData(kNd, kInt32, {boxes, 2}, vixo_fuzz::ValueBytes(sizes))
        .Tensor(kNhwc, kU8, {1, 16, 16, 3});
    w.AttrCount(2).FloatAttr(0.0F).StringAttr("bilinear");
    return w;
}

NodeBytesWriter Rotate(float angle)
{
    NodeBytesWriter w = Picture(1, 1, kRotate);
    w.Tensor(kNhwc, kU8, kPicture);
    w.AttrCount(6).FloatAttr(angle).ListIntAttr({}).BoolAttr(1).StringAttr("bilinear").StringAttr("constant").FloatAttr(1.5F);
    return w;
}

std::vector<Seed> Seeds()
{
    std::vector<Seed> seeds;
    {
        NodeBytesWriter w = Picture(2, 1, kCrop);
        w.Tensor(kNhwc, kU8, kSmall).Tensor(kNhwc, kU8, kSmall).AttrCount(2).IntAttr(2).ListIntAttr({4, 8});
        seeds.push_back({"crop", w});
    }
    seeds.push_back({"crop_and_resize", CropAndResize(kCropAndResize, 0, 1)});
    seeds.push_back({"crop_and_resize_v2_three", CropAndResize(kCropAndResizeV2, 0, 3)});
    seeds.push_back({"crop_and_resize_256", CropAndResize(kCropAndResize, vixo_fuzz::kMany256, 256)});
    seeds.push_back({"crop_and_resize_257", CropAndResize(kCropAndResize, vixo_fuzz::kMany257, 257)});
    {
        NodeBytesWriter w = Picture(3, 1, kImgCrop);
        // The box spans 34 - 2 = 32 across and 28 - 4 = 24 down, the output's width and height.
        w.TensorWithHostData(kNd, kInt32, {4}, vixo_fuzz::ValueBytes(std::vector<int32_t>{2, 4, 34, 28}))
            .TensorWithHostData(kNd, kInt32, {1}, vixo_fuzz::ValueBytes(std::vector<int32_t>{0}))
            .Tensor(kNhwc, kU8, {1, 24, 32, 3})
            .AttrCount(1)
            .StringAttr("HWC");
        seeds.push_back({"img_crop", w});
    }
    {
        NodeBytesWriter w = Picture(1, 1, kResize);
        // Absent attributes hold places 0 to 3, so that the mode lands at index 4.
        w.Tensor(kNhwc, kU8, kSmall).AttrCount(5).AbsentAttr().AbsentAttr().AbsentAttr().AbsentAttr().StringAttr("cubic");
        seeds.push_back({"resize", w});
    }
    {
        NodeBytesWriter w = Picture(1, 1, kResizeV2);
        w.Tensor(kNhwc, kU8, kSmall).AttrCount(1).StringAttr("nearest");
        seeds.push_back({"resize_v2", w});
    }
    // Channel-first pictures, so Picture() does not serve here. No attribute count is written: the
    // reader finds the bytes ended and takes it as zero.
    for (uint8_t op : {kResizeBicubic, kResizeNearestNeighborV2}) {
        NodeBytesWriter w;
        w.Header(1, 1, 0, op).Tensor(kNchw, kU8, {1, 3, 48, 64}).Tensor(kNchw, kU8, {1, 3, 96, 128});
        seeds.push_back({"resize_family_" + std::to_string(op), w});
    }
    {
        NodeBytesWriter w = Picture(1, 1, kResizeBilinearV2);
        // Wider than 4096, and too large for a one-byte dimension, so the wide form is used.
        w.Tensor(kNhwc, kU8, {1, 96, 5000, 3});
        seeds.push_back({"resize_split", w});
    }
    {
        NodeBytesWriter w = Picture(1, 1, kPadV3D);
        // The output follows from the pads: 48 + 1 + 2 = 51 rows and 64 + 3 + 4 = 71 columns.
        w.Tensor(kNhwc, kU8, {1, 51, 71, 3}).AttrCount(3).ListListIntAttr({{0, 0}, {1, 2}, {3, 4}, {0, 0}}).IntAttr(7).StringAttr("reflect");
        seeds.push_back({"pad", w});
        NodeBytesWriter holed = Picture(1, 1, kPadV3D);
        // The hole byte 1 clears the offset of the second of the two rows.
        holed.Tensor(kNhwc, kU8, {1, 51, 71, 3}).AttrCount(3).ListListIntAttr({{0, 0}, {1, 2}}, 1).IntAttr(7).StringAttr("edge");
        seeds.push_back({"pad_holed_rows", holed});
    }
    {
        NodeBytesWriter w = Picture(2, 1, kReverseV2);
        w.TensorWithHostData(kNd, kInt32, {1}, vixo_fuzz::ValueBytes(std::vector<int32_t>{-2})).Tensor(kNhwc, kU8, kPicture);
        seeds.push_back({"reverse", w});
    }
    seeds.push_back({"rotate", Rotate(45.0F)});
    seeds.push_back({"rotate_nan", Rotate(std::nanf(""))});
    // Finite, below the float limit of about 3.4e38, so a check for infinity or NaN alone lets it
    // through, yet doubling it overflows.
    seeds.push_back({"rotate_huge", Rotate(3.0e38F)});
    {
        NodeBytesWriter w = Picture(2, 1, kWarpAffineV2);
        // Two rows of three: the identity with shifts of 2 and 3. The last attribute is infinite
        // on purpose and travels as plain float bytes.
        w.TensorWithHostData(kNd, kFloat, {2, 3}, vixo_fuzz::ValueBytes(std::vector<float>{1, 0, 2, 0, 1, 3}))
            .Tensor(kNhwc, kU8, kSmall)
            .AttrCount(3)
            .StringAttr("nearest")
            .StringAttr("constant")
            .FloatAttr(INFINITY);
        seeds.push_back({"warp_affine", w});
        NodeBytesWriter shortMatrix = Picture(2, 1, kWarpAffineV2);
        // Five floats, 20 bytes, where the matrix above has six; the data record gets exactly that
        // size, so the shortage shows.
        shortMatrix.TensorWithHostData(kNd, kFloat, {5}, vixo_fuzz::ValueBytes(std::vector<float>{1, 0, 2, 0, 1}))
            .Tensor(kNhwc, kU8, kSmall)
            .AttrCount(3)
            .StringAttr("bilinear")
            .StringAttr("constant")
            .FloatAttr(0.0F);
        seeds.push_back({"warp_affine_short", shortMatrix});
    }
    for (const char* border : {"BORDER_CONSTANT", "BORDER_REPLICATE"}) {
        NodeBytesWriter w = Picture(2, 1, kWarpPerspective);
        // Nine doubles would take 72 bytes, over the 48 of host data, so none is given and the
        // matrix reads as zeros.
        w.Tensor(kNd, kDouble, {3, 3})
            .Tensor(kNhwc, kU8, kSmall)
            .AttrCount(6)
            .AbsentAttr()
            .AbsentAttr()
            .StringAttr("bilinear")
            .StringAttr(border)
            .FloatAttr(2.5F)
            .StringAttr("HWC");
        seeds.push_back({std::string("warp_perspective_") + border, w});
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED_DIR\n", argv[0]);
        return 2;
    }
    for (const Seed& seed : Seeds()) {
        // Each node at the framework's argument buffer size and at a small one.
        for (uint8_t argsChoice : {uint8_t(0), uint8_t(4)}) {
            // argsChoice is the fuzzer's index into kArgsSizes, 0 for 204800 and 4 for 4000. It
            // also ends the file name, which keeps the two variants apart.
            const std::string path = std::string(argv[1]) + "/" + seed.name + "_" + std::to_string(argsChoice);
            std::FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) {
                std::perror(path.c_str());
                return 1;
            }
            const std::vector<uint8_t>& bytes = seed.node.Bytes();
            const bool written = std::fwrite(&argsChoice, 1, 1, file) == 1 &&
                                 std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            // fclose comes first in the condition so that the file is closed even after a failed
            // write; buffered bytes may fail only at this point.
            if (std::fclose(file) != 0 || !written) {
                std::perror(path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
