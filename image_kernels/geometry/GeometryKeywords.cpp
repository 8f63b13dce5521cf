/*
 * Shares one bilinear/nearest keyword map, built on the first call and handed out by reference.
 */
#include "geometry/GeometryKeywords.h"

namespace Vixo {

const KeywordCodes<uint32_t>& BilinearNearestCodes()
{
    static const KeywordCodes<uint32_t> codes = {{"bilinear", INTERPOLATION_BILINEAR},
                                                 {"nearest", INTERPOLATION_NEAREST}};
    return codes;
}

}  // namespace Vixo
