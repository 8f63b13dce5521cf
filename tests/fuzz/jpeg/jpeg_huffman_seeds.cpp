// Seeds of the Huffman-table walk: baseline and progressive scans, one-component and restart streams.

#include "jpeg_seed_writer.h"

using jpegmaker::Sampling;

int main(int argc, char** argv)
{
    std::vector<jpegseeds::Seed> seeds = {
        {"baseline_420", jpegseeds::Jpeg(Sampling::k420, 16, 16)},
        {"baseline_444_restart", jpegseeds::Jpeg(Sampling::k444, 16, 16, false, 1)},
        {"progressive_422", jpegseeds::Jpeg(Sampling::k422, 16, 8, true)},
        {"grey", jpegseeds::Jpeg(Sampling::kGrey, 8, 8)},
        {"cmyk", jpegseeds::Jpeg(Sampling::kCmyk, 8, 8)},
    };
    return jpegseeds::WriteSeeds(argc, argv, seeds);
}
