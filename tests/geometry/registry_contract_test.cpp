// The geometry op types as the plug-in registers them at load: each name's flag, the kernel class
// its factory makes, and a new object for every request.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/VixoKernelRegister.h"
#include "geometry/CropKernel.h"
#include "geometry/CropResizeKernel.h"
#include "geometry/ImgCropKernel.h"
#include "geometry/PadV3DKernel.h"
#include "geometry/ResizeKernel.h"
#include "geometry/ReverseV2Kernel.h"
#include "geometry/RotateKernel.h"
#include "geometry/WarpAffineV2Kernel.h"
#include "geometry/WarpPerspectiveKernel.h"

namespace Vixo {
// Checks a table that ties each geometry op name to its registration flag and the kernel class it
// should produce. The flags are only declared here, so the link fails if a kernel's source does
// not define its flag. For each row the test reads the flag, asks the register for two kernels by
// name, and checks that they are distinct objects of the expected class. It then queries the
// workspace size, except for "WarpPerspective".
extern bool g_CROP_Kernel_Reg;
extern bool g_CROP_AND_RESIZE_Kernel_Reg;
extern bool g_CROP_AND_RESIZE_V2_Kernel_Reg;
extern bool g_IMG_CROP_Kernel_Reg;
extern bool g_RESIZE_Kernel_Reg;
extern bool g_RESIZE_V2_Kernel_Reg;
extern bool g_RESIZE_BICUBIC_Kernel_Reg;
// The flag has no V2 in its name, yet it belongs to the op type "ResizeBilinearV2".
extern bool g_RESIZE_BILINEAR_Kernel_Reg;
extern bool g_RESIZE_NEAREST_NEIGHBOR_V2_Kernel_Reg;
extern bool g_PAD_V3D_Kernel_Reg;
extern bool g_REVERSE_V2_Kernel_Reg;
extern bool g_ROTATE_Kernel_Reg;
extern bool g_WARP_AFFINE_V2_Kernel_Reg;
extern bool g_WARP_PERSPECTIVE_Kernel_Reg;
}  // namespace Vixo

namespace vixo_test {
namespace {

struct RegistryRow {
    const char* op;
    // Held as a pointer, so the flag is read when the test runs and not when the table is built.
    const bool* flag;
    // A row cannot store a type, so it stores an instance of Is for the expected class.
    bool (*isKernelClass)(const Vixo::VixoKernel* kernel);
};

// Failure messages name the row.
void PrintTo(const RegistryRow& row, std::ostream* os)
{
    *os << row.op;
}

template <typename Kernel>
bool Is(const Vixo::VixoKernel* kernel)
{
    // The cast also accepts classes derived from Kernel, and gives false for a null pointer.
    return dynamic_cast<const Kernel*>(kernel) != nullptr;
}

const std::vector<RegistryRow>& Rows()
{
    // Several names share a class: both CropAndResize types make a CropResizeKernel, and the five
    // resize types a ResizeKernel.
    static const std::vector<RegistryRow> rows = {
        {"Crop", &Vixo::g_CROP_Kernel_Reg, Is<Vixo::CropKernel>},
        {"CropAndResize", &Vixo::g_CROP_AND_RESIZE_Kernel_Reg, Is<Vixo::CropResizeKernel>},
        {"CropAndResizeV2", &Vixo::g_CROP_AND_RESIZE_V2_Kernel_Reg, Is<Vixo::CropResizeKernel>},
        {"ImgCrop", &Vixo::g_IMG_CROP_Kernel_Reg, Is<Vixo::ImgCropKernel>},
        {"Resize", &Vixo::g_RESIZE_Kernel_Reg, Is<Vixo::ResizeKernel>},
        {"ResizeV2", &Vixo::g_RESIZE_V2_Kernel_Reg, Is<Vixo::ResizeKernel>},
        {"ResizeBicubic", &Vixo::g_RESIZE_BICUBIC_Kernel_Reg, Is<Vixo::ResizeKernel>},
        {"ResizeBilinearV2", &Vixo::g_RESIZE_BILINEAR_Kernel_Reg, Is<Vixo::ResizeKernel>},
        {"ResizeNearestNeighborV2", &Vixo::g_RESIZE_NEAREST_NEIGHBOR_V2_Kernel_Reg, Is<Vixo::ResizeKernel>},
        {"PadV3D", &Vixo::g_PAD_V3D_Kernel_Reg, Is<Vixo::PadV3DKernel>},
        {"ReverseV2", &Vixo::g_REVERSE_V2_Kernel_Reg, Is<Vixo::ReverseV2Kernel>},
        {"Rotate", &Vixo::g_ROTATE_Kernel_Reg, Is<Vixo::RotateKernel>},
        {"WarpAffineV2", &Vixo::g_WARP_AFFINE_V2_Kernel_Reg, Is<Vixo::WarpAffineV2Kernel>},
        {"WarpPerspective", &Vixo::g_WARP_PERSPECTIVE_Kernel_Reg, Is<Vixo::WarpPerspectiveKernel>},
    };
    return rows;
}

class GeometryRegistry : public ::testing::TestWithParam<RegistryRow> {};

TEST_P(GeometryRegistry, NameIsRegisteredAndMakesANewKernelOfItsClassEachTime)
{
    const RegistryRow& row = GetParam();
    EXPECT_TRUE(*row.flag);
    auto first = Vixo::VixoKernelRegister::Instance().GetVixoKernel(row.op);
    // The first kernel is still held here, so its address cannot be reused and differing pointers
    // do prove two objects.
    auto second = Vixo::VixoKernelRegister::Instance().GetVixoKernel(row.op);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(row.isKernelClass(first.get()));
    if (std::string(row.op) != "WarpPerspective") {
        // Starting from 77 shows that the call writes the 0 itself. The descriptor is null, so
        // these kernels must answer without one.
        size_t size = 77;
        EXPECT_EQ(first->CalcWorkSpaceMemSize(nullptr, size), 0U);
        EXPECT_EQ(size, 0U) << "only WarpPerspective asks for a workspace";
    }
}

INSTANTIATE_TEST_SUITE_P(GeometryOps, GeometryRegistry, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<RegistryRow>& info) { return std::string(info.param.op); });

}  // namespace
}  // namespace vixo_test
