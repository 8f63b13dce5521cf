/*
 * Builds decoder records for the JPEG tests, searches captured log records and produces TurboJPEG
 * decodes to compare against. The log helpers read whatever velmarlog has collected, so a test
 * clears that store before the step it wants to judge. Both decodes return an empty buffer when
 * the header cannot be read or decoding fails fatally.
 */
#include "jpegd_test_support.h"

#include <cstring>
#include <cstdio>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "velmarlog/log_control.h"

namespace jpegdtest {

// The record points at the caller's bytes without copying them, so they must outlive it.
VixoJpegdSoftDec RecordOver(const Bytes& bytes)
{
    VixoJpegdSoftDec dec;
    std::memset(static_cast<void*>(&dec), 0, sizeof(dec));
    dec.inData_ = bytes.data();
    dec.inDataLen_ = static_cast<uint32_t>(bytes.size());
    return dec;
}

bool Logged(int level, const std::string& text)
{
    for (const velmarlog::Record& r : velmarlog::Records()) {
        if (r.level == level && r.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void ExpectDecoderPrefixes()
{
    for (const velmarlog::Record& r : velmarlog::Records()) {
        char file[128] = {0};
        char function[128] = {0};
        int line = 0;
        int sameLine = 0;
        int end = 0;
        const int fields = std::sscanf(r.text.c_str(), "[%127[^]:]:%d][JPEGD] [%127[^]:]:%d] [T2] %n", file, &line,
                                       function, &sameLine, &end);
        EXPECT_EQ(r.module, 6) << r.text;
        EXPECT_EQ(fields, 4) << r.text;
        // sscanf does not count %n, and it sets end only after the text before it has matched.
        // Four fields alone would not prove that "[T2]" is there.
        EXPECT_GT(end, 0) << r.text;
        EXPECT_EQ(line, sameLine) << r.text;
        // The library's one source-name rule: the base name without directories or extension.
        EXPECT_EQ(std::strchr(file, '/'), nullptr) << r.text;
        EXPECT_EQ(std::strchr(file, '.'), nullptr) << r.text;
        EXPECT_NE(file[0], '\0') << r.text;
    }
}

Bytes TurboRgb(const Bytes& jpeg, int& width, int& height)
{
    tjhandle h = tjInitDecompress();
    int subsamp = 0;
    int cs = 0;
    Bytes out;
    if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &width, &height, &subsamp, &cs) == 0) {
        out.resize(static_cast<size_t>(width) * height * 3);
        // A pitch of 0 means tightly packed rows. Warnings, as for damaged data, keep the pixels
        // decoded so far.
        if (tjDecompress2(h, jpeg.data(), jpeg.size(), out.data(), width, 0, height, TJPF_RGB, 0) != 0 &&
            tjGetErrorCode(h) == TJERR_FATAL) {
            out.clear();
        }
    }
    tjDestroy(h);
    return out;
}

Bytes TurboYuv(const Bytes& jpeg, int& width, int& height, int& subsamp)
{
    tjhandle h = tjInitDecompress();
    int cs = 0;
    Bytes out;
    if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &width, &height, &subsamp, &cs) == 0) {
        // Padding 1 leaves the plane rows unpadded, and the decode below must use the same value.
        out.resize(tjBufSizeYUV2(width, 1, height, subsamp));
        if (tjDecompressToYUV2(h, jpeg.data(), jpeg.size(), out.data(), width, 1, height, 0) != 0 &&
            tjGetErrorCode(h) == TJERR_FATAL) {
            out.clear();
        }
    }
    tjDestroy(h);
    return out;
}

}  // namespace jpegdtest
