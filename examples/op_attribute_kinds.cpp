#include "op_attribute_kinds.h"

#include <map>

namespace vixo_example {

const std::vector<std::string>& AttributeKindsOf(const std::string& opType)
{
    // One row per op type that reads attributes; op types that read none need no row. The
    // picture-layout attribute ("HWC", "CHW") is read when an input is given in format ND.
    static const std::map<std::string, std::vector<std::string>> rows{
        {"AdjustContrastWithMean", {"str"}},
        {"AdjustHue", {"str"}},
        {"AdjustSaturationV2", {"str"}},
        {"GaussianBlur", {"ints", "floats", "str"}},
        {"RgbToGrayscale", {"str", "int"}},
        // Geometry. Crop's axis and CropAndResize's extrapolation value are carried, not read;
        // "Resize" reads only attribute 4, and its first four are given as none.
        {"Crop", {"int", "ints"}},
        {"CropAndResize", {"float", "str"}},
        {"CropAndResizeV2", {"float", "str"}},
        {"ImgCrop", {"str"}},
        {"Resize", {"none", "none", "none", "none", "str"}},
        {"ResizeV2", {"str"}},
        {"PadV3D", {"pairs", "int", "str"}},
        {"Rotate", {"float", "ints", "bool", "str", "str", "float", "str"}},
        {"WarpAffineV2", {"str", "str", "float", "str"}},
        // WarpPerspective reads attributes 2 to 5; its first two are given as none.
        {"WarpPerspective", {"none", "none", "str", "str", "float", "str"}},
        // The JPEG op types read only attribute 6, the output's layout.
        {"DecodeJpeg", {"none", "none", "none", "none", "none", "none", "str"}},
        {"DecodeAndCropJpeg", {"none", "none", "none", "none", "none", "none", "str"}},
    };
    static const std::vector<std::string> none;
    auto row = rows.find(opType);
    return row == rows.end() ? none : row->second;
}

bool CheckAttributeKind(const std::string& opType, size_t index, const std::string& given, std::string* error)
{
    const std::vector<std::string>& kinds = AttributeKindsOf(opType);
    if (given == "none" || index >= kinds.size() || kinds[index] == given) {
        return true;
    }
    *error = opType + " reads attribute " + std::to_string(index) + " as " + kinds[index] + ", given " + given;
    return false;
}

}  // namespace vixo_example
