#include "basic/expression_evaluator.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>

#include "basic/boolean_evaluator.h"
#include "basic/errors.h"
#include "basic/memory_map.h"
#include "basic/random.h"
#include "basic/token_tables.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

const std::u32string EMPTY_TEXT;

std::string utf8(std::u32string_view text) { return u32_to_utf8(text); }

bool is_text_token(const Token* t, const char32_t* text) {
    return t != nullptr && t->is_text() && t->text() == text;
}

// Digits of any script (as the number reading of the machine's host language accepts
// them), with single underscores between two digits, appended to `out` as ASCII.
// Returns the number of digits read.
size_t scan_digits(std::u32string_view s, size_t& pos, std::string& out, bool hex = false,
                   bool underscore_first = false) {
    size_t count = 0;
    while (pos < s.size()) {
        char32_t c = s[pos];
        int d = decimal_value(c);
        if (d < 0 && hex) {
            if (c >= U'a' && c <= U'f') d = static_cast<int>(c - U'a') + 10;
            if (c >= U'A' && c <= U'F') d = static_cast<int>(c - U'A') + 10;
        }
        if (d >= 0) {
            out.push_back("0123456789abcdef"[d]);
            ++count;
            ++pos;
            continue;
        }
        // An underscore only between two digits (or, for hex after a prefix, before one).
        if (c == U'_' && (count > 0 || underscore_first) && pos + 1 < s.size()) {
            char32_t n = s[pos + 1];
            bool next_digit = decimal_value(n) >= 0 ||
                              (hex && ((n >= U'a' && n <= U'f') || (n >= U'A' && n <= U'F')));
            if (next_digit) {
                ++pos;
                underscore_first = false;
                continue;
            }
        }
        break;
    }
    return count;
}

std::u32string ascii_lower(std::u32string_view s) {
    std::u32string out(s);
    for (auto& c : out)
        if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    return out;
}

[[noreturn]] void throw_number_error(std::u32string_view text) {
    throw ValueError(format_message(_("Cannot convert '%s' to a number."), {utf8(text)}));
}

double to_double_checked(const BigInt& value) {
    bool overflow = false;
    double d = value.to_double(&overflow);
    if (overflow) throw OverflowError(_("Integer too large to convert to a number."));
    return d;
}

int64_t clamp_for_slices(const BigInt& value) {
    // Texts are far shorter than 2^62 characters, so clamping keeps every slice the same
    // while leaving room to add a length or negate without overflow.
    constexpr int64_t limit = int64_t{1} << 62;
    int64_t v = value.saturated_int64();
    return v > limit ? limit : (v < -limit ? -limit : v);
}

const Value& arg(const std::vector<Value>& args, size_t index) {
    if (index >= args.size()) throw IndexError(_("list index out of range"));
    return args[index];
}

double number_arg(const std::vector<Value>& args, size_t index) {
    return read_number(arg(args, index));
}

std::u32string text_arg(const std::vector<Value>& args, size_t index) {
    return value_text(arg(args, index));
}

BigInt whole_arg(const std::vector<Value>& args, size_t index) {
    return read_integer(arg(args, index));
}

std::u32string two_digits(int v) {
    std::u32string s = ascii_u32(std::to_string(v));
    return s.size() < 2 ? U"0" + s : s;
}

std::u32string padded_hex(int64_t v) {
    std::u32string s = hex_text(BigInt(v));
    return s.size() < 2 ? U"0" + s : s;
}

[[noreturn]] void domain_error() { throw ValueError(_("math domain error")); }

double checked_result(double result, double argument) {
    if (std::isinf(result) && std::isfinite(argument)) throw OverflowError(_("math range error"));
    return result;
}

double trig(double (*f)(double), double x) {
    if (std::isinf(x)) domain_error();
    return f(x);
}

double logarithm(double (*f)(double), double x) {
    if (std::isnan(x)) return x;
    if (x <= 0) domain_error();
    return f(x);
}

