/*
 * Checks what the kernel and descriptor base classes do when a subclass overrides only part of
 * them, and how DynamicGraphOpsDesc finds workspace blocks. The base tests fill buffers and
 * variables with marker values, call the defaults and look for changes. The descriptor tests share
 * a fixture that builds a node with two inputs and one output and a flat address table. A lookup
 * adds the node's input and output counts to the block index, and a refused one must return
 * 0xFFFFFFFF, keep the out parameter and leave a report where the test compares them.
 */
#include "framework/DynamicGraphOpsDesc.h"
#include "framework/VixoKernel.h"

#include <gtest/gtest.h>

#include <cstring>

#include "device_address.h"
#include "node_builder.h"
#include "records.h"

namespace {

using vixo_test::Addr;

// Keeps every base behaviour of both interfaces.
class BaseOnlyDesc : public Vixo::VixoOpsDesc {
public:
    // GetIntAttr, GetWorkSpaceMemSize and the other getters tested below are not overridden here,
    // so those calls reach the base class. Overriding one here would make its check test this stub
    // instead.
    std::string GetType() override { return "BaseOnly"; }
    uint32_t GetSrcPicInfo(zu_imc_pic_info&) override { return 0; }
    uint32_t GetDstPicInfo(zu_imc_pic_info&) override { return 0; }
    uint32_t GetBatchSrcPicInfo(zu_imc_pic_info*, uint32_t&) override { return 0; }
    uint32_t GetBatchDstPicInfo(zu_imc_crop_resize_paste_region*, uint32_t&) override { return 0; }
    kort::VixoContext* GetDesc() override { return nullptr; }
    std::vector<void*> GetIOAddr() override { return {}; }
    uint32_t GetWorkSpaceMem(void*&, uint32_t) override { return 0; }
};

class BaseOnlyKernel : public Vixo::VixoKernel {
public:
    uint32_t BuildVixoArgs(const std::shared_ptr<Vixo::VixoOpsDesc>&) override { return 0; }
};

TEST(BaseDefaults, KernelDefaultsWriteNothingButTheWorkspaceSizeZero)
{
    BaseOnlyKernel kernel;
    uint32_t sqe[16];
    uint8_t args[32];
    // Two different fill bytes make a stray write visible and show which buffer it hit. Four 0xAB
    // bytes read back as the word 0xABABABAB in either byte order.
    std::memset(sqe, 0xAB, sizeof(sqe));
    std::memset(args, 0xCD, sizeof(args));
    EXPECT_EQ(kernel.BuildCmdlist(sqe, args, sizeof(args)), 0U);
    // The info points at the same two buffers, so the loops below cover both calls at once.
    VixoSqeInfo info{sqe, sizeof(sqe), 1, args, sizeof(args)};
    EXPECT_EQ(kernel.BuildCmdlistBySqeInfo(info), 0U);
    EXPECT_EQ(info.sqeNum, 1U);
    for (uint32_t word : sqe) {
        EXPECT_EQ(word, 0xABABABABU);
    }
    for (uint8_t byte : args) {
        EXPECT_EQ(byte, 0xCD);
    }
    // Starts at a nonzero value, so the zero afterwards proves that the default wrote it. The null
    // descriptor shows that the default needs none.
    size_t size = 4096;
    EXPECT_EQ(kernel.CalcWorkSpaceMemSize(nullptr, size), 0U);
    EXPECT_EQ(size, 0U);
}

TEST(BaseDefaults, DescriptorDefaultsSucceedAndLeaveEveryOutParameterAsSet)
{
    BaseOnlyDesc desc;
    zu_imc_pic_info pic{Addr(0x77), 1, 2, 3, 4, 5, PIXEL_FORMAT_RGB_888};
    zu_imc_pic_info before = pic;
    // Each variable starts at a value that a reset would change, such as -3 or "keep", so an
    // untouched result differs from a cleared one.
    int64_t i = -3;
    float f = 1.5F;
    std::string s = "keep";
    bool b = true;
    std::vector<std::vector<int64_t>> ll{{1, 2}};
    std::vector<int64_t> l{9};
    uint32_t rank = 7;
    size_t blockBytes = 33;
    EXPECT_EQ(desc.GetOpPicShapeInfoByAttr(pic, true, 0, 0), 0U);
    EXPECT_EQ(desc.GetOpPicInfoByAttr(pic, false, 1), 0U);
    EXPECT_EQ(std::memcmp(&pic, &before, sizeof(pic)), 0);
    EXPECT_EQ(desc.GetIntAttr(i, 0), 0U);
    EXPECT_EQ(desc.GetFloatAttr(f, 0), 0U);
    EXPECT_EQ(desc.GetStringAttr(s, 0), 0U);
    EXPECT_EQ(desc.GetBoolAttr(b, 0), 0U);
    EXPECT_EQ(desc.GetListListIntAttr(ll, 0), 0U);
    EXPECT_EQ(desc.GetListIntAttr(l, 0), 0U);
    EXPECT_EQ(desc.GetInputShapeDimNum(rank, 0), 0U);
    EXPECT_EQ(desc.GetWorkSpaceMemSize(blockBytes, 0), 0U);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(f, 1.5F);
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(b);
    EXPECT_EQ(ll, (std::vector<std::vector<int64_t>>{{1, 2}}));
    EXPECT_EQ(l, std::vector<int64_t>{9});
    EXPECT_EQ(rank, 7U);
    EXPECT_EQ(blockBytes, 33U);
}

class DynamicDesc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reports are compared as complete lists, so lines left by an earlier test would break the
        // comparison.
        vixo_test::ClearRecorded();
        node_ = vixo_test::NodeBuilder("DescOp").Input({{1, 4, 4, 3}}).Input({{1, 4, 4, 3}}).Output({{1, 4, 4, 3}}).Build();
    }
    std::unique_ptr<vixo_test::Node> node_;
    // In table order: inputs 0x10 and 0x20, output 0x30, then workspace block 0 at 0x40 and block
    // 1, which is null.
    std::vector<void*> addrs_{Addr(0x10), Addr(0x20), Addr(0x30), Addr(0x40), nullptr};
};

