/*
 * Simulates the sensor by exponential smoothing: both reading methods first move the one stored
 * Celsius value toward the hourly target, then return it rounded, so the state itself keeps full
 * precision.
 */
#include "basic/thermal.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "basic/local_clock.h"
#include "basic/random.h"

namespace vornix {

VornixThermal::VornixThermal(HourSource hour, DrawSource draw)
    : hour_(hour ? std::move(hour) : HourSource([] { return local_now().hour; })),
      draw_(draw ? std::move(draw) : DrawSource(random_draw)) {
    // Set here, not in the initialiser list: _current_temp_c is declared before hour_, so there
    // the call would use a source not yet constructed.
    _current_temp_c = _get_target_base();
}

double VornixThermal::_get_target_base() const {
    int hour = hour_();
    const double step = std::numbers::pi / 12;
    double angle = (hour - 10) * step;
    return 21.5 + 2.5 * std::sin(angle);
}

void VornixThermal::_update_sensor() {
    double target = _get_target_base();
    // Maps [0, 1) to [-0.05, 0.05); after the 0.05 weight, one draw shifts the reading by at most
    // 0.0025 degrees.
    double jitter = -0.05 + 0.1 * draw_();
    _current_temp_c = _current_temp_c * 0.95 + (target + jitter) * 0.05;
}

double VornixThermal::get_tic() {
    _update_sensor();
    return round_to_one_decimal(_current_temp_c);
}

double VornixThermal::get_tif() {
    _update_sensor();
    return round_to_one_decimal(_current_temp_c * 9 / 5 + 32);
}

double round_to_one_decimal(double x) {
    if (!std::isfinite(x)) return x;
    // Fixed-precision to_chars rounds the exact binary value, ties to even, as printf does.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
    double out = x;
    std::from_chars(buf, res.ptr, out);
    return out;
}

}  // namespace vornix