MemoryMap& memory_of(VornixInterpreter& interpreter) {
    if (interpreter.memory_map == nullptr) throw ValueError(_("No emulated memory is available."));
    return *interpreter.memory_map;
}

int64_t peek_address(VornixInterpreter& interpreter, const std::vector<Value>& args) {
    // An address beyond 64 bits is out of range as surely as the clamped one.
    return memory_of(interpreter).peek(whole_arg(args, 0).saturated_int64());
}

int inp_value(VornixInterpreter& interpreter, const std::vector<Value>& args) {
    auto port = static_cast<double>(whole_arg(args, 0).low_bits() & 0xFFFF);
    return interpreter._inp_port(port);
}

using Builtin = Value (*)(VornixInterpreter&, const std::vector<Value>&);

// The built-in functions that take a parenthesised argument list. DEC and HEX$ receive
// their one argument evaluated from raw tokens.
const std::unordered_map<std::u32string, Builtin>& builtins() {
    static const std::unordered_map<std::u32string, Builtin> table = {
        {U"LEN", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return static_cast<double>(text_arg(a, 0).size());
         }},
        {U"INT", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             const Value& v = arg(a, 0);
             if (is_string(v)) throw TypeError(_("INT needs a number, not a text."));
             double x = std::get<double>(v);
             if (std::isinf(x)) throw OverflowError(_("cannot convert float infinity to integer"));
             if (std::isnan(x)) throw ValueError(_("cannot convert float NaN to integer"));
             return std::floor(x);
         }},
        {U"PEEK", [](VornixInterpreter& in, const std::vector<Value>& a) -> Value {
             return static_cast<double>(peek_address(in, a));
         }},
        {U"PEEK$", [](VornixInterpreter& in, const std::vector<Value>& a) -> Value {
             return padded_hex(peek_address(in, a));
         }},
        {U"INP", [](VornixInterpreter& in, const std::vector<Value>& a) -> Value {
             return static_cast<double>(inp_value(in, a));
         }},
        {U"INP$", [](VornixInterpreter& in, const std::vector<Value>& a) -> Value {
             return padded_hex(inp_value(in, a));
         }},
        {U"LEFT$", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             std::u32string s = text_arg(a, 0);
             return slice_text(s, 0, clamp_for_slices(whole_arg(a, 1)));
         }},
        {U"RIGHT$", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             std::u32string s = text_arg(a, 0);
             int64_t count = clamp_for_slices(whole_arg(a, 1));
             // No characters from the right are none at all (a slice from -0 would be the
             // whole text); a negative count keeps the slice's own result.
             if (count == 0) return std::u32string();
             return slice_text(s, -count, std::nullopt);
         }},
        {U"MID$", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             int64_t start = clamp_for_slices(whole_arg(a, 1));
             if (start < 1) throw ValueError(_("The start position for MID$ must be greater than 0."));
             std::u32string s = text_arg(a, 0);
             int64_t length = clamp_for_slices(whole_arg(a, 2));
             return slice_text(s, start - 1, start - 1 + length);
         }},
        {U"ASC", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             std::u32string s = text_arg(a, 0);
             if (s.empty()) throw ValueError(_("The argument for ASC cannot be an empty string."));
             return static_cast<double>(s[0]);
         }},
        {U"CHR$", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             BigInt code = whole_arg(a, 0);
             int64_t c = code.saturated_int64();
             if (c < 0 || c > 255) throw ValueError(_("The argument for CHR$ must be in the range 0-255."));
             return std::u32string(1, static_cast<char32_t>(c));
         }},
        {U"VAL", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return val_function(arg(a, 0));
         }},
        {U"STR$", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return str_function(arg(a, 0));
         }},
        {U"ABS", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return std::fabs(number_arg(a, 0));
         }},
        {U"ATN", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return std::atan(number_arg(a, 0));
         }},
        {U"COS", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return trig(std::cos, number_arg(a, 0));
         }},
        {U"SIN", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return trig(std::sin, number_arg(a, 0));
         }},
        {U"TAN", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return trig(std::tan, number_arg(a, 0));
         }},
        {U"DEG", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return number_arg(a, 0) * (180.0 / std::numbers::pi);
         }},
        {U"RAD", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return number_arg(a, 0) * (std::numbers::pi / 180.0);
         }},
        {U"EXP", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             double x = number_arg(a, 0);
             return checked_result(std::exp(x), x);
         }},
        {U"LOG", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return logarithm(std::log, number_arg(a, 0));
         }},
        {U"LDE", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return logarithm(std::log10, number_arg(a, 0));
         }},
        {U"SGN", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             double x = number_arg(a, 0);
             return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
         }},
        {U"SQR", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             double x = number_arg(a, 0);
             if (x < 0) throw ValueError(_("The argument for SQR cannot be negative."));
             return std::sqrt(x);
         }},
        {U"DEC", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return to_double_checked(read_hex(text_arg(a, 0)));
         }},
        {U"HEX$", [](VornixInterpreter&, const std::vector<Value>& a) -> Value {
             return hex_text(whole_arg(a, 0));
         }},
        {U"RND", [](VornixInterpreter& in, const std::vector<Value>& a) -> Value {
             if (a.size() != 1)
                 throw ValueError(_("Function RND requires exactly 1 argument: RND(x) where x>0, x=0, or x<0."));
             double x;
             try {
                 x = read_number(a[0]);
             } catch (const ValueError&) {
                 throw ValueError(_("The argument for function RND must be a number (e.g., RND(1))."));
             }
             if (x < 0) {
                 random_reseed_from_system();
             } else if (x == 0 && in.last_rnd_value) {
                 return *in.last_rnd_value;
             }
             double draw = random_draw();
             in.last_rnd_value = draw;
             return draw;
         }},
    };
    return table;
}

