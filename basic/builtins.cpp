/*
 * Finds and computes the built-in functions. builtin_function looks a word up in a table built
 * once from ENTRIES, and the caller runs the function found with the arguments it has collected in
 * a BuiltinArguments, which keeps each one as a pointer to the caller's value or as a value of its
 * own. The numeric entries go through numeric_function, which answers with a refusal code that the
 * entry then raises. Functions without an argument list skip the table and read the interpreter's
 * clock, keyboard, print position and sensor. The last RND value lives in the interpreter, so it
 * outlasts the call.
 */
#include "basic/builtins.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "basic/errors.h"
#include "basic/memory_map.h"
#include "basic/random.h"
#include "basic/value_conversions.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

// A value of 10^30 saturates to 2^63 - 1 and then becomes 2^62. With start and count both at the
// limit, MID$ computes 2^62 - 1 + 2^62 = 2^63 - 1, which still fits.
int64_t clamp_for_slices(const BigInt& value) {
    // Texts are far shorter than 2^62 characters, so clamping keeps every slice the same
    // while leaving room to add a length or negate without overflow.
    constexpr int64_t limit = int64_t{1} << 62;
    int64_t v = value.saturated_int64();
    return v > limit ? limit : (v < -limit ? -limit : v);
}

const Value& arg(const BuiltinArguments& args, size_t index) { return args.at(index); }

double number_arg(const BuiltinArguments& args, size_t index) { return read_number(args.at(index)); }

const std::u32string& text_arg(BuiltinArguments& args, size_t index) { return args.text(index); }

BigInt whole_arg(const BuiltinArguments& args, size_t index) { return read_integer(args.at(index)); }

// read_integer of the argument clamped as clamp_for_slices clamps it; a number of moderate
// size skips the big integer.
int64_t slice_arg(const BuiltinArguments& args, size_t index) {
    // The short way cuts the fraction off, so 2.9 becomes 2. Its bound of 4.6e18 lies just below
    // 2^62, about 4.61e18, so its result needs no clamping; texts, infinities and larger numbers
    // take the way through read_integer.
    const Value& value = args.at(index);
    if (const double* number = std::get_if<double>(&value))
        if (const std::optional<int64_t> whole = moderate_slice_number(*number)) return *whole;
    return clamp_for_slices(read_integer(value));
}

// The piece of text argument 0 that the function takes with the numbers `first` and
// `second`: cut out of the argument itself when it is owned here, else copied out of the
// caller's text.
Value text_piece(BuiltinArguments& args, Word function, int64_t first, int64_t second = 0) {
    // text() has to run before owns(): it turns a number into a text kept here, which can then be
    // cut in place.
    const std::u32string& text = args.text(0);
    // The optional is read unchecked, so the function must be LEFT$, RIGHT$ or MID$, the last with
    // a start of at least 1.
    const TextPiece piece = *text_function_piece(function, text.size(), first, second);
    if (!args.owns(0)) return std::u32string(piece.of(text));
    // From here on `text` must not be read, since its characters may have been moved out; `piece`
    // was computed from the length alone and still fits.
    std::u32string owned = args.take_text(0);
    cut_to_piece(owned, piece);
    return owned;
}

// 7 becomes "07"; a number with more than two digits keeps them.
std::u32string two_digits(int v) {
    std::u32string s = ascii_u32(std::to_string(v));
    return s.size() < 2 ? U"0" + s : s;
}

std::u32string padded_hex(int64_t v) {
    std::u32string s = hex_text(BigInt(v));
    return s.size() < 2 ? U"0" + s : s;
}

// A numeric function of one argument over a number read from argument 0 (a text that reads
// as a number is that number); its refusal raised.
template <Word function>
Value numeric_entry(InterpreterCore&, BuiltinArguments& a) {
    double result;
    // A refusal may leave `result` without a value, so it has to be raised before the return.
    raise_if_refused(numeric_function(function, number_arg(a, 0), result));
    return result;
}

MemoryMap& memory_of(InterpreterCore& interpreter) {
    if (interpreter.memory_map == nullptr) throw ValueError(_("No emulated memory is available."));
    return *interpreter.memory_map;
}

