// Placeholder bodies of the two loading steps that belong to DATA and to the program image;
// their full versions replace this file.
#include "basic/vornix_interpreter.h"

namespace vornix {

// Collects the program's DATA constants into data_values (none collected here).
void VornixInterpreter::_preprocess_data_statements() {}

// Writes the program image from PROGRAM_RAM_BASE; here the image is only marked as not
// matching the program.
void VornixInterpreter::_sync_program_to_memory_map() {
    _program_ram_valid = false;
    _program_ram_dirty = false;
    _program_ram_end_exclusive.reset();
}

}  // namespace vornix
