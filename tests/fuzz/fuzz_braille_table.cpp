// Any bytes in a braille table file must give either a handler or a refused table, never a
// crash or a hang: the text is loaded as the main window loads it, and every chord of the
// table's keys (and of a few keys that are none) is then converted.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "input/braille_input_handler.h"

namespace {

const std::string& table_path() {
    static const std::string path = [] {
        std::string tmpl = "/tmp/fuzz-braille-XXXXXX";
        const int fd = mkstemp(tmpl.data());
        if (fd < 0) std::abort();
        close(fd);
        return tmpl;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(table_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
