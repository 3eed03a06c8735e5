// Byte strings written as hexadecimal text in the byte-level tests: "96 20 41" and back.
#pragma once

#include <sstream>
#include <string>

#include "basic/code_page.h"

namespace vornix {

inline Bytes hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out.push_back(static_cast<unsigned char>(std::stoul(byte, nullptr, 16)));
    return out;
}

inline std::string hex_of(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace vornix