// The memory is fetched before the argument is read, so a machine without memory is reported ahead
// of a bad address.
int64_t peek_address(InterpreterCore& interpreter, BuiltinArguments& args) {
    // An address beyond 64 bits is out of range as surely as the clamped one.
    return memory_of(interpreter).peek(whole_arg(args, 0).saturated_int64());
}

int inp_value(InterpreterCore& interpreter, BuiltinArguments& args) {
    // Only the low 16 bits select the port, so 65537 reads port 1.
    auto port = static_cast<double>(whole_arg(args, 0).low_bits() & 0xFFFF);
    return interpreter._inp_port(port);
}

struct Entry {
    Word word;
    BuiltinFunction compute;
};

// The functions with an argument list that compute a value. DEC and HEX$ receive their one
// argument evaluated from raw tokens.
const Entry ENTRIES[] = {
        {Word::Len, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             return text_length(text_arg(a, 0));
         }},
        {Word::Int, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             const Value& v = arg(a, 0);
             // Unlike the entries made by numeric_entry, INT does not read a text as a number: ABS
             // accepts "3.7", INT refuses it.
             if (is_string(v)) throw TypeError(_("INT needs a number, not a text."));
             double result;
             raise_if_refused(numeric_function(Word::Int, std::get<double>(v), result));
             return result;
         }},
        {Word::Peek, [](InterpreterCore& in, BuiltinArguments& a) -> Value {
             return static_cast<double>(peek_address(in, a));
         }},
        {Word::PeekS, [](InterpreterCore& in, BuiltinArguments& a) -> Value {
             return padded_hex(peek_address(in, a));
         }},
        {Word::Inp, [](InterpreterCore& in, BuiltinArguments& a) -> Value {
             return static_cast<double>(inp_value(in, a));
         }},
        {Word::InpS, [](InterpreterCore& in, BuiltinArguments& a) -> Value {
             return padded_hex(inp_value(in, a));
         }},
        {Word::LeftS, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             return text_piece(a, Word::LeftS, slice_arg(a, 1));
         }},
        {Word::RightS, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             text_arg(a, 0);  // a missing text is reported before a missing count
             return text_piece(a, Word::RightS, slice_arg(a, 1));
         }},
        {Word::MidS, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             int64_t start = slice_arg(a, 1);
             // This check also keeps text_piece from reading an empty optional. For MID$("ABCDE",
             // 2, 3) the slice runs from offset 1 up to 4 and gives "BCD".
             if (start < 1) throw ValueError(_("The start position for MID$ must be greater than 0."));
             text_arg(a, 0);
             return text_piece(a, Word::MidS, start, slice_arg(a, 2));
         }},
        {Word::Asc, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             const std::optional<double> code = first_code(text_arg(a, 0));
             if (!code) throw ValueError(_("The argument for ASC cannot be an empty string."));
             return *code;
         }},
        {Word::ChrS, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             BigInt code = whole_arg(a, 0);
             // Saturating first lets a number of arbitrary size fail the range test below instead
             // of wrapping into it.
             int64_t c = code.saturated_int64();
             if (c < 0 || c > 255) throw ValueError(_("The argument for CHR$ must be in the range 0-255."));
             // The number is used directly as the character's code, so ASC gives back the number
             // that CHR$ took.
             return std::u32string(1, static_cast<char32_t>(c));
         }},
        {Word::Val, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             return val_function(arg(a, 0));
         }},
        {Word::StrS, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             return str_function(arg(a, 0));
         }},
        {Word::Abs, numeric_entry<Word::Abs>},
        {Word::Atn, numeric_entry<Word::Atn>},
        {Word::Cos, numeric_entry<Word::Cos>},
        {Word::Sin, numeric_entry<Word::Sin>},
        {Word::Tan, numeric_entry<Word::Tan>},
        {Word::Deg, numeric_entry<Word::Deg>},
        {Word::Rad, numeric_entry<Word::Rad>},
        {Word::Exp, numeric_entry<Word::Exp>},
        {Word::Log, numeric_entry<Word::Log>},
        {Word::Lde, numeric_entry<Word::Lde>},
        {Word::Sgn, numeric_entry<Word::Sgn>},
        {Word::Sqr, numeric_entry<Word::Sqr>},
        {Word::Dec, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             // A number given here is first written out as its number text, and those digits are
             // then read as hexadecimal.
             return to_double_checked(read_hex(text_arg(a, 0)));
         }},
        {Word::HexS, [](InterpreterCore&, BuiltinArguments& a) -> Value {
             return hex_text(whole_arg(a, 0));
         }},
        {Word::Rnd, [](InterpreterCore& in, BuiltinArguments& a) -> Value {
             if (a.size() != 1)
                 throw ValueError(_("Function RND requires exactly 1 argument: RND(x) where x>0, x=0, or x<0."));
             double x;
             try {
                 x = read_number(a.at(0));
             } catch (const ValueError&) {
                 // Replaces the general conversion message with one that names RND; errors of
                 // other kinds pass through unchanged.
                 throw ValueError(_("The argument for function RND must be a number (e.g., RND(1))."));
             }
             // A negative argument reseeds and then draws, a positive one just draws. Zero repeats
             // the last value, but before the first draw there is none, so it falls through to a
             // fresh one.
             if (x < 0) {
                 random_reseed_from_system();
             } else if (x == 0 && in.last_rnd_value) {
                 return *in.last_rnd_value;
             }
             double draw = random_draw();
             // Each fresh draw is remembered, also one made by RND(0), so the next RND(0) returns
             // the same number.
             in.last_rnd_value = draw;
             return draw;
         }},
};