// Function names of the table without a computation: their argument list is evaluated and
// dropped, and the name then stands for the variable of its key.
bool is_uncomputed_function(const std::u32string& name) {
    return name == U"DVM" || name == U"LGD" || name == U"TEC" || name == U"TEF";
}

bool is_argumentless_function(const std::u32string& name) {
    return name == U"TIME$" || name == U"DATE$" || name == U"KEY$" || name == U"POS" ||
           name == U"XPOS" || name == U"YPOS" || name == U"TIC" || name == U"TIF";
}

Value negate(const Value& v) {
    if (is_string(v)) throw TypeError(_("Type mismatch: a text cannot be negated."));
    return -std::get<double>(v);
}

[[noreturn]] void needs_numbers(const char* op) {
    throw TypeError(format_message(_("Type mismatch: operator '%s' needs two numbers."), {op}));
}

void require_numbers(const Value& a, const Value& b, const char* op) {
    if (is_string(a) || is_string(b)) needs_numbers(op);
}

[[noreturn]] void cannot_join() { throw TypeError(_("Type mismatch: '+' cannot join a text and a number.")); }

void check_joined_length(size_t length) {
    if (length > VornixInterpreter::MAX_TEXT_LENGTH) {
        throw MemoryError(format_message(_("The text is too long: a text holds at most %s characters."),
                                         {std::to_string(VornixInterpreter::MAX_TEXT_LENGTH)}));
    }
}

Value add(const Value& a, const Value& b) {
    if (is_string(a) && is_string(b)) {
        const std::u32string& left = std::get<std::u32string>(a);
        const std::u32string& right = std::get<std::u32string>(b);
        check_joined_length(left.size() + right.size());
        return left + right;
    }
    if (is_string(a) || is_string(b)) cannot_join();
    return std::get<double>(a) + std::get<double>(b);
}

Value divide(const Value& a, const Value& b) {
    if (!is_string(b) && std::get<double>(b) == 0.0) throw ZeroDivisionError(_("Division by zero."));
    require_numbers(a, b, "/");
    return std::get<double>(a) / std::get<double>(b);
}

