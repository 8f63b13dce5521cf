#ifndef TESTS_JPEG_JPEGD_TEST_SUPPORT_H
#define TESTS_JPEG_JPEGD_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "JpegMaker.h"
#include "jpeg/VixoJpegdSoftDec.h"
#include "velmarlog/log.h"

namespace jpegdtest {

using jpegmaker::Bytes;

// A zeroed record over the given bytes.
VixoJpegdSoftDec RecordOver(const Bytes& bytes);
// True when a record of that level whose text contains `text` was logged since the last clear.
bool Logged(int level, const std::string& text);
// Every record logged since the last clear must carry the decoder's module, tag and prefix, with
// the source named as the rest of the library names it.
void ExpectDecoderPrefixes();

// The plain TurboJPEG decode of the same bytes.
Bytes TurboRgb(const Bytes& jpeg, int& width, int& height);
// Planar YUV with row alignment 1: Y, then U, then V; plane sizes from tjPlaneWidth/Height.
Bytes TurboYuv(const Bytes& jpeg, int& width, int& height, int& subsamp);

}  // namespace jpegdtest

#endif
