/*
 * Decides whether a picture's pixel format and size lie within fixed limits. The picture checks
 * join a format lookup in a constant set to one of two resolution checks, and the && between them
 * stops at the first failure, so a refused picture yields a single report. A refusal is reported
 * where it is found and comes back as plain false. The object has no fields, and its methods read
 * constants set up when the library loads.
 */
#include "framework/VixoKernelParamsChecker.h"

#include <initializer_list>
#include <set>
#include <string>

#include "framework/VixoLog.h"

namespace Vixo {
namespace {

std::set<zu_pixel_format> FormatSet(std::initializer_list<uint32_t> values)
{
    std::set<zu_pixel_format> formats;
    for (uint32_t value : values) {
        formats.insert(static_cast<zu_pixel_format>(value));
    }
    return formats;
}

// These sets are built during static initialization, so a static initializer in another source
// file must not run the format checks: it could find the sets still empty.
const std::set<zu_pixel_format> g_supportedSrcFmt = FormatSet({12, 69, 1006, 1012});
const std::set<zu_pixel_format> g_supportedDstFmt = FormatSet({12, 69, 1006, 1012});
// Shares no value with the two sets above: format 12 passes the source and destination checks but
// fails the YUV check, and format 1 does the opposite.
const std::set<zu_pixel_format> g_supportedYuvFmt = FormatSet(
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 55, 56, 57, 58, 61, 62, 63, 64, 65, 66, 1000, 1001});

constexpr uint32_t kMinWidth = 6;
constexpr uint32_t kMaxWidth = 4096;
constexpr uint32_t kMinHeight = 4;
constexpr uint32_t kMaxHeight = 8192;
constexpr uint32_t kMax32kWidth = 32768;
constexpr uint32_t kMax32kHeight = 32768;

// Below the minimum wraps to a large difference, so one comparison refuses both sides.
bool InRange(uint32_t value, uint32_t min, uint32_t max)
{
    // Needs min <= max. For widths 6 to 4096 the bound is 4090: width 5 gives 5 - 6 = 4294967295
    // and is refused, width 4096 gives 4090 and passes.
    return value - min <= max - min;
}

}  // namespace

VixoKernelParamsChecker& VixoKernelParamsChecker::GetChecker()
{
    // Built once, on the first call, even when several threads arrive together.
    static VixoKernelParamsChecker checker;
    return checker;
}

bool VixoKernelParamsChecker::CheckResolutionLimit(uint32_t width, uint32_t height) const
{
    // Both ends of the range are valid, and a bad width returns before the height is looked at.
    if (!InRange(width, kMinWidth, kMaxWidth)) {
        VIXO_REPORT_INVALID_VALUE("Pic width", std::to_string(width), "pic width should be in [%u, %u], width is %u.",
                                  kMinWidth, kMaxWidth, width);
        return false;
    }
    if (!InRange(height, kMinHeight, kMaxHeight)) {
        VIXO_REPORT_INVALID_VALUE("pic height", std::to_string(height),
                                  "pic height should be in [%u, %u], height is %u.", kMinHeight, kMaxHeight, height);
        return false;
    }
    return true;
}

bool VixoKernelParamsChecker::Check32kResolutionLimit(uint32_t width, uint32_t height) const
{
    // Only the upper limits differ from the normal check: a 5000 by 9000 picture passes here,
    // while 5 by 100 fails in both.
    if (!InRange(width, kMinWidth, kMax32kWidth)) {
        VIXO_REPORT_INVALID_VALUE("pic width", std::to_string(width), "width is %u, should be in [%u, %u].", width,
                                  kMinWidth, kMax32kWidth);
        return false;
    }
    if (!InRange(height, kMinHeight, kMax32kHeight)) {
        VIXO_REPORT_INVALID_VALUE("pic height", std::to_string(height), "height is %u, should be in [%u, %u].", height,
                                  kMinHeight, kMax32kHeight);
        return false;
    }
    return true;
}

bool VixoKernelParamsChecker::CheckSupportedSrcFormat(zu_pixel_format format) const
{
    if (g_supportedSrcFmt.count(format) == 0) {
        const uint32_t value = format;
        VIXO_REPORT_INVALID_VALUE("Input pic format", std::to_string(value), "Vixo not supported input pic format:%u.",
                                  value);
        return false;
    }
    return true;
}

bool VixoKernelParamsChecker::CheckSupportedDstFormat(zu_pixel_format format) const
{
    if (g_supportedDstFmt.count(format) == 0) {
        const uint32_t value = format;
        VIXO_REPORT_INVALID_VALUE("Output pic format", std::to_string(value),
                                  "Vixo not supported output pic format: %u.", value);
        return false;
    }
    return true;
}

bool VixoKernelParamsChecker::CheckSupportedYUVFormat(zu_pixel_format format) const
{
    if (g_supportedYuvFmt.count(format) == 0) {
        // A value such as 0xFFFFFFFF shows as -1 in the value text but as 4294967295 in the
        // reason.
        const uint32_t value = format;
        // The value text is signed here, unlike the other format checks.
        VIXO_REPORT_INVALID_VALUE("YUV format", std::to_string(static_cast<int32_t>(value)),
                                  "Vixo does not supported src format: %u.", value);
        return false;
    }
    return true;
}

bool VixoKernelParamsChecker::CheckSrcPicParams(const zu_imc_pic_info& pic) const
{
    return CheckSupportedSrcFormat(pic.picture_format) && CheckResolutionLimit(pic.picture_width, pic.picture_height);
}

bool VixoKernelParamsChecker::Check32kSrcPicParams(const zu_imc_pic_info& pic) const
{
    return CheckSupportedSrcFormat(pic.picture_format) &&
           Check32kResolutionLimit(pic.picture_width, pic.picture_height);
}

bool VixoKernelParamsChecker::CheckDstPicParams(const zu_imc_pic_info& pic) const
{
    return CheckSupportedDstFormat(pic.picture_format) && CheckResolutionLimit(pic.picture_width, pic.picture_height);
}

bool VixoKernelParamsChecker::Check32kDstPicParams(const zu_imc_pic_info& pic) const
{
    return CheckSupportedDstFormat(pic.picture_format) &&
           Check32kResolutionLimit(pic.picture_width, pic.picture_height);
}

}  // namespace Vixo
