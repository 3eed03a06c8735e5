// Any bytes in a braille table file must give either a handler or a refused table, never a
// crash or a hang: the text is loaded as the main window loads it, and every chord of the
// table's keys (and of a few keys that are none) is then converted.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "input/braille_input_handler.h"

namespace {

// The table is handed over as a file: an anonymous one, named only by its descriptor, so
// that no run leaves a file behind, however it ends.
int table_fd() {
    static const int fd = [] {
        const int made = memfd_create("fuzz-braille-table", MFD_CLOEXEC);
        if (made < 0) std::abort();
        return made;
    }();
    return fd;
}

const std::string& table_path() {
    static const std::string path = "/proc/self/fd/" + std::to_string(table_fd());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(table_fd(), 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(table_fd(), data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    try {
        vornix::BrailleInputHandler handler(table_path(), [](vornix::SoundRequest) {},
                                            [](const std::string&) {});
        std::vector<int> keys;
        for (const auto& [code, name] : handler.wx_key_map()) {
            keys.push_back(code);
            if (keys.size() == 8) break;
        }
        keys.push_back(-1);
        keys.push_back(0x7fffffff);
        for (unsigned mask = 0; mask < (1u << keys.size()); ++mask) {
            std::set<int> chord;
            for (size_t i = 0; i < keys.size(); ++i)
                if (mask & (1u << i)) chord.insert(keys[i]);
            (void)handler.process_chord(chord);
            if (mask % 7 == 0) handler.reset_prefix_state();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
