// Any bytes in "settings.json" must give either settings or the damaged-file path, never a
// crash, a hang or an unbounded write: the text is read as the loader reads it, overlaid on
// the defaults, every known key is read through its typed handle, and the object is written
// back as the saver writes it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "common/json_read.h"
#include "common/settings_table.h"

namespace {

using namespace vornix;

void read_every_row(const Settings& settings) {
    for (std::size_t row = 0; row < SETTING_ROWS.size(); ++row) {
        switch (SETTING_ROWS[row].type) {
            case SettingType::boolean:
                (void)read_setting(settings, BoolSetting{row});
                break;
            case SettingType::integer:
                (void)read_setting(settings, IntSetting{row});
                (void)read_setting_number(settings, IntSetting{row});
                break;
            case SettingType::text:
                (void)read_setting(settings, TextSetting{row});
                (void)read_setting_choice(settings, TextSetting{row});
                break;
            case SettingType::nullable_text:
                (void)read_setting(settings, NullableTextSetting{row});
                break;
            case SettingType::folder:
                (void)read_setting(settings, FolderSetting{row});
                break;
            case SettingType::text_list:
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Settings from_file;
    try {
        from_file = parse_json<Settings>(text);
    } catch (const std::exception& error) {
        (void)json_error_text(error);
        return 0;
    }
    if (!from_file.is_object()) return 0;
    Settings settings = make_default_settings("/documents");
    for (auto& [key, value] : from_file.items()) settings[key] = value;
    read_every_row(settings);
    const std::string written = settings.dump(4, ' ', true, Settings::error_handler_t::replace);
    (void)written;
    return 0;
}
