#ifndef IMAGE_KERNELS_JPEG_VIXO_JPEGD_SOFT_DEC_H
#define IMAGE_KERNELS_JPEG_VIXO_JPEGD_SOFT_DEC_H

// Software JPEG decoder on libjpeg-turbo: header parse (size, Exif orientation, subsampling code,
// Huffman tables of the first scan), CPU decode into RGB and semi-planar YUV layouts, and rotation
// and mirroring by the Exif orientation.
//
// The record is plain data: the caller zeroes it, fills what an operation needs and calls the
// operations in order. Every operation returns 0 or -1 (or has no result) and never throws.

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
#include <turbojpeg.h>

#define VIXO_JPEGD_EXPORT __attribute__((visibility("default")))

// Subsampling codes of srcSubsampling_.
constexpr uint32_t JPEGD_SUBSAMPLING_444 = 0;
constexpr uint32_t JPEGD_SUBSAMPLING_422 = 1;
constexpr uint32_t JPEGD_SUBSAMPLING_420 = 2;
constexpr uint32_t JPEGD_SUBSAMPLING_440 = 3;
constexpr uint32_t JPEGD_SUBSAMPLING_GREY = 4;
constexpr uint32_t JPEGD_SUBSAMPLING_UNSUPPORTED = 5;

// Output formats of outFormat_ and rotFormat_ (media library pixel-format numbers).
constexpr uint32_t JPEGD_FORMAT_Y = 0;
constexpr uint32_t JPEGD_FORMAT_YUV420_UV = 1;
constexpr uint32_t JPEGD_FORMAT_YUV420_VU = 2;
constexpr uint32_t JPEGD_FORMAT_YUV422_UV = 3;
constexpr uint32_t JPEGD_FORMAT_YUV422_VU = 4;
constexpr uint32_t JPEGD_FORMAT_YUV440_UV = 5;
constexpr uint32_t JPEGD_FORMAT_YUV440_VU = 6;
constexpr uint32_t JPEGD_FORMAT_YUV444_UV = 7;
constexpr uint32_t JPEGD_FORMAT_YUV444_VU = 8;
constexpr uint32_t JPEGD_FORMAT_RGB_PACKED = 12;
constexpr uint32_t JPEGD_FORMAT_RGB_PLANAR = 69;
constexpr uint32_t JPEGD_FORMAT_UNSET = 10000;

// Largest decode scratch buffer: 65500 x 65500 pixels of 3 bytes.
constexpr unsigned long long JPEGD_MAX_SCRATCH_SIZE = 12870750000ULL;

struct VIXO_JPEGD_EXPORT VixoJpegdSoftDec {
    const uint8_t* inData_;     // JPEG stream, or the source picture of a rotation
    uint32_t inDataLen_;
    uint32_t width_;            // expected JPEG width (set by the header parse), or rotation source width
    uint32_t height_;
    uint32_t planeWidth_;       // Y plane of the planar decode buffer (tjPlaneWidth of component 0)
    uint32_t planeHeight_;
    uint32_t srcWidthStride_;   // rotation source: bytes per Y row
    uint32_t srcHeightStride_;  // rotation source: rows of the Y plane; chroma follows
    uint32_t srcSubsampling_;   // JPEGD_SUBSAMPLING_*
    uint8_t* outData_;
    uint32_t outWidthStride_;   // pixels for packed RGB, bytes otherwise
    uint32_t outHeightStride_;  // rows of the Y plane; chroma follows
    uint32_t outFormat_;
    uint8_t* rotData_;
    uint32_t rotDataSize_;
    uint32_t rotWidth_;
    uint32_t rotHeight_;
    uint32_t rotWidthStride_;
    uint32_t rotHeightStride_;
    uint32_t rotFormat_;
    uint32_t orientation_;      // Exif orientation 1..8
    uint32_t precisionUp_;      // 1: make odd sizes even in post-processing
    uint32_t huffmanTableCnt_;
    jpeg_decompress_struct cinfo_;
    jpeg_error_mgr jerr_;

    // Decompressor life. Create fails (-1) when the library refuses to create it; destroy is safe
    // after a failed create and on a zeroed record.
    int CreateJpegDecompress();
    void DestroyJpegDecompress();

    // Header parse: fills width_ and height_; keeps the APP1 markers for the orientation. After a
    // failed parse every later parse of the same decompressor answers -1: the library freed what
    // the orientation and format parses would read.
    int JpegdSoftParseHeader();
    // 0, or -1 with an error record when no header has been parsed (never, or the parse failed).
    int JpegdSoftParseOrientation();
    uint32_t JpegdSoftGetOrientation() const;
    jpeg_saved_marker_ptr JpegdFindExifMarker(const jpeg_decompress_struct* cinfo) const;
    uint16_t GetU16(const uint8_t* data, uint16_t byteOrder) const;
    uint32_t GetU32(const uint8_t* data, uint16_t byteOrder) const;
    int JpegdSoftParseFormat();

