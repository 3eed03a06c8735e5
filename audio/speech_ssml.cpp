/*
 * Builds the small SSML documents handed to the voices and reads such documents back by plain
 * scanning for tags, without an XML parser. On the way out, a pitch number becomes a percentage,
 * plain text is escaped, and both go into the fixed wrapper. On the way in, one scan checks
 * nesting and extracts the spoken text and first pitch, while another rewrites pitch attributes
 * and copies the rest unchanged. The functions keep no state between calls.
 */
#include "audio/speech_ssml.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "common/text.h"

namespace vornix {
namespace {

int rounded_clamped_delta(double steps) {
    if (!std::isfinite(steps)) throw std::invalid_argument("The pitch is not a number.");
    // nearbyint rounds in the default mode, to nearest with halves to even.
    double delta = std::nearbyint(-2.0 * steps);
    // Clamped while still a double, so that a huge period cannot overflow the conversion to int.
    return static_cast<int>(std::clamp(delta, -40.0, 40.0));
}

// The search resumes after the inserted text; otherwise replacing "&" with "&amp;" would find its
// own ampersand forever. `from` must not be empty.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// Decodes in a single pass, so "&amp;lt;" yields the text "&lt;" and not "<". Anything not
// recognized is copied as it stands, ampersand included.
std::string decode_entities(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            size_t semi = text.find(';', i);
            // Limits the name to nine characters, so a stray ampersand is not paired with a
            // semicolon far along in the text.
            if (semi != std::string::npos && semi - i <= 10) {
                std::string name = text.substr(i + 1, semi - i - 1);
                static const std::pair<const char*, const char*> named[] = {
                    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
                bool done = false;
                for (auto [n, v] : named) {
                    if (name == n) {
                        out += v;
                        done = true;
                    }
                }
                if (!done && name.size() > 1 && name[0] == '#') {
                    char* end = nullptr;
                    long code = name[1] == 'x' ? std::strtol(name.c_str() + 2, &end, 16)
                                               : std::strtol(name.c_str() + 1, &end, 10);
                    // The whole number must be consumed and lie within the Unicode range. "&#x41;"
                    // gives "A"; "&#x;" parses as 0 and stays undecoded.
                    if (end && *end == '\0' && code > 0 && code < 0x110000) {
                        out += u32_to_utf8(static_cast<char32_t>(code));
                        done = true;
                    }
                }
                if (done) {
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

// The value of attribute `name` inside the tag text `tag` ("prosody pitch="20%""), or "".
std::string attribute_value(const std::string& tag, const std::string& name) {
    for (size_t pos = tag.find(name); pos != std::string::npos; pos = tag.find(name, pos + 1)) {
        // The name must start the tag text or follow white space, so a longer attribute that
        // merely ends in it is passed over. The check for '=' below likewise rejects longer names
        // that begin with it.
        if (pos > 0 && !std::isspace(static_cast<unsigned char>(tag[pos - 1]))) continue;
        size_t eq = tag.find_first_not_of(" \t\r\n", pos + name.size());
        if (eq == std::string::npos || tag[eq] != '=') continue;
        size_t quote = tag.find_first_not_of(" \t\r\n", eq + 1);
        if (quote == std::string::npos || (tag[quote] != '"' && tag[quote] != '\'')) continue;
        size_t close = tag.find(tag[quote], quote + 1);
        if (close == std::string::npos) continue;
        return tag.substr(quote + 1, close - quote - 1);
    }
    return "";
}

bool is_prosody(const std::string& element) {
    return element == "prosody" || element == "sapi:prosody";
}

}  // namespace

int pitch_delta_for_period(double pitch_period) { return rounded_clamped_delta(pitch_period - 56); }

int pitch_delta_for_setting(double voice_pitch) { return rounded_clamped_delta(voice_pitch - 10); }

std::string pitch_attribute(int delta) { return std::to_string(delta) + "%"; }

std::string escape_ssml_text(const std::string& text) {
    std::string out = text;
    // The ampersand goes first: done last, it would turn the "&lt;" made from "<" into "&amp;lt;".
    replace_all(out, "&", "&amp;");
    replace_all(out, "<", "&lt;");
    replace_all(out, ">", "&gt;");
    return out;
}

// The body is inserted as it is, so plain text must have been escaped by the caller.
std::string wrap_in_prosody(const std::string& pitch, const std::string& body) {
    return "<speak version=\"1.0\"><prosody pitch=\"" + pitch + "\">" + body +
           "</prosody></speak>";
}

std::string blocking_document(const std::string& payload, bool is_ssml, const std::string& pitch) {
    if (is_ssml) {
        if (payload.find("<prosody") != std::string::npos ||
            payload.find("<sapi:prosody") != std::string::npos) {
            return payload;
        }
        return wrap_in_prosody(pitch, payload);
    }
    return wrap_in_prosody(pitch, escape_ssml_text(payload));
}

// Keeps a stack of open element names; a closing tag must match the top. An error found during the
// scan returns at once with `spoken` still empty, whereas elements left open at the end clear only
// `well_formed` and the text is still delivered.
SsmlSummary summarize_ssml(const std::string& document) {
    SsmlSummary summary;
    std::vector<std::string> open;
    std::string text;
    bool pitch_found = false;
    size_t i = 0;
    while (i < document.size()) {
        if (document[i] != '<') {
            text += document[i++];
            continue;
        }
        // Tested before the general search for '>', because a comment may contain that character
        // itself.
        if (document.compare(i, 4, "<!--") == 0) {
            size_t end = document.find("-->", i + 4);
            if (end == std::string::npos) { summary.well_formed = false; return summary; }
            i = end + 3;
            continue;
        }
        size_t close = document.find('>', i);
        if (close == std::string::npos) { summary.well_formed = false; return summary; }
        std::string tag = document.substr(i + 1, close - i - 1);
        i = close + 1;
        if (!tag.empty() && (tag[0] == '?' || tag[0] == '!')) continue;
        bool closing = !tag.empty() && tag[0] == '/';
        bool self_closing = !tag.empty() && tag.back() == '/';
        std::string body = closing ? tag.substr(1) : self_closing ? tag.substr(0, tag.size() - 1) : tag;
        size_t name_end = body.find_first_of(" \t\r\n");
        std::string name = body.substr(0, name_end);
        if (name.empty()) { summary.well_formed = false; return summary; }
        if (closing) {
            if (open.empty() || open.back() != name) { summary.well_formed = false; return summary; }
            open.pop_back();
            continue;
        }
        // The first prosody element settles the matter even if it has no pitch attribute: the
        // result is then "", and later elements are not consulted.
        if (is_prosody(name) && !pitch_found) {
            summary.pitch = attribute_value(body, "pitch");
            pitch_found = true;
        }
        if (!self_closing) open.push_back(name);
    }
    summary.well_formed = open.empty();
    // Decoded only after the tags are gone, so an escaped "&lt;" in the text is never taken for
    // the start of a tag.
    summary.spoken = decode_entities(text);
    return summary;
}

std::string sign_relative_pitches(const std::string& document) {
    std::string out;
    size_t i = 0;
    while (i < document.size()) {
        size_t lt = document.find('<', i);
        // Without another complete tag the loop ends, and the remainder from `i` is appended
        // unchanged below.
        if (lt == std::string::npos) break;
        size_t gt = document.find('>', lt);
        if (gt == std::string::npos) break;
        out.append(document, i, lt - i);
        std::string tag = document.substr(lt, gt - lt + 1);
        // The tag text still ends in '>', so this search always finds something. For a closing tag
        // it stops at the slash, giving an empty name that is not prosody.
        size_t name_end = tag.find_first_of(" \t\r\n/>", 1);
        if (is_prosody(tag.substr(1, name_end - 1))) {
            for (const char* quote : {"pitch=\"", "pitch='"}) {
                size_t pos = tag.find(quote);
                if (pos == std::string::npos) continue;
                size_t value = pos + 7;
                // Both patterns are seven characters long with the quote mark last, so quote[6] is
                // the mark that must also close the value.
                size_t end = tag.find(quote[6], value);
                // An empty value is skipped here, which keeps back() and v[0] below valid.
                if (end == std::string::npos || end == value) continue;
                std::string v = tag.substr(value, end - value);
                // Only a value starting with a digit gets the sign: "12%" becomes "+12%", while
                // "-40%", "+5%" and words such as "high" stay.
                if (v.back() == '%' && std::isdigit(static_cast<unsigned char>(v[0]))) {
                    tag.insert(value, "+");
                }
            }
        }
        out += tag;
        i = gt + 1;
    }
    out.append(document, i, std::string::npos);
    return out;
}

std::vector<VoiceToken> filter_voices(const std::vector<VoiceToken>& voices,
                                      const std::string& required) {
    if (required.empty()) return voices;
    std::vector<VoiceToken> found;
    const std::string prefix = "Name=";
    // The prefix is optional, so a bare name works like "Name=" followed by it. Names must match
    // exactly; duplicates are all kept in their order, and no match gives an empty list.
    std::string name = required.rfind(prefix, 0) == 0 ? required.substr(prefix.size()) : required;
    for (const auto& token : voices) {
        if (token.name == name) found.push_back(token);
    }
    return found;
}

}  // namespace vornix
