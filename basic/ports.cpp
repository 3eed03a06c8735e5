// The emulated HD64180's 16-bit I/O space as INP, INP$ and OUT see it. The devices behind
// the ports are not emulated: the last value written to each port is kept, the input-only
// devices the system lacks read 0, the real-time clock reads the local time, and the
// power-strobe ports switch the machine off.
#include <cmath>

#include "basic/errors.h"
#include "basic/operators.h"
#include "basic/interpreter_core.h"
#include "basic/bigint.h"
#include "common/i18n.h"

namespace vornix {
namespace {

constexpr int RTC_FIRST = 0x90;
constexpr int RTC_LAST = 0x97;

// Truncation toward zero, then the low `bits` bits in two's complement. Infinity and
// not-a-number have no whole value and are refused as integer reading refuses them.
int low_bits_of(double x, int bits) {
    raise_if_refused(whole_number_refusal(x));
    uint64_t raw = BigInt::from_double(x).low_bits();
    return static_cast<int>(raw & ((uint64_t{1} << bits) - 1));
}

bool is_power_strobe(int port) { return port >= 0xB8 && port <= 0xBF; }

[[noreturn]] void power_strobe_shutdown() {
    throw BasicShutdown(_("System shutdown via power strobe port $B8."));
}

// The eight clock registers $90..$97 from the local time, plain binary (not BCD).
std::array<int, 8> clock_registers(const LocalTime& t) {
    return {t.microsecond / 10000, t.hour, t.minute, t.second,
            t.month, t.day, t.year % 100, t.weekday};
}

}  // namespace

int InterpreterCore::_inp_port(double port_value) {
    const int port = low_bits_of(port_value, 16);
    if (is_power_strobe(port)) power_strobe_shutdown();

    if (port == RTC_FIRST) {
        _rtc_latch = clock_registers(local_clock());
        return (*_rtc_latch)[0];
    }
    if (port > RTC_FIRST && port <= RTC_LAST) {
        if (auto it = port_state.find(port); it != port_state.end()) return it->second;
        if (_rtc_latch) return (*_rtc_latch)[port - RTC_FIRST];
        return clock_registers(local_clock())[port - RTC_FIRST];
    }
    // rtc_status, the braille keyboard and the analogue inputs: devices without a model,
    // which read as idle whatever was written.
    if (port == 0x290 || port == 0x89 || port == 0x8A || port == 0x8C ||
        (port >= 0xA8 && port <= 0xAF)) {
        return 0;
    }
    // Clock RAM $190..$197 and every other port: the last value written, else 0.
    auto it = port_state.find(port);
    return it == port_state.end() ? 0 : it->second;
}

void InterpreterCore::_out_port(double port_value, double value) {
    const int port = low_bits_of(port_value, 16);
    if (is_power_strobe(port)) power_strobe_shutdown();
    port_state[port] = low_bits_of(value, 8);
}

}  // namespace vornix
