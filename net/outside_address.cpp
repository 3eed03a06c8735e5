/*
 * Decides whether an address from outside may be fetched and in what form, and builds the base
 * address of the web server. resolve_outside_address trims the text and lets has_scheme choose
 * between two paths. An absolute address is escaped and then judged by the parts curl's URL parser
 * finds in it. A relative one is cut at each "/", and every segment is escaped and checked before
 * it joins the base folder, so one bad segment refuses the whole address. server_base_address
 * works apart from this, from the environment and the settings.
 */
#include "net/outside_address.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vornix {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowered, so `prefix` must already be in lower case or it can never match.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

// ASCII only, whatever the locale: the bytes of an accented letter fail here and are escaped one
// by one, "á" as "%C3%A1".
bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_unreserved(char c) { return is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The byte comes in unsigned because a negative char would index outside HEX. 0xC3 gives HEX[12]
// and HEX[3], so "%C3".
void append_escape(std::string& out, unsigned char c) {
    static const char HEX[] = "0123456789ABCDEF";
    out += '%';
    out += HEX[c >> 4];
    out += HEX[c & 15];
}

// Whether `text` begins with a URI scheme and its ":" before any "/", "?" or "#".
bool has_scheme(std::string_view text) {
    // A scheme starts with a letter, so "1:x" counts as relative, while "a:b" counts as absolute
    // and is then refused for not being HTTPS.
    if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')))
        return false;
    for (char c : text) {
        if (c == ':') return true;
        if (!(is_alnum(c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return false;
}

// Whether a decoded segment holds ".." between the separators a server may also read in
// it: an escaped "/", or "\\", which servers on some systems take for "/".
bool climbs_inside(std::string_view decoded) {
    std::size_t start = 0;
    while (start <= decoded.size()) {
        // npos is the largest size_t, so min picks the nearer separator and gives npos only when
        // neither is left. "..%5Cx" arrives decoded as "..\x", whose first piece is "..".
        const std::size_t end = std::min(decoded.find('/', start), decoded.find('\\', start));
        const std::size_t stop = end == std::string_view::npos ? decoded.size() : end;
        if (decoded.substr(start, stop - start) == "..") return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

// One relative segment, escaped; none for "." or "..", also when written with escapes or
// hidden between an escaped "/" or a "\\".
std::optional<std::string> escape_segment(std::string_view segment) {
    std::string out;
    std::string decoded;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        const char c = segment[i];
        // A valid escape is copied as it stands, so it is not escaped twice. A "%" without two hex
        // digits after it falls to the last branch: "50%" becomes "50%25".
        if (c == '%' && i + 2 < segment.size() && is_hex(segment[i + 1]) &&
            is_hex(segment[i + 2])) {
            out.append(segment.substr(i, 3));
            decoded += static_cast<char>(std::strtol(std::string(segment.substr(i + 1, 2)).c_str(),
                                                     nullptr, 16));
            i += 2;
        } else if (is_unreserved(c)) {
            out += c;
            decoded += c;
        } else {
            append_escape(out, static_cast<unsigned char>(c));
            decoded += c;
        }
    }
    // The check reads the decoded text, because "%2e%2e" would pass as harmless in its escaped
    // form. A name such as "a..b" is let through, since only a whole piece equal to ".." counts.
    if (decoded == "." || climbs_inside(decoded)) return std::nullopt;
    return out;
}

std::optional<std::string> resolve_relative(std::string_view address, std::string_view base) {
    while (!address.empty() && address.front() == '/') address.remove_prefix(1);
    std::string out(base);
    std::size_t start = 0;
    // "<=" lets the empty segment after a final "/" run too, and lets an empty address return the
    // base unchanged.
    while (start <= address.size()) {
        const std::size_t slash = address.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? address.size() : slash;
        auto segment = escape_segment(address.substr(start, end - start));
        if (!segment) return std::nullopt;
        out += *segment;
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

// An absolute HTTPS address, with the bytes no address may hold escaped, as curl parses it.
std::optional<std::string> resolve_absolute(std::string_view address) {
    std::string escaped;
    for (char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        // "%" is not in this list, so escapes already in the address survive, and "?" and "#" keep
        // their meaning.
        if (c <= 0x20 || c >= 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '\\' ||
            ch == '^' || ch == '`' || ch == '{' || ch == '|' || ch == '}') {
            append_escape(escaped, c);
        } else {
            escaped += ch;
        }
    }
    std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
    if (!url) return std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, escaped.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* scheme = nullptr;
    char* host = nullptr;
    char* full = nullptr;
    std::optional<std::string> result;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        std::string_view(scheme) == "https" && *host &&
        curl_url_get(url.get(), CURLUPART_URL, &full, 0) == CURLUE_OK) {
        result = full;
    }
    // Strings from curl_url_get belong to the caller. Those never reached in the chain above are
    // still null, which curl_free accepts; `result` holds its own copy by now.
    curl_free(scheme);
    curl_free(host);
    curl_free(full);
    return result;
}

// A host name or address with an optional port: letters, digits, ".", "-", and one ":"
// before the digits of the port; IPv6 literals in brackets.
bool is_valid_host(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    std::string_view name = host;
    std::string_view port;
    if (host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        for (char c : host.substr(1, close - 1)) {
            if (!(is_hex(c) || c == ':' || c == '.')) return false;
        }
        // The bracketed part is already checked, and its ":" would fail the loop over `name`.
        // "[::1]:8443" leaves an empty name and the port "8443".
        name = {};
        const auto rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
            if (port.empty()) return false;
        }
    } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        // Only the first ":" splits, so an IPv6 address without brackets fails: "::1" has an empty
        // name, and "a:1:2" has the port "1:2", which is not all digits.
        port = host.substr(colon + 1);
        if (name.empty() || port.empty()) return false;
    }
    for (char c : name) {
        if (!(is_alnum(c) || c == '.' || c == '-')) return false;
    }
    if (port.size() > 5) return false;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::string server_base_address(const Settings& settings) {
    if (const char* env = std::getenv("VORNIX_SERVER"); env && starts_with_ci(env, "https://")) {
        std::string base(env);
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base;
    }
    // A setting that is not a plain host, such as one with a "/" or "@" in it, is passed over for
    // the built-in host.
    const std::string host = read_setting(settings, setting::server_host);
    if (is_valid_host(host)) return "https://" + host;
    return "https://" + std::string(setting::server_host.info().default_text);
}

std::string server_address(const Settings& settings, std::string_view path) {
    return server_base_address(settings) + std::string(path);
}

std::optional<std::string> resolve_outside_address(std::string_view address,
                                                   std::string_view base_folder) {
    address = trim(address);
    if (has_scheme(address)) {
        // "https:///path" would make its first segment the host.
        if (!starts_with_ci(address, "https://") || address.size() == 8 || address[8] == '/')
            return std::nullopt;
        return resolve_absolute(address);
    }
    // "//example.org/x" also ends up here, so it names a path inside the folder and not another
    // host.
    return resolve_relative(address, base_folder);
}

}  // namespace vornix
