// The ".txt" program listing: the editor's text in UTF-8 without a byte-order mark, each
// line break written as CR LF. The reader also takes a lone CR or LF as a line break and
// keeps a byte-order mark as the text's first character, so a listing written here reads
// back as the same editor text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vornix {

// A listing whose bytes are not UTF-8; what() is the translated description.
class ListingDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The editor text (UTF-8, "\n" line breaks) of a listing's bytes. Throws ListingDecodeError
// on an overlong form, a surrogate, a value above U+10FFFF or a cut-off sequence.
std::string decode_listing(std::string_view bytes);

// The listing's bytes for an editor text: every "\n" becomes CR LF, nothing else changes.
std::string encode_listing(std::string_view editor_text);

}  // namespace vornix
