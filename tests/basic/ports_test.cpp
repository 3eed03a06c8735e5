/*
 * Checks the interpreter's port reads and writes by calling _out_port and _inp_port directly, and
 * once through INP in an expression. The cases pin down which ports keep a byte, how operands are
 * reduced, which range raises a shutdown, and when the registers at $90 to $97 come from a
 * snapshot. The fixture supplies the clock, so a test moves time by assigning fields of now_.
 */
#include <gtest/gtest.h>

#include "eval_test_support.h"

namespace vornix {
namespace {

using test::error_of;

class Ports : public test::EvalFixture {
protected:
    Ports() {
        // The lambda reads now_ at each call, so a field changed mid-test shows at the next clock
        // read.
        interp_.local_clock = [this] { return now_; };
        now_.year = 2025, now_.month = 4, now_.day = 3;
        // Register $90 gives hundredths: 678901 microseconds / 10000 truncates to 67.
        now_.hour = 13, now_.minute = 14, now_.second = 15, now_.microsecond = 678901;
        now_.weekday = 3;
    }
    LocalTime now_;
};

TEST_F(Ports, WrittenValuesReadBackWhereADeviceKeepsThem) {
    struct Case {
        int port;
        int reads_back;
    };
    // Ports of devices without a model read 0 whatever was written.
    const Case cases[] = {{0x290, 0}, {0x89, 0}, {0x8A, 0}, {0x8C, 0}, {0xA8, 0}, {0xAF, 0},
                          {0x190, 7}, {0x197, 7}, {0x98, 7}, {0x1234, 7}, {0x00, 7}, {0x291, 7},
                          {0x88, 7}, {0xB0, 7}, {0xA0, 7}};
    for (const auto& c : cases) {
        interp_._out_port(c.port, 7);
        EXPECT_EQ(interp_._inp_port(c.port), c.reads_back) << std::hex << c.port;
    }
    EXPECT_EQ(interp_._inp_port(0x4321), 0);  // never written
    EXPECT_EQ(interp_._inp_port(0x195), 0);
}

TEST_F(Ports, PortsAndValuesAreReducedNotRefused) {
    struct Case {
        double port;
        double value;
        int stored_port;
        int stored_value;
    };
    // Fractions are dropped toward zero first, then the port keeps 16 bits and the value 8: 300
    // becomes 300 - 256 = 44, and -3.9 becomes -3, then 253.
    const Case cases[] = {
        {0x1234, 300, 0x1234, 44},  {0x1234, -1, 0x1234, 255}, {0x1234, 256, 0x1234, 0},
        {0x1234, 3.9, 0x1234, 3},   {0x1234, -3.9, 0x1234, 253}, {-1, 1, 0xFFFF, 1},
        {65536 + 0x1235, 2, 0x1235, 2}, {0x1236 + 0.7, 5, 0x1236, 5},
        {1e20, 9, 0, 9},  // 10^20 = 0x56BC75E2D63100000: its low 16 bits are 0
    };
    for (const auto& c : cases) {
        // Emptied for each case so that begin() below is the entry just written.
        interp_.port_state.clear();
        interp_._out_port(c.port, c.value);
        ASSERT_EQ(interp_.port_state.size(), 1u);
        EXPECT_EQ(interp_.port_state.begin()->first, c.stored_port) << c.port;
        EXPECT_EQ(interp_.port_state.begin()->second, c.stored_value) << c.value;
    }
    // Infinity has no integer part to reduce, so it raises instead of wrapping.
    EXPECT_EQ(error_of([&] { interp_._out_port(1, 1.0 / 0.0); }).first, "OverflowError");
}

TEST_F(Ports, PowerStrobeShutsDownAndStoresNothing) {
    // The last port wraps to 0xB8, so the range check must follow the 16-bit reduction.
    for (int port : {0xB8, 0xBB, 0xBF, 0xB8 + 65536}) {
        auto [kind, message] = error_of([&] { interp_._inp_port(port); });
        EXPECT_EQ(kind, "BasicShutdown");
        EXPECT_EQ(message, "System shutdown via power strobe port $B8.");
        EXPECT_EQ(error_of([&] { interp_._out_port(port, 1); }).first, "BasicShutdown");
    }
    EXPECT_TRUE(interp_.port_state.empty());
    EXPECT_EQ(error_of([&] { eval("INP(%B8)"); }).first, "BasicShutdown");
    // The ports on either side of the range read normally.
    EXPECT_EQ(interp_._inp_port(0xB7), 0);
    EXPECT_EQ(interp_._inp_port(0xC0), 0);
}

TEST_F(Ports, ClockRegistersFollowTheLatch) {
    // Before any read of $90 every register reads the clock afresh.
    EXPECT_EQ(interp_._inp_port(0x91), 13);
    now_.hour = 14;
    EXPECT_EQ(interp_._inp_port(0x91), 14);
    EXPECT_FALSE(interp_._rtc_latch.has_value());

    // Reading $90 latches all eight registers.
    EXPECT_EQ(interp_._inp_port(0x90), 67);
    now_.hour = 15;
    now_.minute = 59;
    // Hour and minute stay 14 and 14 from the snapshot although the clock now says 15:59; the year
    // is 2025 modulo 100.
    const int expected[] = {14, 14, 15, 4, 3, 25, 3};
    for (int r = 0x91; r <= 0x97; ++r) EXPECT_EQ(interp_._inp_port(r), expected[r - 0x91]) << r;
    EXPECT_EQ(interp_._inp_port(65536 + 0x90), 67);  // a new snapshot, same hundredths
    EXPECT_EQ(interp_._inp_port(0x91), 15);

    // A written register wins over the latch and the clock until the full reset.
    interp_._out_port(0x91, 5);
    EXPECT_EQ(interp_._inp_port(0x91), 5);
    interp_._out_port(0x90, 99);
    EXPECT_EQ(interp_._inp_port(0x90), 67);  // $90 always takes a new snapshot
    // A soft reset keeps the written 5; only reset() drops it along with the latch, so the last
    // read gives the clock's hour, 15.
    interp_._soft_reset();
    EXPECT_EQ(interp_._inp_port(0x91), 5);
    interp_.reset();
    EXPECT_FALSE(interp_._rtc_latch.has_value());
    EXPECT_EQ(interp_._inp_port(0x91), 15);
}

}  // namespace
}  // namespace vornix