// The table is indexed by distance from Len and filled without a bounds check, so the word of each
// entry must lie in the enumeration from Len up to just before Dvm.
constexpr size_t FIRST = static_cast<size_t>(Word::Len);
constexpr size_t COUNT = static_cast<size_t>(Word::Dvm) - FIRST;

}  // namespace

// --- The arguments ---

BuiltinArguments::~BuiltinArguments() {
    // The inline slots live in raw bytes, so the ones constructed must be destroyed by hand: with
    // six arguments that is four, and the vector destroys the other two.
    for (size_t i = 0; i < count_ && i < INLINE_SLOTS; ++i) inline_slots()[i].~Slot();
}

BuiltinArguments::Slot& BuiltinArguments::next_slot() {
    if (count_ < INLINE_SLOTS) return *new (&inline_slots()[count_++]) Slot();
    // Growing the vector can move the slots in it, so a reference to an argument must not be kept
    // across a push. The count rises only after the slot exists, in case the allocation throws.
    Slot& slot = more_slots_.emplace_back();
    ++count_;
    return slot;
}

const BuiltinArguments::Slot& BuiltinArguments::slot(size_t index) const {
    // Index 5 is more_slots_[1]. There is no range check here; at() makes it before asking.
    return index < INLINE_SLOTS ? inline_slots()[index] : more_slots_[index - INLINE_SLOTS];
}

BuiltinArguments::Slot& BuiltinArguments::slot(size_t index) {
    return const_cast<Slot&>(std::as_const(*this).slot(index));
}

const Value& BuiltinArguments::at(size_t index) const {
    if (index >= count_) throw IndexError(_("list index out of range"));
    const Slot& s = slot(index);
    return s.held ? *s.held : s.owned;
}

bool BuiltinArguments::owns(size_t index) const {
    return index < count_ && slot(index).held == nullptr;
}

// A number is converted in its slot and `held` is cleared, so at() and owns() see an owned text
// afterwards. The caller's value stays untouched.
const std::u32string& BuiltinArguments::text(size_t index) {
    const Value& value = at(index);
    if (const auto* held_text = std::get_if<std::u32string>(&value)) return *held_text;
    Slot& s = slot(index);
    s.owned = number_text_u32(std::get<double>(value));
    s.held = nullptr;
    return std::get<std::u32string>(s.owned);
}

std::u32string BuiltinArguments::take_text(size_t index) {
    const std::u32string& value = text(index);
    Slot& s = slot(index);
    if (s.held) return value;
    // Moving leaves the slot's text unspecified, so the argument must not be read again after
    // this.
    return std::move(std::get<std::u32string>(s.owned));
}

