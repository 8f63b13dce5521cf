/*
 * Turns crop, resize, padding and batch requests into one GeometryCall each and lets
 * AnswerGeometry accept or refuse them. The four setters share one order: build the call from the
 * executor, fill in the arguments, move it into AnswerGeometry, and record the text setting only
 * after acceptance. Constructors and destructor report to CountExecutor, which keeps the made and
 * destroyed totals.
 */
#include "qvl_vixo_mpi/crop_resize_paste_executor.h"

#include <string>

#include "geometry_state.h"
#include "setting_text.h"

namespace Vixo {
namespace Imc {
namespace {

// Destination for the constructor that takes none: null address and zero sizes. Its format is 0,
// which reads as PIXEL_FORMAT_YUV_400 and not as PIXEL_FORMAT_UNKNOWN.
const zu_imc_pic_info kNoPicture{};
constexpr uint32_t kRegionsShown = 4;

std::string RegionText(const zu_imc_crop_resize_paste_region& r)
{
    return "{dst={" + mpi_standin::PicText(r.dest_pic_info) + "} top=" + std::to_string(r.top_offset) +
           " left=" + std::to_string(r.left_offset) + " crop=" + std::to_string(r.crop_width) + "x" +
           std::to_string(r.crop_height) + " resize=" + std::to_string(r.resize_width) + "x" +
           std::to_string(r.resize_height) + " interpolation=" + std::to_string(r.interpolation) + "}";
}

}  // namespace

CropResizePaddingPasteExecutor::CropResizePaddingPasteExecutor(const zu_imc_pic_info& src,
                                                               const ImcParaChecker& checker)
    : OperatorExecutor(src, kNoPicture, checker)
{
    // During construction the virtual Name() resolves to this class, even for an object of a
    // derived type; the destructor behaves the same way, so both counts land under one name.
    mpi_standin::CountExecutor(Name(), true);
}

CropResizePaddingPasteExecutor::CropResizePaddingPasteExecutor(const zu_imc_pic_info& src,
                                                               const zu_imc_pic_info& dst,
                                                               const ImcParaChecker& checker)
    : OperatorExecutor(src, dst, checker)
{
    mpi_standin::CountExecutor(Name(), true);
}

CropResizePaddingPasteExecutor::~CropResizePaddingPasteExecutor()
{
    mpi_standin::CountExecutor(Name(), false);
}

const char* CropResizePaddingPasteExecutor::Name() const
{
    return "CropResizePaddingPasteExecutor";
}

// A null region list is not refused here: the call then carries the count without regions and the
// text is just "num=" and the count. With a list, `regions` must point to at least `regionNum`
// records.
bool CropResizePaddingPasteExecutor::SetBatchCropResizeParaForGraph(const zu_imc_crop_resize_paste_region* regions,
                                                                    uint32_t regionNum, bool& split)
{
    mpi_standin::GeometryCall call = mpi_standin::GeometryCallOf(*this, "SetBatchCropResizeParaForGraph");
    call.regionNum = regionNum;
    std::string text = "num=" + std::to_string(regionNum);
    if (regions != nullptr) {
        // The regions are copied only when someone will look at the call, since AnswerGeometry
        // otherwise drops it; the copy keeps the records readable after the caller's array is
        // gone.
        if (mpi_standin::GeometryObserved()) {
            call.regions.assign(regions, regions + regionNum);
        }
        // The argument text must fit the builder's limit, so long batches show their first regions.
        const uint32_t shown = regionNum < kRegionsShown ? regionNum : kRegionsShown;
        for (uint32_t i = 0; i < shown; ++i) {
            text += " " + RegionText(regions[i]);
        }
        // With 6 regions the loop prints 4 and this adds " +2 more"; with 4 or fewer nothing is
        // added.
        if (shown < regionNum) {
            text += " +" + std::to_string(regionNum - shown) + " more";
        }
    }
    // The call is moved from and must not be used afterwards. `split` may be raised to true here
    // but is never cleared, and a scripted answer can raise it even when the call is refused.
    const bool accepted = mpi_standin::AnswerGeometry(std::move(call), &split);
    if (accepted) {
        RecordSetting("SetBatchCropResizeParaForGraph", text);
    }
    // A refused call leaves no setting behind, though it still appears in the geometry log while
    // recording is on.
    return accepted;
}

bool CropResizePaddingPasteExecutor::SetCropParaForSplit(const zu_imc_crop_region_info& crop, bool& split)
{
    mpi_standin::GeometryCall call = mpi_standin::GeometryCallOf(*this, "SetCropParaForSplit");
    call.crop = crop;
    const bool accepted = mpi_standin::AnswerGeometry(std::move(call), &split);
    if (accepted) {
        RecordSetting("SetCropParaForSplit", "dst={" + mpi_standin::PicText(crop.dest_pic_info) + "} top=" +
                                                 std::to_string(crop.top_offset) + " left=" +
                                                 std::to_string(crop.left_offset) + " crop=" +
                                                 std::to_string(crop.crop_width) + "x" +
                                                 std::to_string(crop.crop_height));
    }
    return accepted;
}

bool CropResizePaddingPasteExecutor::SetPaddingParaForOpKernel(const zu_imc_make_border_info& border, bool& split)
{
    mpi_standin::GeometryCall call = mpi_standin::GeometryCallOf(*this, "SetPaddingParaForOpKernel");
    call.border = border;
    // The border text is formatted only after acceptance, so a refusal costs no string work.
    const bool accepted = mpi_standin::AnswerGeometry(std::move(call), &split);
    if (accepted) {
        RecordSetting("SetPaddingParaForOpKernel",
                      "top=" + std::to_string(border.top) + " bottom=" + std::to_string(border.bottom) +
                          " left=" + std::to_string(border.left) + " right=" + std::to_string(border.right) +
                          " type=" + std::to_string(static_cast<uint32_t>(border.border_type)) + " fill=" +
                          mpi_standin::DoubleText(border.fill_value[0]) + "," +
                          mpi_standin::DoubleText(border.fill_value[1]) + "," +
                          mpi_standin::DoubleText(border.fill_value[2]) + "," +
                          mpi_standin::DoubleText(border.fill_value[3]));
    }
    return accepted;
}

bool CropResizePaddingPasteExecutor::SetResizeParaForGraph(double fx, double fy, uint32_t interpolation)
{
    mpi_standin::GeometryCall call = mpi_standin::GeometryCallOf(*this, "SetResizeParaForGraph");
    call.fx = fx;
    call.fy = fy;
    call.interpolation = interpolation;
    // A plain resize has no split flag, so null is passed and the call's split fields stay as
    // GeometryCallOf left them.
    const bool accepted = mpi_standin::AnswerGeometry(std::move(call), nullptr);
    if (accepted) {
        RecordSetting("SetResizeParaForGraph", "fx=" + mpi_standin::DoubleText(fx) + " fy=" +
                                                   mpi_standin::DoubleText(fy) +
                                                   " interpolation=" + std::to_string(interpolation));
    }
    return accepted;
}

}  // namespace Imc
}  // namespace Vixo
