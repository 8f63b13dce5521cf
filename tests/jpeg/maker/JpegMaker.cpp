/*
 * Produces JPEG streams in memory by driving libjpeg, and builds Exif blocks byte by byte without
 * it. MakeJpeg and MakeTablesOnly each use one Compressor for one stream and copy the bytes out
 * through Result once libjpeg has closed it. Pattern supplies MakeJpeg's pixels from a seed, so
 * equal options give equal input pixels. An Exif block gets into a picture as the data of a marker
 * in JpegOptions.
 */
#include "JpegMaker.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace jpegmaker {
namespace {

// libjpeg's error_exit must not return to its caller, and the stock handler ends the process;
// throwing hands the message to the test instead.
[[noreturn]] void ThrowOnError(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX] = {0};
    (*cinfo->err->format_message)(cinfo, message);
    throw std::runtime_error(message);
}

// cinfo keeps the addresses of jerr, out and outSize, so the object must stay where it was
// constructed; both users hold it as a local.
struct Compressor {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;

    Compressor()
    {
        // err is set before jpeg_create_compress, which can already report an error through it.
        cinfo.err = jpeg_std_error(&jerr);
        jerr.error_exit = ThrowOnError;
        jpeg_create_compress(&cinfo);
        // Given a null buffer, libjpeg allocates one with malloc; out and outSize describe the
        // whole stream only once it is finished.
        jpeg_mem_dest(&cinfo, &out, &outSize);
    }
    ~Compressor()
    {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
    }
    Bytes Result() const { return Bytes(out, out + outSize); }
};

// Only component 0 gets factors above 1, so 2x2 stores one sample of each chroma component for
// four luma samples. Must run after jpeg_set_defaults, which writes these factors too.
void SetSampling(jpeg_compress_struct& cinfo, Sampling sampling)
{
    int h = 1;
    int v = 1;
    switch (sampling) {
        case Sampling::k422:
            h = 2;
            break;
        case Sampling::k420:
            h = 2;
            v = 2;
            break;
        case Sampling::k440:
            v = 2;
            break;
        case Sampling::k411:
            h = 4;
            break;
        default:
            break;
    }
    cinfo.comp_info[0].h_samp_factor = h;
    cinfo.comp_info[0].v_samp_factor = v;
    for (int i = 1; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
}

void Put16(Bytes& out, uint16_t value, bool bigEndian)
{
    if (bigEndian) {
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(static_cast<uint8_t>(value));
    } else {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
}

// The halves change order along with their bytes: 0x11223344 becomes 44 33 22 11 when
// little-endian.
void Put32(Bytes& out, uint32_t value, bool bigEndian)
{
    if (bigEndian) {
        Put16(out, static_cast<uint16_t>(value >> 16), true);
        Put16(out, static_cast<uint16_t>(value), true);
    } else {
        Put16(out, static_cast<uint16_t>(value), false);
        Put16(out, static_cast<uint16_t>(value >> 16), false);
    }
}

}  // namespace

Bytes Pattern(int width, int height, int components, uint32_t seed)
{
    Bytes pixels(static_cast<size_t>(width) * height * components);
    uint32_t noise = seed * 2654435761U + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                // Steps once per sample, so another width or component count also changes the
                // noise of later pixels.
                noise = noise * 1103515245U + 12345U;
                // Gradients that differ per channel, plus a little noise so chroma varies per pixel.
                const int value = (x * (37 + 11 * c) + y * (23 + 7 * c) + static_cast<int>(seed) * 29) % 224 +
                                  static_cast<int>((noise >> 16) % 32);
                // With seed 1, x = 6, y = 0 and c = 0 the gradient is (222 + 29) % 224 = 27. Noise
                // adds 0 to 31, so the sum peaks at 223 + 31 = 254 and fits a byte.
                pixels[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<uint8_t>(value);
            }
        }
    }
    return pixels;
}

