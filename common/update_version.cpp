/*
 * Checks and orders version texts and decides whether the version files offer something newer than
 * the running build. Validation and parsing take the same path: decode, trim, cut off a "beta"
 * suffix with its digits, then split the rest at dots into digit strings. The resulting tuples
 * sort element by element, with a release flag placed so that a beta comes before its release. The
 * search fetches and checks the stable file first, looks at the beta file on request, and compares
 * tuples at the end.
 */
#include "common/update_version.h"

#include "common/text.h"

namespace vornix {
namespace {

// A run of decimal digits (of any script, as the version pattern's \d) as ASCII digits
// without leading zeros; nothing when the run is empty or holds anything else.
std::optional<std::string> decimal_number(std::u32string_view run) {
    if (run.empty()) return std::nullopt;
    std::string digits;
    for (char32_t c : run) {
        const int value = decimal_value(c);
        if (value < 0) return std::nullopt;
        // Drops leading zeros: "007" becomes "7". A run of zeros leaves nothing, which the return
        // turns into "0". VersionTuple's comparison by length depends on this form.
        if (digits.empty() && value == 0) continue;
        digits.push_back(static_cast<char>('0' + value));
    }
    return digits.empty() ? std::string("0") : digits;
}

// Gives one piece more than there are dots, empty ones included: "1..2" has an empty middle piece
// and an empty text is one empty piece. decimal_number refuses those, which makes such texts
// invalid.
std::vector<std::u32string_view> split_at_dots(std::u32string_view text) {
    std::vector<std::u32string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find(U'.', start);
        pieces.push_back(text.substr(start, dot == std::u32string_view::npos ? dot : dot - start));
        if (dot == std::u32string_view::npos) return pieces;
        start = dot + 1;
    }
}

// Where "beta" (any letter case) begins when the text ends in it and digits; npos else.
std::size_t beta_suffix_start(std::u32string_view text) {
    std::size_t digits = text.size();
    while (digits > 0 && decimal_value(text[digits - 1]) >= 0) --digits;
    // Without a digit at the end there is no suffix, and with fewer than four characters before
    // the digits there is no room for the word. In "1.38beta12" the digits start at 8 and the word
    // at 4.
    if (digits == text.size() || digits < 4) return std::u32string_view::npos;
    const std::u32string word = to_lower(text.substr(digits - 4, 4));
    return word == U"beta" ? digits - 4 : std::u32string_view::npos;
}

// One bad piece makes the whole text fail. Short versions are filled up with "0", so "1.38" and
// "1.38.0" give the same numbers.
std::optional<std::vector<std::string>> dotted_numbers(std::u32string_view text) {
    std::vector<std::string> numbers;
    for (std::u32string_view piece : split_at_dots(text)) {
        auto number = decimal_number(piece);
        if (!number) return std::nullopt;
        numbers.push_back(std::move(*number));
    }
    while (numbers.size() < 3) numbers.push_back("0");
    return numbers;
}

}  // namespace

std::string VersionTuple::text() const {
    std::string out = "(";
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        if (i > 0) out += ", ";
        out += numbers_[i];
    }
    return out + ")";
}

// Compares numbers as text, without a limit on their size: 1.10 is above 1.9 because "10" is
// longer than "9".
std::strong_ordering VersionTuple::operator<=>(const VersionTuple& other) const {
    const std::size_t common = std::min(numbers_.size(), other.numbers_.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::string& a = numbers_[i];
        const std::string& b = other.numbers_[i];
        // Without leading zeros the longer number is the greater one.
        if (auto by_length = a.size() <=> b.size(); by_length != 0) return by_length;
        // The lengths are equal here, so the order of the characters is the order of the numbers.
        if (auto by_digits = a.compare(b) <=> 0; by_digits != 0) return by_digits;
    }
    return numbers_.size() <=> other.numbers_.size();
}

bool _is_valid_version(std::string_view v) {
    const std::u32string text = strip(utf8_to_u32(v));
    std::u32string_view numbers = text;
    const std::size_t beta = beta_suffix_start(numbers);
    if (beta != std::u32string_view::npos) numbers = numbers.substr(0, beta);
    return dotted_numbers(numbers).has_value();
}

VersionTuple _parse_ver(std::string_view v) {
    const std::u32string text = strip(utf8_to_u32(v));
    // A view into `text`, which must live as long as the view is in use.
    std::u32string_view numbers = text;
    bool is_stable = true;
    std::string beta_num(1, '0');
    // A start found here also means that at least one digit follows the word, so the beta's number
    // can be read without a further test.
    const std::size_t beta = beta_suffix_start(numbers);
    if (beta != std::u32string_view::npos) {
        // The beta form needs only digits and dots before "beta"; an empty piece there (two
        // dots in a row, a dot at an end) does not parse, as a release text with one would not.
        beta_num = *decimal_number(numbers.substr(beta + 4));
        is_stable = false;
        numbers = numbers.substr(0, beta);
    }
    auto parsed = dotted_numbers(numbers);
    // The empty tuple is the sign of failure, which find_update_candidate tests with empty()
    // before it compares.
    if (!parsed) return {};
    // A string of one character. 1.38beta1 becomes (1, 38, 0, 0, 1) and 1.38 becomes (1, 38, 0, 1,
    // 0), so the beta is below its release yet above 1.37.
    parsed->emplace_back(1, is_stable ? '1' : '0');
    parsed->push_back(beta_num);
    return VersionTuple(std::move(*parsed));
}

std::string version_file_text(std::string_view body) {
    return u32_to_utf8(strip(utf8_to_u32(body)));
}

UpdateSearchOutcome find_update_candidate(const VersionFetcher& fetch,
                                          std::string_view update_channel,
                                          std::string_view app_version) {
    const VersionFetch stable_file = fetch(STABLE_VERSION_PATH);
    if (!stable_file.body) return UpdateFetchFailed{stable_file.error};
    const std::string stable_version = version_file_text(*stable_file.body);
    if (stable_version.empty() || !_is_valid_version(stable_version)) {
        return UpdateVersionInvalid{};
    }

    std::optional<std::string> beta_version;
    if (update_channel == "beta") {
        const VersionFetch beta_file = fetch(BETA_VERSION_PATH);
        // A beta file that is missing or not a version leaves `beta_version` unset, and the search
        // goes on with the stable release alone.
        if (beta_file.body) {
            std::string text = version_file_text(*beta_file.body);
            if (!text.empty() && _is_valid_version(text)) beta_version = std::move(text);
        }
    }

    const VersionTuple cur = _parse_ver(app_version);
    const VersionTuple stable_v = _parse_ver(stable_version);
    // The running version was not checked before, so its failure shows here; the stable text has
    // already passed the same parsing.
    if (cur.empty() || stable_v.empty()) return UpdateComparisonFailed{};
    if (beta_version) {
        const VersionTuple beta_v = _parse_ver(*beta_version);
        // With 1.38beta1 running, stable 1.37 and beta 1.38beta2, the beta is offered. Once stable
        // is 1.38 the first comparison fails and the release is offered below.
        if (!beta_v.empty() && beta_v > stable_v && beta_v > cur) {
            return UpdateCandidate{*beta_version, BETA_INSTALLER_PATH};
        }
    }
    if (stable_v > cur) return UpdateCandidate{stable_version, STABLE_INSTALLER_PATH};
    return NoNewerVersion{};
}

}  // namespace vornix
