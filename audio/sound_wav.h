// Writing cue sounds as WAV files: mono, 16-bit signed PCM, little-endian. Used by the
// build-time generator of the "Sounds" folder and by tests that need cue files of a known
// content. Header-only, plain C++, so the generator needs no audio library.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vornix {

inline std::string encode_wav_mono16(const std::vector<std::int16_t>& samples, int rate) {
    std::string out;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    put32(36 + data_bytes);
    out += "WAVE";
    out += "fmt ";
    put32(16);                                     // size of the PCM format block
    put16(1);                                      // PCM
    put16(1);                                      // mono
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate) * 2);   // bytes per second
    put16(2);                                      // bytes per frame
    put16(16);                                     // bits per sample
    out += "data";
    put32(data_bytes);
    for (std::int16_t s : samples) put16(static_cast<std::uint16_t>(s));
    return out;
}

// Returns false when the file cannot be written.
inline bool write_wav_mono16(const std::string& path, const std::vector<std::int16_t>& samples,
                             int rate) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    const std::string bytes = encode_wav_mono16(samples, rate);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

}  // namespace vornix
