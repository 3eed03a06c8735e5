/*
 * Checks the simulated temperature sensor with an hour and a random draw supplied by the test,
 * which makes every reading repeatable. The sensor starts at the target for its hour, and later
 * updates move the held temperature towards the current target. The tests cover the target, the
 * readings in both units, the limit on jitter and the rounding helper, and finally the TIC and TIF
 * expressions of an interpreter.
 */
#include "basic/thermal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "eval_test_support.h"

namespace vornix {
namespace {

TEST(Thermal, TargetFollowsTheHour) {
    struct Case {
        int hour;
        double target;
    };
    // The highest and lowest of these targets lie twelve hours apart, and the hours midway between
    // them give the mean, (24 + 19) / 2 = 21.5.
    const Case cases[] = {{16, 24.0}, {4, 19.0}, {10, 21.5}, {22, 21.5}};
    for (const auto& c : cases) {
        VornixThermal sensor([&] { return c.hour; }, [] { return 0.5; });
        EXPECT_NEAR(sensor._get_target_base(), c.target, 1e-12) << c.hour;
        EXPECT_EQ(sensor._current_temp_c, sensor._get_target_base());
    }
}

TEST(Thermal, FirstReadingAtFourOClockInTheAfternoon) {
    for (double r : {0.0, 0.5, 0.999999}) {
        VornixThermal sensor([] { return 16; }, [r] { return r; });
        EXPECT_EQ(sensor.get_tic(), 24.0) << r;
    }
}

TEST(Thermal, FahrenheitOfTwentyOneAndAHalf) {
    // Draw 0.5 gives no jitter; at 10 o'clock the target is 21.5 and so stays the reading.
    VornixThermal sensor([] { return 10; }, [] { return 0.5; });
    sensor._current_temp_c = 21.5;
    EXPECT_EQ(sensor.get_tif(), 70.7);
}

TEST(Thermal, SettledReadingsDifferByATenthAtMost) {
    double r = 0.0;
    // The draw is kept outside the lambda and steps through 0.37, 0.74, 0.11 and so on, so the
    // jitter varies but is the same on every run.
    VornixThermal sensor([] { return 16; }, [&r] { r = std::fmod(r + 0.37, 1.0); return r; });
    double previous = sensor.get_tic();
    for (int i = 0; i < 200; ++i) {
        double next = sensor.get_tic();
        EXPECT_LE(std::fabs(next - previous), 0.1 + 1e-9);
        previous = next;
    }
}

TEST(Thermal, ApproachesANewTargetGradually) {
    int hour = 10;
    VornixThermal sensor([&hour] { return hour; }, [] { return 0.5; });
    // The sensor was built at the target for 10 o'clock and reads the hour by reference, so this
    // change opens the gap that the loop closes.
    hour = 11;
    const double target = sensor._get_target_base();
    int readings = 0;
    while (std::fabs(target - sensor._current_temp_c) >= 0.1) {
        sensor._update_sensor();
        ++readings;
    }
    EXPECT_EQ(readings, 37);
}

TEST(Thermal, RoundsTheExactBinaryValue) {
    // 0.25 is an exact tie and goes to the even digit. 0.35 is stored slightly below its decimal
    // value and falls to 0.3, while 2.45 is stored slightly above and rises to 2.5.
    EXPECT_EQ(round_to_one_decimal(0.25), 0.2);
    EXPECT_EQ(round_to_one_decimal(0.35), 0.3);
    EXPECT_EQ(round_to_one_decimal(2.45), 2.5);
    EXPECT_EQ(round_to_one_decimal(-2.45), -2.5);
    EXPECT_EQ(round_to_one_decimal(70.7), 70.7);
}

TEST(Thermal, TicAndTifThroughExpressions) {
    TestInterpreter interp;
    interp.thermal_sensor = VornixThermal([] { return 16; }, [] { return 0.5; });
    EXPECT_EQ(std::get<double>(interp._eval_expr_from_tokens(test::tokens_of("TIC"))), 24.0);
    EXPECT_EQ(std::get<double>(interp._eval_expr_from_tokens(test::tokens_of("TIF"))), 75.2);
    // The sensor keeps its temperature across resets.
    interp.thermal_sensor._current_temp_c = 30.0;
    interp.reset();
    EXPECT_EQ(interp.thermal_sensor._current_temp_c, 30.0);
}

}  // namespace
}  // namespace vornix
