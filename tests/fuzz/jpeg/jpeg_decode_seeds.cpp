// Seeds of the decode fuzzer: small JPEGs of every subsampling with odd sizes, progressive and
// restart intervals. The fuzzer picks the output layout from the last byte.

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
    return jpegseeds::WriteSeeds(argc, argv, seeds);
}