BuiltinFunction builtin_function(Word word) {
    // Built on the first call and kept. Words in the range without an entry stay nullptr, which
    // callers must test for.
    static const auto table = [] {
        std::array<BuiltinFunction, COUNT> by_word{};
        for (const Entry& entry : ENTRIES) by_word[static_cast<size_t>(entry.word) - FIRST] = entry.compute;
        return by_word;
    }();
    const auto index = static_cast<size_t>(word);
    if (index < FIRST || index - FIRST >= COUNT) return nullptr;
    return table[index - FIRST];
}

// These cases must match those of numeric_function: a word accepted here but not handled there
// would be refused as a domain error.
bool is_plain_numeric_function(Word word) {
    switch (word) {
        case Word::Sin: case Word::Cos: case Word::Tan: case Word::Atn: case Word::Abs: case Word::Sgn:
        case Word::Int: case Word::Sqr: case Word::Log: case Word::Lde: case Word::Exp: case Word::Deg:
        case Word::Rad:
            return true;
        default:
            return false;
    }
}

// `result` counts only when Refusal::None is returned; EXP, for one, has already stored infinity
// when it refuses.
Refusal numeric_function(Word word, double x, double& result) {
    switch (word) {
        case Word::Sin: case Word::Cos: case Word::Tan:
            // The sine of infinity would be not-a-number, so it is refused, while a not-a-number
            // argument passes through.
            if (std::isinf(x)) return Refusal::DomainError;
            result = word == Word::Sin ? std::sin(x) : word == Word::Cos ? std::cos(x) : std::tan(x);
            return Refusal::None;
        case Word::Atn: result = std::atan(x); return Refusal::None;
        case Word::Abs: result = std::fabs(x); return Refusal::None;
        case Word::Sgn: result = x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); return Refusal::None;
        case Word::Int:
            if (const Refusal refusal = whole_number_refusal(x); refusal != Refusal::None) return refusal;
            // Rounds down, not toward zero: INT(-2.5) is -3.
            result = std::floor(x);
            return Refusal::None;
        case Word::Sqr:
            if (x < 0) return Refusal::NegativeRoot;
            result = std::sqrt(x);
            return Refusal::None;
        case Word::Log: case Word::Lde:
            if (std::isnan(x)) {
                result = x;
                return Refusal::None;
            }
            // The logarithm of zero would be minus infinity and that of a negative number
            // not-a-number, so both are refused beforehand.
            if (x <= 0) return Refusal::DomainError;
            result = word == Word::Log ? std::log(x) : std::log10(x);
            return Refusal::None;
        case Word::Exp:
            result = std::exp(x);
            // EXP(710) exceeds the range of a double and is refused, but infinity as the argument
            // gives infinity.
            if (std::isinf(result) && std::isfinite(x)) return Refusal::RangeError;
            return Refusal::None;
        case Word::Deg: result = x * (180.0 / std::numbers::pi); return Refusal::None;
        case Word::Rad: result = x * (std::numbers::pi / 180.0); return Refusal::None;
        default:
            // Only the words of is_plain_numeric_function are asked.
            return Refusal::DomainError;
    }
}

Value argumentless_function(Word word, InterpreterCore& interpreter) {
    switch (word) {
        case Word::TimeS: {
            // One reading of the clock supplies the three fields, so they belong to the same
            // moment even when a minute is just ending.
            LocalTime t = interpreter.local_clock();
            return two_digits(t.hour) + U" " + two_digits(t.minute) + U" " + two_digits(t.second);
        }
        case Word::DateS: {
            LocalTime t = interpreter.local_clock();
            std::u32string year = ascii_u32(std::to_string(t.year));
            while (year.size() < 4) year.insert(year.begin(), U'0');
            return two_digits(t.day) + U" " + two_digits(t.month) + U" " + year;
        }
        case Word::KeyS:
            return interpreter.host()->key();
        case Word::Pos:
        case Word::XPos:
            return static_cast<double>(interpreter.current_print_col);
        case Word::YPos:
            return static_cast<double>(interpreter.current_print_row);
        case Word::Tic:
            return interpreter.thermal_sensor.get_tic();
        default:
            // Whatever word is not listed above ends here, so callers must pass only words of
            // functions without an argument list.
            return interpreter.thermal_sensor.get_tif();
    }
}

}  // namespace vornix