    // Huffman tables of the first scan, by a walk over inData_ without libjpeg.
    void JpegdSoftParseHuffmanCnt();
    bool JpegdSoftManualParseMarkers(uint8_t marker, uint32_t& pos);
    int JpegdSoftManualParseSOS(uint32_t pos);

    // Decode into outData_.
    int JpegdSoftDecProcess() const;
    bool JpegdSoftDecIsDecodeToRgb() const;
    int JpegdSoftDecDecompressHeader(tjhandle& handle, int& width, int& height, int& subsamp,
                                     int& colorspace) const;
    // Checks the record's output layout against the stream (size already matched): subsampling
    // code, plane sizes, strides, and that the layout is one the post-processing lays out.
    int JpegdSoftDecCheckLayout(bool toRgb, int subsamp) const;
    int JpegdSoftDecAllocBuffer(bool toRgb, int width, int height, int subsamp, uint8_t*& buffer) const;

    // Post-processing of a decode buffer; the record must have passed JpegdSoftDecCheckLayout.
    void PlannerPostProcess(bool toRgb, const uint8_t* buffer) const;
    void RgbPlannerPostProcess(const uint8_t* buffer) const;
    void YuvPlannerPostProcess(const uint8_t* buffer) const;
    void SoftwarePostProcessYdata(const uint8_t* buffer) const;
    void YdataCalcPrecisionUp(uint8_t& padCol, uint8_t& padRow) const;
    void Yuv420YdataCalcPrecisionUp(uint8_t& padCol, uint8_t& padRow) const;
    void Yuv422YdataCalcPrecisionUp(uint8_t& padCol, uint8_t& padRow) const;
    void Yuv440YdataCalcPrecisionUp(uint8_t& padCol, uint8_t& padRow) const;
    void SoftwarePostProcessYuv420Uv(const uint8_t* buffer, uint8_t* uvOut, bool vu) const;
    void SoftwarePostProcessYuv422Uv(const uint8_t* buffer, uint8_t* uvOut, bool to420, bool vu) const;
    void SoftwarePostProcessYuv440Uv(const uint8_t* buffer, uint8_t* uvOut, bool to420, bool vu) const;
    void SoftwarePostProcessYuv444Uv(const uint8_t* buffer, uint8_t* uvOut, bool to420, bool vu) const;
    void SoftwarePostProcessYuv440UvToYuv420(uint8_t* uvOut, const uint8_t* first, const uint8_t* second) const;
    void SoftwarePostProcessYuv444UvToYuv420(uint8_t* uvOut, const uint8_t* first, const uint8_t* second) const;
    void SoftwarePostProcessYuv400Uv(uint8_t* uvOut, bool to420) const;

    // Rotation and mirroring of a decoded picture from inData_ into rotData_ by orientation_.
    int JpegdSoftRotateProcess() const;
    // Checks both pictures' geometry and buffer sizes for the orientation.
    int JpegdSoftRotateCheckLayout() const;
    void RotateDegree90ByYuvFormat() const;
    void RotateDegree180ByYuvFormat() const;
    void RotateDegree270ByYuvFormat() const;
    void RotateYuv400spDegree90() const;
    void RotateYuv400spDegree180() const;
    void RotateYuv400spDegree270() const;
    void RotateYuv420spDegree90() const;
    void RotateYuv420spDegree180() const;
    void RotateYuv420spDegree270() const;
    void RotateYuv422spDegree90() const;
    void RotateYuv422spDegree180() const;
    void RotateYuv422spDegree270() const;
    void RotateYuv440spDegree90() const;
    void RotateYuv440spDegree180() const;
    void RotateYuv440spDegree270() const;
    void RotateYuv444spDegree90() const;
    void RotateYuv444spDegree180() const;
    void RotateYuv444spDegree270() const;
    void RotateYDegree90() const;
    void RotateYDegree180() const;
    void RotateYDegree270() const;
    // Mirror rotData_ in place. Orientations 2 and 4 mirror in the source geometry (width_,
    // height_, srcWidthStride_, srcHeightStride_), where the copy and the half turn wrote; every
    // other orientation in the rotation output's (rotWidth_, rotHeight_, rotWidthStride_,
    // rotHeightStride_). MirrorUV's rows start at that geometry's chroma plane; uvWidth and
    // uvWidthStride are in bytes.
    void MirrorYuv() const;
    void MirrorY() const;
    void MirrorUV(uint32_t uvHeight, uint32_t uvWidth, uint32_t uvWidthStride) const;
};

// libjpeg error exit of the record's decompressor: logs the library's message and throws; the
// operations that call into libjpeg catch it.
VIXO_JPEGD_EXPORT void JpegdSoftDecErrorExit(j_common_ptr cinfo);

// Message hook placed in the TurboJPEG handle of a decode: premature end of data, a bad Huffman
// code and a premature end of file do not fail the decode; every other warning does.
VIXO_JPEGD_EXPORT void my_emit_message_mdf(j_common_ptr cinfo, int msgLevel);

#endif
