// The plug-in's op types as its registry holds them once loaded: every name makes a new kernel on
// each request, and names are matched whole and case-sensitively.

#include <gtest/gtest.h>

#include <string>

#include "framework/VixoKernelRegister.h"
#include "jpeg/JpegdKernel.h"

namespace vixo_test {
namespace {

// All 27 op types the plug-in serves.
const char* const kOpTypes[] = {
    "AdjustBrightness", "AdjustBrightnessV2", "AdjustContrastWithMean", "AdjustHue", "AdjustSaturation",
    "AdjustSaturationV2", "YUVToRGB", "RgbToGrayscale", "GaussianBlur", "NormalizeV2", "ImgToTensor",
    "Crop", "CropAndResize", "CropAndResizeV2", "ImgCrop", "Resize", "ResizeV2", "ResizeBicubic", "ResizeBilinearV2",
    "ResizeNearestNeighborV2", "PadV3D", "ReverseV2", "Rotate", "WarpAffineV2", "WarpPerspective", "DecodeJpeg",
    "DecodeAndCropJpeg",
};
// Ties the list to the count, so that adding or dropping a name here needs a deliberate change of
// the number.
static_assert(sizeof(kOpTypes) / sizeof(kOpTypes[0]) == 27, "the plug-in serves 27 op types");

class PluginOpTypes : public ::testing::TestWithParam<const char*> {};

TEST_P(PluginOpTypes, IsRegisteredAndMakesANewKernelEachTime)
{
    auto& registry = Vixo::VixoKernelRegister::Instance();
    // Both kernels are held at the same time. If the first were released before the second
    // request, a new object could land at the same address and the comparison below would mean
    // nothing.
    auto first = registry.GetVixoKernel(GetParam());
    auto second = registry.GetVixoKernel(GetParam());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
}

// The op type itself becomes the test's name suffix. That works because the names are unique and
// made of letters and digits only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(AtLoad, PluginOpTypes, ::testing::ValuesIn(kOpTypes),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(PluginOpTypeNames, JpegOpTypesShareOneKernelClassAndMatchWhole)
{
    auto& registry = Vixo::VixoKernelRegister::Instance();
    for (const char* op : {"DecodeJpeg", "DecodeAndCropJpeg"}) {
        // The kernel returned by the registry lives until the end of this full expression, so the
        // raw pointer is valid for the cast and the null comparison.
        EXPECT_NE(dynamic_cast<Vixo::JpegdKernel*>(registry.GetVixoKernel(op).get()), nullptr) << op;
    }
    // In turn: wrong case, a trailing space, a mere prefix of a registered name, and the empty
    // name. Each must give null instead of a near match.
    for (const char* op : {"decodejpeg", "DecodeJpeg ", "DecodeAndCrop", ""}) {
        EXPECT_EQ(registry.GetVixoKernel(op), nullptr) << op;
    }
}

}  // namespace
}  // namespace vixo_test