Value power(const Value& a, const Value& b) {
    require_numbers(a, b, "^");
    double x = std::get<double>(a);
    double y = std::get<double>(b);
    if (x == 0.0 && y < 0) throw ZeroDivisionError(_("0.0 cannot be raised to a negative power"));
    if (std::isfinite(x) && x < 0 && std::isfinite(y) && y != std::floor(y))
        throw ValueError(_("A negative number cannot be raised to a fractional power."));
    double r = std::pow(x, y);
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y))
        throw OverflowError(_("Numerical result out of range."));
    return r;
}

}  // namespace

// --- Conversions ---

std::u32string value_text(const Value& value) {
    if (is_string(value)) return std::get<std::u32string>(value);
    return number_text_u32(std::get<double>(value));
}

bool value_truth(const Value& value) {
    if (is_string(value)) return !std::get<std::u32string>(value).empty();
    return std::get<double>(value) != 0.0;
}

std::optional<double> try_read_number(std::u32string_view text) {
    std::u32string s = strip(text);
    size_t pos = 0;
    std::string ascii;
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) {
        if (s[pos] == U'-') ascii.push_back('-');
        ++pos;
    }
    std::u32string word = ascii_lower(std::u32string_view(s).substr(pos));
    if (word == U"inf" || word == U"infinity") {
        double inf = std::numeric_limits<double>::infinity();
        return ascii == "-" ? -inf : inf;
    }
    if (word == U"nan") return std::numeric_limits<double>::quiet_NaN();

    size_t digits = scan_digits(s, pos, ascii);
    if (pos < s.size() && s[pos] == U'.') {
        ascii.push_back('.');
        ++pos;
        digits += scan_digits(s, pos, ascii);
    }
    if (digits == 0) return std::nullopt;
    if (pos < s.size() && (s[pos] == U'e' || s[pos] == U'E')) {
        ascii.push_back('e');
        ++pos;
        if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) {
            ascii.push_back(static_cast<char>(s[pos]));
            ++pos;
        }
        if (scan_digits(s, pos, ascii) == 0) return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    // The text is plain ASCII digits now; strtod rounds correctly, gives infinity past the
    // largest double and zero or a subnormal below the smallest. LC_NUMERIC is never set.
    errno = 0;
    return std::strtod(ascii.c_str(), nullptr);
}

double read_number(const Value& value) {
    if (!is_string(value)) return std::get<double>(value);
    const auto& text = std::get<std::u32string>(value);
    if (auto d = try_read_number(text)) return *d;
    throw_number_error(text);
}

BigInt read_integer(const Value& value) {
    if (!is_string(value)) {
        double x = std::get<double>(value);
        if (std::isinf(x)) throw OverflowError(_("cannot convert float infinity to integer"));
        if (std::isnan(x)) throw ValueError(_("cannot convert float NaN to integer"));
        return BigInt::from_double(x);
    }
    const auto& text = std::get<std::u32string>(value);
    std::u32string s = strip(text);
    size_t pos = 0;
    bool negative = false;
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) negative = s[pos++] == U'-';
    std::string ascii;
    if (scan_digits(s, pos, ascii) == 0 || pos != s.size())
        throw ValueError(format_message(_("Invalid whole number: '%s'"), {utf8(text)}));
    return *BigInt::from_digits(ascii, 10, negative);
}

BigInt read_hex(std::u32string_view text) {
    std::u32string s = strip(text);
    size_t pos = 0;
    bool negative = false;
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) negative = s[pos++] == U'-';
    bool prefix = false;
    if (pos + 1 < s.size() && s[pos] == U'0' && (s[pos + 1] == U'x' || s[pos + 1] == U'X')) {
        pos += 2;
        prefix = true;
    }
    std::string ascii;
    if (scan_digits(s, pos, ascii, true, prefix) == 0 || pos != s.size())
        throw ValueError(format_message(_("Invalid hexadecimal number: '%s'"), {utf8(text)}));
    return *BigInt::from_digits(ascii, 16, negative);
}

