/*
 * Asks a descriptor for its pictures, attributes, ranks and workspace blocks, and aborts when a
 * call answers neither success nor the failure code. The kernel is registered once and then
 * created by the registry on demand. The attribute kinds travel apart from the node, in one global
 * that both kernel entries read, so they must be set before each node runs.
 */
#include "descriptor_fuzz_kernel.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "framework/DynamicGraphOpsDesc.h"
#include "framework/VixoKernel.h"
#include "framework/VixoKernelRegister.h"

namespace vixo_fuzz {
namespace {

// The position here is the attribute index handed to the getters.
std::vector<AttrKind> g_attrKinds;

constexpr uint32_t kFailed = 0xFFFFFFFFU;

// Every descriptor call must answer 0 or the failure code; anything else is a fault.
void Expect(uint32_t result)
{
    if (result != 0 && result != kFailed) {
        std::abort();
    }
}

class DescriptorFuzzKernel : public Vixo::VixoKernel {
public:
    uint32_t BuildVixoArgs(const std::shared_ptr<Vixo::VixoOpsDesc>& desc) override
    {
        zu_imc_pic_info pic{};
        Expect(desc->GetSrcPicInfo(pic));
        Expect(desc->GetDstPicInfo(pic));
        ReadAttrs(*desc);
        uint32_t num = 0;
        Expect(desc->GetBatchSrcPicInfo(pics_, num));
        Expect(desc->GetBatchDstPicInfo(regions_, num));
        // Six indices whatever the node holds: with one input, 1 to 5 lie past the end and must be
        // refused by a return code.
        for (uint32_t idx = 0; idx < 6; ++idx) {
            uint32_t dimNum = 0;
            Expect(desc->GetInputShapeDimNum(dimNum, idx));
            void* addr = nullptr;
            Expect(desc->GetWorkSpaceMem(addr, idx));
        }
        return 0;
    }

    uint32_t CalcWorkSpaceMemSize(const std::shared_ptr<Vixo::VixoOpsDesc>& desc, size_t& size) override
    {
        zu_imc_pic_info pic{};
        // A layout is read as a string, so attributes of other kinds are passed over.
        for (uint32_t attrIdx = 0; attrIdx < g_attrKinds.size(); ++attrIdx) {
            if (g_attrKinds[attrIdx] == AttrKind::kString) {
                Expect(desc->GetOpPicShapeInfoByAttr(pic, true, 0, attrIdx));
                Expect(desc->GetOpPicShapeInfoByAttr(pic, false, 1, attrIdx));
            }
        }
        // Stays 0 when the node has no string attribute, as pic starts zeroed.
        size = pic.picture_buffer_size;
        return 0;
    }

private:
    // Each attribute with its own getter; past the last one, and for absent ones, with all of them.
    void ReadAttrs(Vixo::VixoOpsDesc& desc)
    {
        // One more than the stored attributes: with two of them, idx 2 asks for one that does not
        // exist.
        const size_t count = g_attrKinds.size() + 1;
        for (uint32_t idx = 0; idx < count; ++idx) {
            // The end test comes first, because g_attrKinds has no element at that index.
            const bool any = idx == g_attrKinds.size() || g_attrKinds[idx] == AttrKind::kAbsent;
            const AttrKind kind = any ? AttrKind::kAbsent : g_attrKinds[idx];
            int64_t i = 0;
            float f = 0;
            std::string s;
            bool b = false;
            std::vector<int64_t> list;
            std::vector<std::vector<int64_t>> rows{{1}};
            zu_imc_pic_info pic{};
            if (any || kind == AttrKind::kInt) {
                Expect(desc.GetIntAttr(i, idx));
            }
            if (any || kind == AttrKind::kFloat) {
                Expect(desc.GetFloatAttr(f, idx));
            }
            if (any || kind == AttrKind::kString) {
                Expect(desc.GetStringAttr(s, idx));
                Expect(desc.GetOpPicInfoByAttr(pic, true, idx));
                Expect(desc.GetOpPicInfoByAttr(pic, false, idx));
            }
            if (any || kind == AttrKind::kBool) {
                Expect(desc.GetBoolAttr(b, idx));
                // The stored byte may be any value; the bool read from it must still be 0 or 1.
                uint8_t byte = 0;
                // The byte is copied out because a test on the bool itself could be dropped: the
                // compiler may assume it holds 0 or 1.
                std::memcpy(&byte, &b, 1);
                if (byte > 1) {
                    std::abort();
                }
            }
            if (any || kind == AttrKind::kListInt) {
                Expect(desc.GetListIntAttr(list, idx));
            }
            if (any || kind == AttrKind::kListListInt || kind == AttrKind::kListListHole) {
                Expect(desc.GetListListIntAttr(rows, idx));
            }
        }
    }

    zu_imc_pic_info pics_[Vixo::MAX_BATCH_PIC_NUM];
    zu_imc_crop_resize_paste_region regions_[Vixo::MAX_BATCH_PIC_NUM];
};

}  // namespace

void RegisterDescriptorFuzzKernel()
{
    static std::once_flag once;
    // Repeated calls register nothing more; the registered function makes a new kernel each time
    // it is called.
    std::call_once(once, [] {
        Vixo::RegistVixoKernel(kDescriptorFuzzOp, []() -> std::shared_ptr<Vixo::VixoKernel> {
            return std::make_shared<DescriptorFuzzKernel>();
        });
    });
}

void SetAttrKinds(const std::vector<AttrKind>& kinds)
{
    // Takes a copy, so the kinds do not depend on the caller's node staying alive.
    g_attrKinds = kinds;
}

}  // namespace vixo_fuzz
