#ifndef VIXO_GEOMETRY_GEOMETRY_KEYWORDS_H
#define VIXO_GEOMETRY_GEOMETRY_KEYWORDS_H

// Keyword maps of the geometry kernels: attribute texts to the media library's codes. Keywords are
// compared whole and case-sensitively.

#include <cstdint>
#include <map>
#include <string>

namespace Vixo {

constexpr uint32_t INTERPOLATION_BILINEAR = 0;
constexpr uint32_t INTERPOLATION_NEAREST = 1;
constexpr uint32_t INTERPOLATION_BICUBIC = 2;

constexpr uint32_t TRANSFORM_BORDER_CONSTANT = 0;
constexpr uint32_t TRANSFORM_BORDER_EDGE = 1;

template <typename Code>
using KeywordCodes = std::map<std::string, Code>;

// "bilinear" 0 and "nearest" 1: the interpolations of every kernel that reads a keyword and does
// not offer bicubic.
const KeywordCodes<uint32_t>& BilinearNearestCodes();

// False when the keyword is not in the map; `code` is then left as it was.
template <typename Code>
bool FindKeywordCode(const KeywordCodes<Code>& codes, const std::string& keyword, Code& code)
{
    auto it = codes.find(keyword);
    if (it == codes.end()) {
        return false;
    }
    code = it->second;
    return true;
}

}  // namespace Vixo

#endif
