#ifndef VIXO_FRAMEWORK_VIXO_KERNEL_REGISTRATION_H
#define VIXO_FRAMEWORK_VIXO_KERNEL_REGISTRATION_H

// How a kernel source file registers an op type, inside namespace Vixo:
//   VIXO_REGIST_KERNEL(GAUSSIAN_BLUR, "GaussianBlur", BlurKernel);
// defines the file-local op-type string GAUSSIAN_BLUR and the exported flag
// g_GAUSSIAN_BLUR_Kernel_Reg, registering a factory that makes a new BlurKernel for every request.
// A factory whose object cannot be made reports "make_shared fail." and gives an empty pointer.

#include <memory>
#include <string>

#include "framework/VixoExport.h"
#include "framework/VixoKernelRegister.h"
#include "framework/VixoLog.h"

#define VIXO_REGIST_KERNEL(NAME, OP_TYPE, KERNEL_CLASS)                                       \
    static const std::string NAME = OP_TYPE;                                                  \
    VIXO_EXPORT bool g_##NAME##_Kernel_Reg =                                                  \
        ::Vixo::RegistVixoKernel(NAME, []() -> std::shared_ptr<::Vixo::VixoKernel> {          \
            try {                                                                             \
                return std::make_shared<KERNEL_CLASS>();                                      \
            } catch (...) {                                                                   \
                VIXO_REPORT_INNER_ERR("make_shared fail.");                                   \
                return nullptr;                                                               \
            }                                                                                 \
        })

#endif
