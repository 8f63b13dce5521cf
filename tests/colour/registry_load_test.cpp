// The plug-in registers every colour op type when it is loaded, each with its exported flag. The
// flags are read through dlsym only: a direct reference from this program would give it a copy of
// the flag that the plug-in's initialiser fills instead of the plug-in's own.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/VixoKernelRegister.h"
#include "runtime_driver.h"

namespace {

struct ColourOpType {
    const char* op;
    const char* flag;  // after Vixo::
};

const ColourOpType kColourOpTypes[] = {
    {"AdjustBrightness", "g_ADJUST_BRIGHTNESS_Kernel_Reg"},
    {"AdjustBrightnessV2", "g_ADJUST_BRIGHTNESS_V2_Kernel_Reg"},
    {"AdjustContrastWithMean", "g_ADJUST_CONSTRAST_WITH_MEAN_Kernel_Reg"},
    {"NormalizeV2", "g_NORMALIZE_V2_Kernel_Reg"},
    {"ImgToTensor", "g_IMG_TO_TENSOR_Kernel_Reg"},
    {"AdjustHue", "g_ADJUST_HUE_Kernel_Reg"},
    {"AdjustSaturation", "g_ADJUST_SATURATION_Kernel_Reg"},
    {"AdjustSaturationV2", "g_ADJUST_SATURATION_V2_Kernel_Reg"},
    {"GaussianBlur", "g_GAUSSIAN_BLUR_Kernel_Reg"},
    {"YUVToRGB", "g_CONVERT_COLOR_Kernel_Reg"},
    {"RgbToGrayscale", "g_RGB_TO_GRAYSCALE_Kernel_Reg"},
};

TEST(ColourRegistry, LoadedPluginKnowsAllElevenColourOpTypes)
{
    void* plugin = dlopen(vixo_test::RuntimeDriver::DefaultPluginPath().c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    for (const auto& type : kColourOpTypes) {
        SCOPED_TRACE(type.op);
        const std::string name = type.flag;
        const std::string mangled = "_ZN4Vixo" + std::to_string(name.size()) + name + "E";
        const auto* flag = static_cast<const bool*>(dlsym(plugin, mangled.c_str()));
        ASSERT_NE(flag, nullptr) << "flag not exported";
        EXPECT_TRUE(*flag);
        auto first = Vixo::VixoKernelRegister::Instance().GetVixoKernel(type.op);
        auto second = Vixo::VixoKernelRegister::Instance().GetVixoKernel(type.op);
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first, second) << "every lookup makes a new kernel object";
    }
}

}  // namespace
