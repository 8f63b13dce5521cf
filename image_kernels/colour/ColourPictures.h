#ifndef VIXO_COLOUR_COLOUR_PICTURES_H
#define VIXO_COLOUR_COLOUR_PICTURES_H

// The source, then the destination picture in the tensors' own layouts, as most colour kernels
// take them. On failure the calling kernel returns 0xFFFFFFFF after "Build src pic info fail." or
// "Build dst pic info fail."; a macro, so the records name the kernel's file, function and line.

#include "framework/VixoLog.h"
#include "framework/VixoSqeInfo.h"

#define VIXO_BUILD_SRC_DST_PICS(desc, src, dst)                  \
    do {                                                         \
        if ((desc)->GetSrcPicInfo(src) != 0) {                   \
            VIXO_REPORT_INNER_ERR("Build src pic info fail.");   \
            return ::Vixo::VIXO_FAILED;                          \
        }                                                        \
        if ((desc)->GetDstPicInfo(dst) != 0) {                   \
            VIXO_REPORT_INNER_ERR("Build dst pic info fail.");   \
            return ::Vixo::VIXO_FAILED;                          \
        }                                                        \
    } while (0)

#endif
