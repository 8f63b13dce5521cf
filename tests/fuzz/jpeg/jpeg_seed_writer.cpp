/*
 * Makes the small JPEGs that the seed programs list and writes each one to a file of its own,
 * named after the seed, stopping at the first that fails and leaving earlier files in place.
 */
#include "jpeg_seed_writer.h"

#include <cstdio>

namespace jpegseeds {

int WriteSeeds(int argc, char** argv, const std::vector<Seed>& seeds)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // The null test must come first, because fwrite may not be given a null stream; a short
        // write counts as failure too.
        if (f == nullptr || std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), f) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            if (f != nullptr) {
                std::fclose(f);
            }
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}

jpegmaker::Bytes Jpeg(jpegmaker::Sampling sampling, int width, int height, bool progressive, int restartRows)
{
    jpegmaker::JpegOptions opts;
    opts.sampling = sampling;
    opts.width = width;
    opts.height = height;
    opts.progressive = progressive;
    opts.restartRows = restartRows;
    opts.quality = 75;
    return jpegmaker::MakeJpeg(opts);
}

}  // namespace jpegseeds
