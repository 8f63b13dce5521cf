// Seeds of the header fuzzer: every subsampling, and Exif blocks of each orientation and byte
// order, plus malformed ones.

#include "jpeg_seed_writer.h"

using jpegmaker::Sampling;

int main(int argc, char** argv)
{
    std::vector<jpegseeds::Seed> seeds;
    // The loop runs past both ends of the defined orientations 1 to 8, so 0 and 9 are the
    // malformed values; with two byte orders each that makes 20 seeds.
    for (uint16_t value = 0; value <= 9; ++value) {
        for (bool bigEndian : {false, true}) {
            jpegmaker::JpegOptions opts;
            opts.width = 8;
            opts.height = 8;
            opts.quality = 50;
            // 0xE1 is APP1, the marker segment that carries Exif data in a JPEG.
            opts.markers.push_back({0xE1, jpegmaker::ExifOrientation(value, bigEndian, value == 9 ? 4 : 3)});
            seeds.push_back({"exif_" + std::to_string(value) + (bigEndian ? "_be" : "_le"), jpegmaker::MakeJpeg(opts)});
        }
    }
    const struct {
        const char* name;
        Sampling sampling;
    } kinds[] = {{"444", Sampling::k444}, {"422", Sampling::k422}, {"420", Sampling::k420}, {"440", Sampling::k440},
                 {"411", Sampling::k411}, {"grey", Sampling::kGrey}, {"cmyk", Sampling::kCmyk}};
    for (const auto& kind : kinds) {
        // Neither 9 nor 7 is a multiple of the 8-sample block, so the picture ends in partly
        // filled blocks.
        seeds.push_back({std::string("plain_") + kind.name, jpegseeds::Jpeg(kind.sampling, 9, 7)});
    }
    seeds.push_back({"tables_only", jpegmaker::MakeTablesOnly()});
    return jpegseeds::WriteSeeds(argc, argv, seeds);
}