std::u32string hex_text(const BigInt& value) {
    std::u32string digits = ascii_u32(value.magnitude_hex());
    return value.is_negative() ? U"-" + digits : digits;
}

std::u32string slice_text(const std::u32string& text, std::optional<int64_t> a,
                          std::optional<int64_t> b) {
    const auto length = static_cast<int64_t>(text.size());
    auto place = [length](std::optional<int64_t> p, int64_t missing) {
        if (!p) return missing;
        int64_t v = *p < 0 ? *p + length : *p;
        return v < 0 ? 0 : (v > length ? length : v);
    };
    int64_t from = place(a, 0);
    int64_t to = place(b, length);
    if (to <= from) return {};
    return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

std::u32string whole_or_number_text(double value) {
    if (std::isfinite(value) && value == std::trunc(value))
        return ascii_u32(BigInt::from_double(value).to_string());
    return number_text_u32(value);
}

std::u32string str_function(const Value& value) {
    if (is_string(value)) return std::get<std::u32string>(value);
    double x = std::get<double>(value);
    std::u32string text = whole_or_number_text(x);
    return x >= 0 ? U" " + text : text;
}

double val_function(const Value& value) {
    std::u32string s;
    for (char32_t c : value_text(value))
        if (c != U' ') s.push_back(c);
    auto is_digit_at = [&s](size_t i) { return i < s.size() && decimal_value(s[i]) >= 0; };
    size_t pos = 0;
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) ++pos;
    if (is_digit_at(pos)) {
        while (is_digit_at(pos)) ++pos;
        if (pos < s.size() && s[pos] == U'.') {
            ++pos;
            while (is_digit_at(pos)) ++pos;
        }
    } else if (pos < s.size() && s[pos] == U'.' && is_digit_at(pos + 1)) {
        ++pos;
        while (is_digit_at(pos)) ++pos;
    } else {
        return 0.0;
    }
    if (pos < s.size() && (s[pos] == U'e' || s[pos] == U'E')) {
        size_t e = pos + 1;
        if (e < s.size() && (s[e] == U'+' || s[e] == U'-')) ++e;
        if (is_digit_at(e)) {
            while (is_digit_at(e)) ++e;
            pos = e;
        }
    }
    return try_read_number(std::u32string_view(s).substr(0, pos)).value_or(0.0);
}

// --- The evaluator ---

ExpressionEvaluator::ExpressionEvaluator(std::span<const Token> tokens, VariableMap& scalar_vars,
                                         ArrayMap& array_vars,
                                         MemoryMap* memory_map, VornixInterpreter& interpreter,
                                         const VariableMap* local_vars)
    : tokens_(tokens),
      scalar_vars_(scalar_vars),
      array_vars_(array_vars),
      memory_map_(memory_map),
      interpreter_(interpreter),
      local_vars_(local_vars ? local_vars : &own_locals_) {
    position_ = 0;
    current_token = nullptr;
    if (!tokens_.empty()) current_token = &tokens_[0];
}

void ExpressionEvaluator::next_token() {
    if (current_token == nullptr) return;
    ++position_;
    current_token = position_ < tokens_.size() ? &tokens_[position_] : nullptr;
}

bool ExpressionEvaluator::current_is(const char32_t* text) const {
    return is_text_token(current_token, text);
}

Value ExpressionEvaluator::parse_expression() {
    Value result = parse_term();
    while (current_is(U"+") || current_is(U"-")) {
        bool plus = current_is(U"+");
        next_token();
        Value right = parse_term();
        if (plus) {
            result = add(result, right);
        } else {
            require_numbers(result, right, "-");
            result = std::get<double>(result) - std::get<double>(right);
        }
    }
    return result;
}