Bytes MakeJpeg(const JpegOptions& opts)
{
    Compressor c;
    jpeg_compress_struct& cinfo = c.cinfo;
    cinfo.image_width = static_cast<JDIMENSION>(opts.width);
    cinfo.image_height = static_cast<JDIMENSION>(opts.height);
    switch (opts.sampling) {
        case Sampling::kGrey:
            cinfo.input_components = 1;
            cinfo.in_color_space = JCS_GRAYSCALE;
            break;
        case Sampling::kCmyk:
            cinfo.input_components = 4;
            cinfo.in_color_space = JCS_CMYK;
            break;
        default:
            cinfo.input_components = 3;
            cinfo.in_color_space = JCS_RGB;
            break;
    }
    // Needs the input colour space set above and overwrites sampling, JFIF version and restart
    // settings, so the options are applied after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, opts.quality, TRUE);
    SetSampling(cinfo, opts.sampling);
    cinfo.JFIF_major_version = static_cast<UINT8>(opts.jfifMajor);
    cinfo.restart_in_rows = opts.restartRows;
    if (opts.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg takes markers only between jpeg_start_compress and the first scanline.
    for (const Marker& marker : opts.markers) {
        jpeg_write_marker(&cinfo, marker.code, marker.data.data(), static_cast<unsigned int>(marker.data.size()));
    }
    Bytes pixels = Pattern(opts.width, opts.height, cinfo.input_components, opts.seed);
    const size_t rowBytes = static_cast<size_t>(opts.width) * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        // next_scanline is advanced by jpeg_write_scanlines; at 16 RGB pixels a row, row 5 starts
        // at byte 5 * 48 = 240.
        JSAMPROW row = pixels.data() + cinfo.next_scanline * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return c.Result();
}

Bytes MakeTablesOnly()
{
    Compressor c;
    c.cinfo.image_width = 8;
    c.cinfo.image_height = 8;
    c.cinfo.input_components = 3;
    c.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.cinfo);
    // Writes a complete short stream without jpeg_start_compress; the 8x8 size does not appear in
    // it.
    jpeg_write_tables(&c.cinfo);
    return c.Result();
}

Bytes ExifBlock(bool bigEndian, const std::vector<ExifEntry>& entries, uint32_t ifdOffset)
{
    Bytes out = {'E', 'x', 'i', 'f', 0, 0};
    if (bigEndian) {
        out.insert(out.end(), {0x4D, 0x4D, 0x00, 0x2A});
    } else {
        out.insert(out.end(), {0x49, 0x49, 0x2A, 0x00});
    }
    Put32(out, ifdOffset, bigEndian);
    // IFD0 where the offset puts it, counted from the TIFF header.
    const size_t ifdAt = 6 + static_cast<size_t>(ifdOffset);
    // Offset 8 gives 6 + 8 = 14, the size already reached, so nothing is padded; offset 16 adds 8
    // zero bytes. A smaller offset is stored as given, but the IFD still follows the header.
    if (out.size() < ifdAt) {
        out.resize(ifdAt, 0);
    }
    Put16(out, static_cast<uint16_t>(entries.size()), bigEndian);
    for (const ExifEntry& e : entries) {
        Put16(out, e.tag, bigEndian);
        Put16(out, e.type, bigEndian);
        Put32(out, e.count, bigEndian);
        // Type 3 is a SHORT. Big-endian 6 must read 00 06 00 00; Put32 would give 00 00 00 06.
        if (e.type == 3) {
            Put16(out, static_cast<uint16_t>(e.value), bigEndian);
            Put16(out, 0, bigEndian);
        } else {
            Put32(out, e.value, bigEndian);
        }
    }
    Put32(out, 0, bigEndian);  // no next IFD
    return out;
}

Bytes ExifOrientation(uint16_t value, bool bigEndian, uint16_t type, uint32_t count)
{
    return ExifBlock(bigEndian, {{0x0112, type, count, value}});
}

}  // namespace jpegmaker
