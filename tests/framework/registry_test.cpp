/*
 * Tests the kernel registry, which maps op type names to factories and runs the factory at each
 * lookup. Registrations last as long as the process, so tests that register do so under names of
 * their own, and kernels are told apart by what BuildVixoArgs returns. Log records and report
 * lines are captured and compared with the exact expected text.
 */
#include "framework/VixoKernelRegister.h"
#include "framework/VixoKernelRegistration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "record_match.h"
#include "records.h"

namespace {

class KernelA : public Vixo::VixoKernel {
public:
    uint32_t BuildVixoArgs(const std::shared_ptr<Vixo::VixoOpsDesc>&) override { return 0xA; }
};

class KernelB : public Vixo::VixoKernel {
public:
    uint32_t BuildVixoArgs(const std::shared_ptr<Vixo::VixoOpsDesc>&) override { return 0xB; }
};

// Throwing from the constructor makes make_shared fail the way it does when memory runs out.
class RefusingKernel : public Vixo::VixoKernel {
public:
    RefusingKernel() { throw std::bad_alloc(); }
    uint32_t BuildVixoArgs(const std::shared_ptr<Vixo::VixoOpsDesc>&) override { return 0; }
};

}  // namespace

namespace Vixo {
// These run during static initialisation, before the tests. Registering stores a factory without
// making a kernel, so even the refusing one registers successfully.
VIXO_REGIST_KERNEL(TEST_REFUSING, "RegistryTestRefusing", RefusingKernel);
VIXO_REGIST_KERNEL(TEST_MACRO_A, "RegistryTestMacroA", KernelA);
}  // namespace Vixo

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Also drops what the registrations at start-up logged, so the record counts below belong
        // to one test. The debug level is needed because a successful registration is logged at
        // that level.
        vixo_test::ClearRecorded();
        velmarlog::SetEnabledLevel(DLOG_DEBUG);
    }
};

TEST_F(Registry, FirstRegistrationOfANameWinsAndALaterOneOnlyWarns)
{
    EXPECT_TRUE(Vixo::RegistVixoKernel("RegistryTestFirst", []() { return std::make_shared<KernelA>(); }));
    // A duplicate name still returns true; only the warning and the kept factory show that it was
    // ignored.
    EXPECT_TRUE(Vixo::RegistVixoKernel("RegistryTestFirst", []() { return std::make_shared<KernelB>(); }));
    EXPECT_EQ(vixo_test::LogsEndingWith("Kernel[RegistryTestFirst] register successfully", DLOG_DEBUG).size(), 1U);
    auto warnings = vixo_test::LogsEndingWith("Register[RegistryTestFirst] creator already exist", DLOG_WARN);
    ASSERT_EQ(warnings.size(), 1U);
    // The line number is taken from the record itself, so the comparison does not depend on where
    // the registry logs it.
    EXPECT_EQ(warnings[0], vixo_test::PlainRecord("VixoKernelRegister", "Register", vixo_test::LineIn(warnings[0]),
                                                                     "Register[RegistryTestFirst] creator already exist"));
    auto kernel = Vixo::VixoKernelRegister::Instance().GetVixoKernel("RegistryTestFirst");
    ASSERT_NE(kernel, nullptr);
    // 0xA comes from KernelA, the first factory; 0xB would mean the second had replaced it.
    EXPECT_EQ(kernel->BuildVixoArgs(nullptr), 0xAU);
}

TEST_F(Registry, EveryLookupMakesANewObjectAndNamesMatchWholeAndCaseSensitive)
{
    auto& registry = Vixo::VixoKernelRegister::Instance();
    auto first = registry.GetVixoKernel("RegistryTestMacroA");
    auto second = registry.GetVixoKernel("RegistryTestMacroA");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(Vixo::g_TEST_MACRO_A_Kernel_Reg);
    // Wrong case, a mere prefix, a trailing space and the empty name must each miss and warn once.
    for (const char* name : {"registrytestmacroa", "RegistryTestMacro", "RegistryTestMacroA ", ""}) {
        EXPECT_EQ(registry.GetVixoKernel(name), nullptr) << name;
        EXPECT_EQ(vixo_test::LogsEndingWith(std::string("The kernel[") + name + "] is not registered.", DLOG_WARN).size(),
                  1U);
    }
}

TEST_F(Registry, FactoryWhoseObjectCannotBeMadeReportsAndGivesNothing)
{
    EXPECT_TRUE(Vixo::g_TEST_REFUSING_Kernel_Reg);
    // The bad_alloc does not escape the lookup. The error record names operator(), so it is the
    // factory lambda that logs the failure and gives back null.
    EXPECT_EQ(Vixo::VixoKernelRegister::Instance().GetVixoKernel("RegistryTestRefusing"), nullptr);
    auto errors = vixo_test::LogTexts(DLOG_ERROR);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], vixo_test::ErrorRecord("registry_test", "operator()", vixo_test::LineIn(errors[0]), std::to_string(vixo::GetTid()), "0xa0078015",
                                                                   "make_shared fail."))
        << errors[0];
    EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>{"EN9999 make_shared fail."});
}

// A factory that waits until another thread's lookup has come back: only when factories run
// outside the registry's lock can that lookup finish meanwhile. Static, since the registry keeps
// the factory for the rest of the process.
std::promise<void> g_otherLookupDone;
// Written on the waiting thread and read after join, which orders the two accesses.
bool g_sawOtherLookup = false;

std::shared_ptr<Vixo::VixoKernel> WaitingFactory()
{
    // The time limit turns a registry that holds its lock into a failed check instead of a
    // deadlock. A promise hands out its future only once, so this factory may run only once per
    // process.
    g_sawOtherLookup = g_otherLookupDone.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    return std::make_shared<KernelA>();
}

TEST_F(Registry, OneFactoryRunningDoesNotHoldUpOtherLookups)
{
    auto& registry = Vixo::VixoKernelRegister::Instance();
    ASSERT_TRUE(Vixo::RegistVixoKernel("RegistryTestWaiting", WaitingFactory));
    std::thread waiting([&registry]() { EXPECT_NE(registry.GetVixoKernel("RegistryTestWaiting"), nullptr); });
    // Give the waiting factory time to start, then look up another op type.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(registry.GetVixoKernel("RegistryTestMacroA"), nullptr);
    // Must follow the lookup above, since it tells the factory that this lookup has returned.
    g_otherLookupDone.set_value();
    waiting.join();
    EXPECT_TRUE(g_sawOtherLookup);
}

}  // namespace
