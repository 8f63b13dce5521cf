// Seeds of the decode fuzzer: small JPEGs of every subsampling with odd sizes, progressive and
// restart intervals, and even sizes that every rotation layout takes. The fuzzer picks the output
// layout from the last byte and the rotation from the one before; the even ones come once per
// orientation, with the two pick bytes after the end of the image (the decode ignores them).

#include <string>

#include "jpeg_seed_writer.h"

using jpegmaker::Sampling;

int main(int argc, char** argv)
{
    std::vector<jpegseeds::Seed> seeds = {
        {"444_odd", jpegseeds::Jpeg(Sampling::k444, 7, 5)},
        {"422_odd", jpegseeds::Jpeg(Sampling::k422, 9, 5)},
        {"420_odd", jpegseeds::Jpeg(Sampling::k420, 17, 9)},
        {"440_odd", jpegseeds::Jpeg(Sampling::k440, 5, 9)},
        {"411", jpegseeds::Jpeg(Sampling::k411, 16, 8)},
        {"grey_odd", jpegseeds::Jpeg(Sampling::kGrey, 5, 3)},
        {"420_progressive", jpegseeds::Jpeg(Sampling::k420, 16, 16, true)},
        {"422_restart", jpegseeds::Jpeg(Sampling::k422, 32, 16, false, 1)},
    };
    const struct {
        const char* name;
        Sampling sampling;
        uint8_t format;  // the semi-planar layout of the same subsampling
    } evens[] = {{"444", Sampling::k444, 7}, {"422", Sampling::k422, 3}, {"420", Sampling::k420, 1},
                 {"440", Sampling::k440, 5}, {"grey", Sampling::kGrey, 0}};
    for (const auto& even : evens) {
        const jpegmaker::Bytes jpeg = jpegseeds::Jpeg(even.sampling, 8, 6);
        // Orientations 2 to 8; the high bits of the rotation pick widen the output strides.
        for (uint8_t orientation = 2; orientation <= 8; ++orientation) {
            jpegmaker::Bytes bytes = jpeg;
            bytes.push_back(static_cast<uint8_t>(orientation | (orientation % 3) << 4));
            bytes.push_back(even.format);
            seeds.push_back({std::string(even.name) + "_turn" + std::to_string(orientation), bytes});
        }
    }
    return jpegseeds::WriteSeeds(argc, argv, seeds);
}