TEST_F(DynamicDesc, WorkspaceBlocksFollowTheOpInputsAndOutputs)
{
    Vixo::DynamicGraphOpsDesc desc(node_->TaskContext(), addrs_);
    EXPECT_EQ(desc.GetType(), "DescOp");
    EXPECT_EQ(desc.GetDesc(), node_->TaskContext());
    // 0x1 is not in the table, so it shows whether a call wrote the address.
    void* addr = Addr(0x1);
    EXPECT_EQ(desc.GetWorkSpaceMem(addr, 0), 0U);
    EXPECT_EQ(addr, Addr(0x40));
    // Entry 2 + 1 + 1 = 4 is the last one. Its null is handed out as a success, so a caller cannot
    // rely on the return value alone for a usable address.
    EXPECT_EQ(desc.GetWorkSpaceMem(addr, 1), 0U);
    EXPECT_EQ(addr, nullptr);
    EXPECT_TRUE(vixo_test::ReportLines().empty());

    addr = Addr(0x1);
    // Entry 2 + 1 + 2 = 5 equals the table size, the first index out of range.
    EXPECT_EQ(desc.GetWorkSpaceMem(addr, 2), 0xFFFFFFFFU);
    EXPECT_EQ(addr, Addr(0x1));
    EXPECT_EQ(vixo_test::ReportLines(),
              std::vector<std::string>{"EN0001 value=5 param=ioAddrs_.size() reason=Can't obtain the mid pic addr. ioAddr "
                                       "size 5, input num 2, output num 1, pic idx 2."});
}

// A block's size is known only when it was handed over with the addresses; without one the
// descriptor answers no size at all rather than one of its own.
TEST_F(DynamicDesc, WorkspaceBlockSizesAreThoseHandedOver)
{
    Vixo::DynamicGraphOpsDesc desc(node_->TaskContext(), addrs_, {768, 16});
    size_t size = 1;
    EXPECT_EQ(desc.GetWorkSpaceMemSize(size, 0), 0U);
    EXPECT_EQ(size, 768U);
    EXPECT_EQ(desc.GetWorkSpaceMemSize(size, 1), 0U);
    EXPECT_EQ(size, 16U);
    EXPECT_TRUE(vixo_test::ReportLines().empty());
    // Two sizes allow only blocks 0 and 1. The value 16 is left from the call before.
    EXPECT_EQ(desc.GetWorkSpaceMemSize(size, 2), 0xFFFFFFFFU);
    EXPECT_EQ(size, 16U);

    // The address of block 0 is in the table, yet its size is refused, since sizes come from their
    // own list.
    Vixo::DynamicGraphOpsDesc sizeless(node_->TaskContext(), addrs_);
    EXPECT_EQ(sizeless.GetWorkSpaceMemSize(size, 0), 0xFFFFFFFFU);
    EXPECT_EQ(size, 16U);
    // Reports pile up across both descriptors in call order.
    EXPECT_EQ(vixo_test::ReportLines(),
              (std::vector<std::string>{"EN0001 value=2 param=workspaceSizes_.size() reason=Can't obtain the size of "
                                        "workspace block 2: 2 block sizes were handed over.",
                                        "EN0001 value=0 param=workspaceSizes_.size() reason=Can't obtain the size of "
                                        "workspace block 0: 0 block sizes were handed over."}));
}

TEST_F(DynamicDesc, WithoutComputeNodeInfoTheIndexIsTheEntry)
{
    // With no input and output counts to add, index 1 picks entry 1, which is 0x20 and not a
    // workspace block of the fixture's node.
    auto bare = vixo_test::NodeBuilder("DescOp").NoComputeNodeInfo().Build();
    Vixo::DynamicGraphOpsDesc desc(bare->TaskContext(), addrs_);
    void* addr = nullptr;
    EXPECT_EQ(desc.GetWorkSpaceMem(addr, 1), 0U);
    EXPECT_EQ(addr, Addr(0x20));
    EXPECT_EQ(desc.GetType(), "");
}

TEST_F(DynamicDesc, ContextOnlyDescriptorHasNoAddressesAndCopiesAreIndependent)
{
    Vixo::DynamicGraphOpsDesc bare(node_->WorkspaceContext());
    EXPECT_TRUE(bare.GetIOAddr().empty());
    void* addr = nullptr;
    // An empty table has no valid index, so even 0 is refused, as is the largest uint32_t.
    for (uint32_t idx : {0U, 1U, 0xFFFFFFFFU}) {
        EXPECT_EQ(bare.GetWorkSpaceMem(addr, idx), 0xFFFFFFFFU);
    }

    Vixo::DynamicGraphOpsDesc desc(node_->TaskContext(), addrs_);
    std::vector<void*> copy = desc.GetIOAddr();
    EXPECT_EQ(copy, addrs_);
    // The vector is returned by value, so changing the copy must not reach the descriptor's own
    // table.
    copy[0] = nullptr;
    EXPECT_EQ(desc.GetIOAddr(), addrs_);
}

}  // namespace