void ExpressionEvaluator::append_terms(std::u32string& target) {
    std::vector<Value> pieces;
    size_t length = target.size();
    while (current_is(U"+") || current_is(U"-")) {
        const bool plus = current_is(U"+");
        next_token();
        Value right = parse_term();
        if (!plus) needs_numbers("-");
        const auto* text = std::get_if<std::u32string>(&right);
        if (!text) cannot_join();
        check_joined_length(length + text->size());
        length += text->size();
        pieces.push_back(std::move(right));
    }
    for (const Value& piece : pieces) target += std::get<std::u32string>(piece);
}

Value ExpressionEvaluator::parse_term() {
    Value result = parse_power();
    while (current_is(U"*") || current_is(U"/")) {
        bool times = current_is(U"*");
        next_token();
        Value right = parse_power();
        if (times) {
            require_numbers(result, right, "*");
            result = std::get<double>(result) * std::get<double>(right);
        } else {
            result = divide(result, right);
        }
    }
    return result;
}

Value ExpressionEvaluator::parse_power() {
    Value base = parse_factor();
    if (current_is(U"^")) {
        next_token();
        VornixInterpreter::DepthGuard guard(interpreter_);
        Value exponent = parse_power();
        return power(base, exponent);
    }
    return base;
}

Value ExpressionEvaluator::parse_factor() {
    if (current_token == nullptr) throw ValueError(_("Unexpected end of expression."));
    // The token stays valid: the list outlives the evaluator.
    const Token& token = *current_token;
    next_token();

    if (token.is_number()) {
        if (token.is_integer()) return to_double_checked(token.integer_value());
        return token.double_value();
    }
    const std::u32string& text = token.text();

    if (text == U"-") {
        VornixInterpreter::DepthGuard guard(interpreter_);
        return negate(parse_factor());
    }
    if (text == U"+") {
        // The unary plus: the value that follows, unchanged.
        VornixInterpreter::DepthGuard guard(interpreter_);
        return parse_factor();
    }
    if (text == U"%") {
        // The line splitters fold "%" and its digits into one number; this is the rest.
        if (current_token == nullptr) return 0.0;
        const Token& digits = *current_token;
        next_token();
        if (digits.is_number()) {
            if (digits.is_integer()) return to_double_checked(digits.integer_value());
            return digits.double_value();
        }
        try {
            return to_double_checked(read_hex(digits.text()));
        } catch (const ValueError&) {
            return 0.0;
        }
    }
    if (text == U"(") {
        VornixInterpreter::DepthGuard guard(interpreter_);
        Value inner = parse_expression();
        if (!current_is(U")")) {
            std::string found = current_token ? utf8(current_token->to_text()) : "None";
            throw ValueError(format_message(
                _("Expected ')', found '%s' after parenthesized expression."), {found}));
        }
        next_token();
        return inner;
    }
    if (auto number = try_read_number(text)) return *number;

    const std::u32string& upper = token.upper();
    if (_TOKEN_TYPES.CONSTANTS.count(upper)) {
        if (upper == U"PI") return std::numbers::pi;
        if (upper == U"EU") return std::numbers::e;
    }
    if (is_argumentless_function(upper)) {
        if (upper == U"TIME$") {
            LocalTime t = interpreter_.local_clock();
            return two_digits(t.hour) + U" " + two_digits(t.minute) + U" " + two_digits(t.second);
        }
        if (upper == U"DATE$") {
            LocalTime t = interpreter_.local_clock();
            std::u32string year = ascii_u32(std::to_string(t.year));
            while (year.size() < 4) year.insert(year.begin(), U'0');
            return two_digits(t.day) + U" " + two_digits(t.month) + U" " + year;
        }
        if (upper == U"KEY$")
            return interpreter_.key_callback ? interpreter_.key_callback() : std::u32string();
        if (upper == U"POS" || upper == U"XPOS")
            return static_cast<double>(interpreter_.current_print_col);
        if (upper == U"YPOS") return static_cast<double>(interpreter_.current_print_row);
        if (upper == U"TIC") return interpreter_.thermal_sensor.get_tic();
        return interpreter_.thermal_sensor.get_tif();
    }
    if (_TOKEN_TYPES.FUNCTION.count(upper)) {
        Value result = call_builtin(upper);
        if (!is_uncomputed_function(upper)) return result;
        // DVM, LGD, TEC, TEF go on as a name (steps below).
    }
    if (auto name = user_function_name(token)) return call_user_function(*name);

    if (!text.empty() && text[0] == U'"') {
        // A literal the line splitter let run to the end of the line has no closing quote;
        // its text is everything after the opening one.
        bool closed = text.size() >= 2 && text.back() == U'"';
        return text.substr(1, closed ? text.size() - 2 : std::u32string::npos);
    }
    if (current_is(U"(")) return array_element(token);
    return scalar_variable(token);
}

