#ifndef TESTS_FUZZ_JPEG_JPEG_SEED_WRITER_H
#define TESTS_FUZZ_JPEG_JPEG_SEED_WRITER_H

#include <string>
#include <vector>

#include "JpegMaker.h"

namespace jpegseeds {

struct Seed {
    std::string name;
    jpegmaker::Bytes bytes;
};

// Writes each seed as a file in the folder argv[1]; the exit code of a seed program.
int WriteSeeds(int argc, char** argv, const std::vector<Seed>& seeds);

// A small JPEG of the given kind.
jpegmaker::Bytes Jpeg(jpegmaker::Sampling sampling, int width, int height, bool progressive = false,
                      int restartRows = 0);

}  // namespace jpegseeds

#endif
