// The CPU decode: TurboJPEG into one scratch buffer, then post-processing into the caller's layout.

#include "jpeg/VixoJpegdSoftDec.h"

#include <cstdint>
#include <cstdlib>

#include "jpeg/JpegdLayout.h"
#include "jpeg/JpegdLog.h"
#include "jpeg/JpegdWarningFilter.h"
#include "jpeg/ScopeGuard.h"

// Decodes one JPEG from memory on the CPU and hands the samples on for layout conversion.
// JpegdSoftDecProcess drives the sequence: new TurboJPEG handle, warning filter, header, layout
// check, scratch buffer, decode, post-processing, and the first failing step ends it with -1. The
// handle lives for one call and is separate from the libjpeg record cinfo_. width_ and height_
// must already be set, because the header check compares against them.
bool VixoJpegdSoftDec::JpegdSoftDecIsDecodeToRgb() const
{
    return outFormat_ == JPEGD_FORMAT_RGB_PACKED || outFormat_ == JPEGD_FORMAT_RGB_PLANAR;
}

int VixoJpegdSoftDec::JpegdSoftDecDecompressHeader(tjhandle& handle, int& width, int& height, int& subsamp,
                                                   int& colorspace) const
{
    // A tables-only stream returns success without writing anything: start from "no picture".
    width = 0;
    height = 0;
    subsamp = -1;
    colorspace = -1;
    const int ret = tjDecompressHeader3(handle, inData_, inDataLen_, &width, &height, &subsamp, &colorspace);
    if (ret != 0) {
        // The handle's own message, not the library-wide last error that tjGetErrorStr() answers.
        JPEGD_LOGE("Decompress header failed, ret = %d, err = %s.", ret, tjGetErrorStr2(handle));
        return -1;
    }
    JPEGD_LOGD("width = %d, height = %d, subSample = %d, colorSpase = %d", width, height, subsamp, colorspace);
    if (width <= 0 || height <= 0) {
        JPEGD_LOGE("Jpeg header gives no picture size (width %d, height %d).", width, height);
        return -1;
    }
    // Post-processing steps through the scratch buffer by width_ and height_, while allocation and
    // decode use the header's numbers. A mismatch would put its reads on the wrong rows or past
    // the end.
    if (static_cast<uint32_t>(width) != width_ || static_cast<uint32_t>(height) != height_) {
        JPEGD_LOGE("width %u and height %u from param should be equal to width %d and height %d from tjDecompressHeader3",
                   width_, height_, width, height);
        return -1;
    }
    return 0;
}

int VixoJpegdSoftDec::JpegdSoftDecCheckLayout(bool toRgb, int subsamp) const
{
    return vixo::jpegd::CheckDecodeLayout(*this, toRgb, subsamp);
}

// On success the caller owns buffer and must free it; on failure it is left as passed. A 5 x 3
// picture needs 45 bytes as RGB, and 36 as 4:2:0: luma padded to 6 x 4, plus two 3 x 2 chroma
// planes.
int VixoJpegdSoftDec::JpegdSoftDecAllocBuffer(bool toRgb, int width, int height, int subsamp, uint8_t*& buffer) const
{
    // Packed RGB rows of width x 3 bytes: exactly what the decode writes (tjBufSize would give the
    // worst-case size of a compressed stream, about twice as much).
    const unsigned long long wide =
        toRgb ? 3ULL * static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height)
              : static_cast<unsigned long long>(tjBufSizeYUV2(width, 1, height, subsamp));
    // tjBufSizeYUV2 reports an error as -1 in unsigned long. Casting through that type keeps the
    // comparison right where it is narrower than 64 bits.
    const unsigned long long failed = static_cast<unsigned long>(-1);
    if (wide == 0 || (!toRgb && wide == failed) || wide > JPEGD_MAX_SCRATCH_SIZE || wide > SIZE_MAX) {
        JPEGD_LOGE("Get out buffer size %llu failed, output buffer size should be between (0, %llu].", wide,
                   JPEGD_MAX_SCRATCH_SIZE);
        return -1;
    }
    JPEGD_LOGD("outputSize = %llu", wide);
    buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(wide)));
    if (buffer == nullptr) {
        JPEGD_LOGE("Allocate outbuffer failed!");
        return -1;
    }
    return 0;
}

int VixoJpegdSoftDec::JpegdSoftDecProcess() const
{
    JPEGD_LOGD("enter jpegd soft decode");
    const bool toRgb = JpegdSoftDecIsDecodeToRgb();
    tjhandle handle = tjInitDecompress();
    if (handle == nullptr) {
        JPEGD_LOGE("Create handle failed!");
        return -1;
    }
    vixo::ScopeGuard handleGuard([handle] { (void)tjDestroy(handle); });
    if (vixo::jpegd::InstallWarningFilter(handle) != 0) {
        return -1;
    }
    int width = 0;
    int height = 0;
    int subsamp = -1;
    int colorspace = -1;
    if (JpegdSoftDecDecompressHeader(handle, width, height, subsamp, colorspace) != 0) {
        JPEGD_LOGE("JpegdSoftDecDecompressHeader failed!");
        return -1;
    }
    if (JpegdSoftDecCheckLayout(toRgb, subsamp) != 0) {
        return -1;
    }
    uint8_t* buffer = nullptr;
    if (JpegdSoftDecAllocBuffer(toRgb, width, height, subsamp, buffer) != 0) {
        return -1;
    }
    // Captures the pointer by value, so it has to come after the allocation has set it.
    vixo::ScopeGuard bufferGuard([buffer] { std::free(buffer); });
    // Pitch 0 and alignment 1 both mean rows without gaps, which the size computed above and the
    // post-processing offsets rely on.
    const int ret = toRgb ? tjDecompress2(handle, inData_, inDataLen_, buffer, width, 0, height, TJPF_RGB, 0)
                          : tjDecompressToYUV2(handle, inData_, inDataLen_, buffer, width, 1, height, 0);
    if (ret != 0) {
        JPEGD_LOGE("Decompress jpeg failed: %s.", tjGetErrorStr2(handle));
        return -1;
    }
    PlannerPostProcess(toRgb, buffer);
    // Dismissed so that the handle is destroyed once, here, where the result can be checked. The
    // output is already written by then, even if this returns -1.
    handleGuard.Dismiss();
    if (tjDestroy(handle) != 0) {
        JPEGD_LOGE("Destory handle failed");
        return -1;
    }
    JPEGD_LOGD("exit jpegd soft decode");
    return 0;
}