Value ExpressionEvaluator::call_builtin(const std::u32string& name) {
    if (!current_is(U"(")) {
        std::string func = utf8(name);
        throw ValueError(format_named(
            _("Function %(func)s requires parentheses and arguments (e.g., %(func)s(...))."),
            {{"func", func}}));
    }
    next_token();
    VornixInterpreter::DepthGuard guard(interpreter_);
    std::vector<Value> args;
    if (name == U"DEC" || name == U"HEX$") {
        // The argument is taken as raw tokens up to the ")" that closes the call, so a
        // comparison or a comma inside belongs to it and goes through the entry point.
        TokenLine raw;
        int depth = 0;
        while (current_token != nullptr) {
            if (current_is(U"(")) ++depth;
            if (current_is(U")")) --depth;
            if (depth < 0) break;
            raw.push_back(*current_token);
            next_token();
        }
        args.push_back(interpreter_._eval_expr_from_tokens(raw, local_vars_));
    } else if (!current_is(U")")) {
        args.push_back(parse_expression());
        while (current_is(U",")) {
            next_token();
            args.push_back(parse_expression());
        }
    }
    if (!current_is(U")")) {
        throw ValueError(format_message(
            _("Expected ')' at the end of the argument list for function '%s'."), {utf8(name)}));
    }
    next_token();
    if (is_uncomputed_function(name)) return 0.0;
    auto it = builtins().find(name);
    if (it == builtins().end()) return 0.0;  // LGD and friends only
    return it->second(interpreter_, args);
}

std::optional<std::u32string> ExpressionEvaluator::user_function_name(const Token& token) {
    const auto& functions = interpreter_.user_functions;
    const std::u32string& upper = token.upper();
    if (functions.count(upper)) return upper;
    if (upper == U"FN" && current_token != nullptr && current_token->is_text()) {
        const std::u32string& letters = current_token->text();
        bool all_letters = !letters.empty();
        for (char32_t c : letters) all_letters = all_letters && is_alpha(c);
        if (all_letters) {
            std::u32string joined = U"FN" + current_token->upper();
            if (functions.count(joined)) {
                next_token();
                return joined;
            }
        }
    }
    return std::nullopt;
}

Value ExpressionEvaluator::call_user_function(const std::u32string& name) {
    if (!current_is(U"(")) {
        throw ValueError(format_message(_("Expected '(' after function call '%s'."), {utf8(name)}));
    }
    next_token();
    Value argument;
    {
        VornixInterpreter::DepthGuard guard(interpreter_);
        argument = parse_expression();
    }
    if (!current_is(U")")) {
        throw ValueError(
            format_message(_("Expected ')' after argument for function '%s'."), {utf8(name)}));
    }
    next_token();
    const UserFunction& function = interpreter_.user_functions.at(name);
    VariableMap parameter{{function.param_name, std::move(argument)}};
    return interpreter_._eval_expr_from_tokens(function.expression_tokens, &parameter);
}

