// The limits the game refuses to start under, and the line that says so.
#include "desktop/start.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kodarashi {
namespace {

// The limits come in as plain numbers, so the floors can be tried without changing those of the
// test process. A limit equal to its floor is accepted and one less is refused: 32 processes pass,
// 31 do not.
TEST(StartLimits, OnlyLimitsUnderTheFloorsAreRefusedEachInItsOwnWords) {
    constexpr std::uint64_t kNone = UINT64_MAX;  // RLIM_INFINITY
    const struct {
        std::uint64_t descriptors;
        // In bytes, while the message counts whole KiB and MiB, rounded down: 80000 << 10 bytes
        // print as 80000 and as 80000 / 1024 = 78 MiB, and one byte under 120 MiB prints as 122879
        // and 119 MiB.
        std::uint64_t addressSpace;
        std::uint64_t processes;
        // Empty when the game may start; otherwise the full line with its newline, compared
        // exactly.
        std::string expected;
    } cases[] = {
        {kNone, kNone, kNone, ""},
        {1024, std::uint64_t{330000} << 10, 4096, ""},
        {kFewestDescriptors, kLeastAddressSpace, kFewestProcesses, ""},
        {16, kNone, kNone,
         "kodarashi: the game cannot start with 16 file descriptors (ulimit -n 16); it needs at least 24\n"},
        {0, kNone, kNone,
         "kodarashi: the game cannot start with 0 file descriptors (ulimit -n 0); it needs at least 24\n"},
        {kNone, std::uint64_t{80000} << 10, kNone,
         "kodarashi: the game cannot start in 78 MiB of address space (ulimit -v 80000); it needs at least 120 MiB\n"},
        {kNone, kLeastAddressSpace - 1, kNone,
         "kodarashi: the game cannot start in 119 MiB of address space (ulimit -v 122879); it needs at least 120 "
         "MiB\n"},
        {kNone, kNone, 8, "kodarashi: the game cannot start with 8 processes (ulimit -u 8); it needs at least 32\n"},
        {kNone, kNone, kFewestProcesses - 1,
         "kodarashi: the game cannot start with 31 processes (ulimit -u 31); it needs at least 32\n"},
        // All too tight: one line, the descriptors'.
        {8, 1 << 20, 1,
         "kodarashi: the game cannot start with 8 file descriptors (ulimit -n 8); it needs at least 24\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LimitsRefusal(c.descriptors, c.addressSpace, c.processes), c.expected)
            << c.descriptors << " " << c.addressSpace << " " << c.processes;
    }
}

}  // namespace
}  // namespace kodarashi
