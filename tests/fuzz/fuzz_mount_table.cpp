// Any bytes in the mount table must give a drive list, never a crash or a hang: the text is
// read as the folder chooser reads /proc/self/mounts, each device's name is also taken as a
// volume label's file name and decoded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/drive_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vornix::DriveSource source;
    source.read_mount_table = [&text] { return text; };
    source.label_of = [](const std::string& device) { return vornix::decode_label_name(device); };
    for (const vornix::Drive& drive : vornix::list_drives(source)) (void)drive.row_text();
    return 0;
}