Value ExpressionEvaluator::array_element(const Token& token) {
    next_token();  // "("
    std::vector<int64_t> indices;
    std::optional<WrittenIndex> written;
    while (!current_is(U")")) {
        {
            VornixInterpreter::DepthGuard guard(interpreter_);
            // Beyond 64 bits an index is out of range as surely as the clamped one; the
            // message shows it as written.
            const Value index = parse_expression();
            indices.push_back(integer_index(index));
            if (!written) written = written_index(indices.size() - 1, indices.back(), index);
        }
        if (current_is(U",")) {
            next_token();
        } else if (!current_is(U")")) {
            throw ValueError(_("Expected ',' or ')' in array index list."));
        }
    }
    next_token();  // ")"
    std::u32string key = normalize_var_name(token);
    auto it = array_vars_.find(key);
    if (it == array_vars_.end()) {
        bool string_array = !token.text().empty() && token.text().back() == U'$';
        BasicArray array(std::vector<int64_t>(indices.size(), 10), string_array);
        it = array_vars_.emplace(key, std::move(array)).first;
    }
    if (written) it->second.check_written_index(indices, *written, false);
    return it->second.get_value(indices);
}

Value ExpressionEvaluator::scalar_variable(const Token& token) {
    std::u32string key = normalize_var_name(token);
    if (auto it = local_vars_->find(key); it != local_vars_->end()) return it->second;
    if (auto it = scalar_vars_.find(key); it != scalar_vars_.end()) return it->second;
    bool string_var = !token.text().empty() && token.text().back() == U'$';
    Value initial = string_var ? Value(std::u32string()) : Value(0.0);
    scalar_vars_.emplace(key, initial);
    return initial;
}

// --- The entry point ---

namespace {

bool is_comparison_operator(const Token& token) {
    if (!token.is_text()) return false;
    const auto& t = token.text();
    return t == U"=" || t == U"<" || t == U">" || t == U"<=" || t == U">=" || t == U"<>";
}

}  // namespace

Value VornixInterpreter::_eval_expr_from_tokens(const TokenLine& tokens,
                                                const VariableMap* local_vars) {
    return _eval_expr_from_span(tokens, local_vars);
}

Value VornixInterpreter::_eval_expr_from_span(std::span<const Token> tokens,
                                              const VariableMap* local_vars) {
    if (tokens.empty()) return 0.0;
    DepthGuard guard(*this);
    try {
        // Program lines hold their tokens stripped nearly always; a copy is made only when
        // some text token has white space around it.
        const auto needs_strip = [](const Token& t) {
            return t.is_text() && !t.text().empty() && (is_space(t.text().front()) || is_space(t.text().back()));
        };
        TokenLine stripped;
        std::span<const Token> list = tokens;
        if (std::any_of(tokens.begin(), tokens.end(), needs_strip)) {
            stripped.reserve(tokens.size());
            for (const Token& t : tokens) stripped.push_back(needs_strip(t) ? Token(strip(t.text())) : t);
            list = stripped;
        }

        if (list.size() == 1) {
            const Token& only = list[0];
            bool closed_literal = only.is_text() && !only.text().empty() &&
                                  only.text().front() == U'"' && only.text().back() == U'"';
            if (!closed_literal) {
                if (only.is_number()) {
                    if (only.is_integer()) return to_double_checked(only.integer_value());
                    return only.double_value();
                }
                if (auto d = try_read_number(only.text())) return *d;
                std::u32string unquoted;
                for (char32_t c : strip(only.text()))
                    if (c != U'"') unquoted.push_back(c);
                if (auto d = try_read_number(unquoted)) return *d;
            }
        }

        bool has_comparison = false;
        for (const Token& t : list) has_comparison = has_comparison || is_comparison_operator(t);
        if (has_comparison) {
            try {
                BooleanEvaluator condition(list, *this, local_vars);
                return condition.parse() ? 1.0 : 0.0;
            } catch (const ValueError&) {
                // Not a condition after all; the same tokens as an arithmetic expression.
            }
        }

        ExpressionEvaluator evaluator(list, scalar_vars, array_vars, memory_map, *this, local_vars);
        return evaluator.parse_expression();
    } catch (const std::bad_alloc&) {
        throw MemoryError(_("Out of memory."));
    } catch (const std::length_error&) {
        throw MemoryError(_("Out of memory."));
    }
}

}  // namespace vornix
