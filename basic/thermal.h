// The machine's built-in temperature sensor (TIC in Celsius, TIF in Fahrenheit), simulated:
// a room temperature that follows a daily curve by the local hour, with a little noise, and
// moves 5 % of the way toward its target at every reading. It has no time base: it changes
// only when it is read.
#pragma once

#include <functional>

namespace vornix {

class VornixThermal {
public:
    // The local hour 0-23. Without one, the computer's local time is used.
    using HourSource = std::function<int()>;
    // A uniform draw from [0, 1). Without one, the process's shared generator is used
    // (the one behind RND), so every reading consumes one of its draws.
    using DrawSource = std::function<double()>;

    explicit VornixThermal(HourSource hour = {}, DrawSource draw = {});

    // 21.5 + 2.5 sin((hour - 10) * pi/12): 24.0 at 16 o'clock, 19.0 at 4 o'clock.
    double _get_target_base() const;
    void _update_sensor();
    double get_tic();
    double get_tif();

    double _current_temp_c;

private:
    HourSource hour_;
    DrawSource draw_;
};

// The double nearest to the one-decimal value nearest to the exact binary value of `x`,
// ties (exact halves only) to the even digit: 0.25 gives 0.2, 2.45 (stored above) gives 2.5.
double round_to_one_decimal(double x);

}  // namespace vornix
