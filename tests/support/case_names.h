// Names of parameterised cases in the test list: stable from one discovery to the next and
// readable, where gtest would otherwise print a case's bytes (heap addresses among them).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace vornix::test_names {

// The case's index, then the letters and digits of `text` with one '_' for each run of
// anything else: "3_A_B_C" for case 3 written "A,B;C". The index keeps two cases apart whose
// texts differ only in punctuation.
inline std::string case_name(size_t index, std::string_view text) {
    std::string name = std::to_string(index);
    bool gap = true;
    for (unsigned char c : text) {
        if (name.size() > 48) break;
        if (std::isalnum(c)) {
            if (gap) name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// A name generator for INSTANTIATE_TEST_SUITE_P: the case named by `text_of(param)`.
template <typename TextOf>
auto named_by(TextOf text_of) {
    return [text_of](const auto& info) { return case_name(info.index, text_of(info.param)); };
}

}  // namespace vornix::test_names
