#include "basic/expression_evaluator.h"

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>

#include "basic/boolean_evaluator.h"
#include "basic/builtins.h"
#include "basic/errors.h"
#include "basic/memory_map.h"
#include "basic/operators.h"
#include "basic/prepared_expression.h"
#include "basic/random.h"
#include "basic/token_tables.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

std::string utf8(std::u32string_view text) { return u32_to_utf8(text); }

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

// result + right, the sum or the joined text made in `result` itself.
void add_to(Value& result, const Value& right) {
    if (auto* left = std::get_if<std::u32string>(&result)) {
        const auto* text = std::get_if<std::u32string>(&right);
        if (!text) cannot_join();
        raise_if_refused(join_onto(*left, *text));
        return;
    }
    if (is_string(right)) cannot_join();
    apply_number_operator(NumberOperator::Add, std::get<double>(result), std::get<double>(right));
}

// result op right for the other operators on numbers, the result made in `result`.
void apply_to(Value& result, NumberOperator op, const Value& right, const char* name) {
    // A division by zero is reported before a text on its left.
    if (op == NumberOperator::Divide && !is_string(right) && std::get<double>(right) == 0.0)
        raise_refusal(Refusal::DivisionByZero);
    require_numbers(result, right, name);
    raise_if_refused(apply_number_operator(op, std::get<double>(result), std::get<double>(right)));
}

}  // namespace

void throw_unexpected_after_expression(const Token& token) {
    throw ValueError(format_message(_("Unexpected '%s' after the expression."), {utf8(token.to_text())}));
}

// --- The evaluator ---

ExpressionEvaluator::ExpressionEvaluator(std::span<const Token> tokens, VariableMap& scalar_vars,
                                         ArrayMap& array_vars,
                                         MemoryMap* memory_map, InterpreterCore& interpreter,
                                         const FunctionParameter* parameter)
    : tokens_(tokens),
      scalar_vars_(scalar_vars),
      array_vars_(array_vars),
      memory_map_(memory_map),
      interpreter_(interpreter),
      parameter_(parameter) {
    position_ = 0;
    current_token = nullptr;
    if (!tokens_.empty()) current_token = &tokens_[0];
}

void ExpressionEvaluator::next_token() {
    if (current_token == nullptr) return;
    ++position_;
    current_token = position_ < tokens_.size() ? &tokens_[position_] : nullptr;
}

void ExpressionEvaluator::close_group() {
    if (!current_is(Word::Close)) {
        std::string found = current_token ? utf8(current_token->to_text()) : "None";
        throw ValueError(format_message(_("Expected ')', found '%s' after parenthesized expression."), {found}));
    }
    next_token();
}

void ExpressionEvaluator::expect_end() const {
    if (current_token != nullptr) throw_unexpected_after_expression(*current_token);
}

bool ExpressionEvaluator::current_is(Word word) const {
    return current_token != nullptr && current_token->is(word);
}

Value ExpressionEvaluator::parse_expression() {
    Value result = parse_term();
    while (current_is(Word::Plus) || current_is(Word::Minus)) {
        bool plus = current_is(Word::Plus);
        next_token();
        if (plus) {
            // A variable alone is joined from where it is held, without a copy of it.
            if (const Value* held = variable_term()) {
                add_to(result, *held);
                continue;
            }
            add_to(result, parse_term());
        } else {
            apply_to(result, NumberOperator::Subtract, parse_term(), "-");
        }
    }
    return result;
}

void ExpressionEvaluator::append_terms(std::u32string& target) {
    std::vector<Value> pieces;
    size_t length = target.size();
    while (current_is(Word::Plus) || current_is(Word::Minus)) {
        const bool plus = current_is(Word::Plus);
        next_token();
        Value right = parse_term();
        if (!plus) needs_numbers("-");
        const auto* text = std::get_if<std::u32string>(&right);
        if (!text) cannot_join();
        length += text->size();
        raise_if_refused(text_length_refusal(length));
        pieces.push_back(std::move(right));
    }
    expect_end();
    for (const Value& piece : pieces) target += std::get<std::u32string>(piece);
}

Value ExpressionEvaluator::parse_term() {
    Value result = parse_power();
    while (current_is(Word::Times) || current_is(Word::Divide)) {
        bool times = current_is(Word::Times);
        next_token();
        if (times) apply_to(result, NumberOperator::Multiply, parse_power(), "*");
        else apply_to(result, NumberOperator::Divide, parse_power(), "/");
    }
    return result;
}

Value ExpressionEvaluator::parse_power() {
    Value base = parse_factor();
    if (current_is(Word::Power)) {
        next_token();
        InterpreterCore::DepthGuard guard(interpreter_);
        apply_to(base, NumberOperator::Power, parse_power(), "^");
    }
    return base;
}

Value ExpressionEvaluator::parse_factor() {
    if (current_token == nullptr) throw ValueError(_("Unexpected end of expression."));
    // The token stays valid: the list outlives the evaluator.
    const Token& token = *current_token;
    next_token();

    if (token.is_number()) {
        if (const double* number = token.read_number()) return *number;
        return to_double_checked(token.integer_value());
    }
    const Word word = token.word();
    switch (word) {
        case Word::Minus: {
            InterpreterCore::DepthGuard guard(interpreter_);
            return negate(parse_factor());
        }
        case Word::Plus: {
            // The unary plus: the value that follows, unchanged.
            InterpreterCore::DepthGuard guard(interpreter_);
            return parse_factor();
        }
        case Word::Percent: {
            // The line splitters fold "%" and its digits into one number; this is the rest.
            if (current_token == nullptr) return 0.0;
            const Token& digits = *current_token;
            next_token();
            if (digits.is_number()) {
                if (const double* number = digits.read_number()) return *number;
                return to_double_checked(digits.integer_value());
            }
            try {
                return to_double_checked(read_hex(digits.text()));
            } catch (const ValueError&) {
                return 0.0;
            }
        }
        case Word::Open: {
            InterpreterCore::DepthGuard guard(interpreter_);
            Value inner = parse_expression();
            close_group();
            return inner;
        }
        case Word::Pi:
            return std::numbers::pi;
        case Word::Eu:
            return std::numbers::e;
        default:
            break;
    }
    if (const double* number = token.read_number()) return *number;
    if (is_argumentless_function(word)) {
        // POS(0): the dummy argument that other dialects require is read and ignored.
        if (word == Word::Pos && current_is(Word::Open)) {
            next_token();
            InterpreterCore::DepthGuard guard(interpreter_);
            parse_expression();
            close_group();
        }
        return argumentless_function(word, interpreter_);
    }
    if (is_listed_function(word)) {
        Value result = call_builtin(token);
        if (!is_uncomputed_function(word)) return result;
        // DVM, LGD, TEC, TEF go on as a name (steps below).
    }
    if (const NamedFunction* function = user_function(token)) return call_user_function(*function);

    const std::u32string& text = token.text();
    if (!text.empty() && text[0] == U'"') {
        // A literal the line splitter let run to the end of the line has no closing quote;
        // its text is everything after the opening one.
        bool closed = text.size() >= 2 && text.back() == U'"';
        return text.substr(1, closed ? text.size() - 2 : std::u32string::npos);
    }
    if (current_is(Word::Open)) return array_element(token);
    return variable_place(token);
}

Value ExpressionEvaluator::call_builtin(const Token& function) {
    const Word word = function.word();
    if (!current_is(Word::Open)) {
        std::string func = utf8(function.upper());
        throw ValueError(format_named(
            _("Function %(func)s requires parentheses and arguments (e.g., %(func)s(...))."),
            {{"func", func}}));
    }
    next_token();
    InterpreterCore::DepthGuard guard(interpreter_);
    BuiltinArguments args;
    if (word == Word::Dec || word == Word::HexS) {
        // The argument is taken as raw tokens up to the ")" that closes the call, so a
        // comparison or a comma inside belongs to it and goes through the entry point.
        const size_t first = position_;
        int depth = 0;
        while (current_token != nullptr) {
            if (current_is(Word::Open)) ++depth;
            if (current_is(Word::Close)) --depth;
            if (depth < 0) break;
            next_token();
        }
        args.push(interpreter_._eval_expr_from_span(tokens_.subspan(first, position_ - first), parameter_));
    } else if (!current_is(Word::Close)) {
        push_argument(args);
        while (current_is(Word::Comma)) {
            next_token();
            push_argument(args);
        }
    }
    if (!current_is(Word::Close)) {
        throw ValueError(format_message(
            _("Expected ')' at the end of the argument list for function '%s'."), {utf8(function.upper())}));
    }
    next_token();
    const BuiltinFunction compute = builtin_function(word);
    if (!compute) return 0.0;  // DVM, LGD, TEC, TEF
    return compute(interpreter_, args);
}

void ExpressionEvaluator::push_argument(BuiltinArguments& args) {
    // A variable that is the whole argument is passed where it is held.
    const Token* after = position_ + 1 < tokens_.size() ? &tokens_[position_ + 1] : nullptr;
    if (after && (after->is(Word::Comma) || after->is(Word::Close))) {
        if (const Value* held = variable_term()) {
            args.push_held(*held);
            return;
        }
    }
    args.push(parse_expression());
}

const Value* ExpressionEvaluator::variable_term() {
    if (current_token == nullptr) return nullptr;
    const Token& token = *current_token;
    // What parse_factor reads as a scalar variable, and nothing after it that parse_power,
    // parse_term or an array's "(" would take.
    if (!token.is_text() || !token.is(Word::Other) || token.read_number()) return nullptr;
    const std::u32string& text = token.text();
    if (text.empty() || text[0] == U'"' || interpreter_.find_user_function(token.upper())) return nullptr;
    const Token* after = position_ + 1 < tokens_.size() ? &tokens_[position_ + 1] : nullptr;
    if (after && (after->is(Word::Open) || after->is(Word::Times) || after->is(Word::Divide) || after->is(Word::Power)))
        return nullptr;
    next_token();
    return &variable_place(token);
}

const ExpressionEvaluator::NamedFunction* ExpressionEvaluator::user_function(const Token& token) {
    const auto& functions = interpreter_.user_functions;
    if (functions.empty()) return nullptr;
    const std::u32string& upper = token.upper();
    if (const NamedFunction* function = interpreter_.find_user_function(upper)) return function;
    if (token.is(Word::Fn) && current_token != nullptr && current_token->is_text()) {
        const std::u32string& letters = current_token->text();
        bool all_letters = !letters.empty();
        for (char32_t c : letters) all_letters = all_letters && is_alpha(c);
        if (all_letters) {
            std::u32string joined = U"FN" + current_token->upper();
            if (auto found = functions.find(joined); found != functions.end()) {
                next_token();
                return &*found;
            }
        }
    }
    return nullptr;
}

Value ExpressionEvaluator::call_user_function(const NamedFunction& function) {
    const std::u32string& name = function.first;
    if (!current_is(Word::Open)) {
        throw ValueError(format_message(_("Expected '(' after function call '%s'."), {utf8(name)}));
    }
    next_token();
    Value argument;
    {
        InterpreterCore::DepthGuard guard(interpreter_);
        argument = parse_expression();
    }
    if (!current_is(Word::Close)) {
        throw ValueError(
            format_message(_("Expected ')' after argument for function '%s'."), {utf8(name)}));
    }
    next_token();
    if (const auto& body = function.second.prepared_body) {
        Value value;
        if (body->compute_value(interpreter_, value, PreparedExpression::Context{&argument, 0})) return value;
    }
    const FunctionParameter parameter{function.second.param_name, argument};
    return interpreter_._eval_expr_from_tokens(function.second.expression_tokens, &parameter);
}

Value ExpressionEvaluator::array_element(const Token& token) {
    next_token();  // "("
    // Most elements have one to three indices; those need no allocation.
    std::array<int64_t, 3> few_indices;
    std::vector<int64_t> many_indices;
    size_t count = 0;
    std::optional<WrittenIndex> written;
    while (!current_is(Word::Close)) {
        {
            InterpreterCore::DepthGuard guard(interpreter_);
            // Beyond 64 bits an index is out of range as surely as the clamped one; the
            // message shows it as written.
            const Value index = parse_expression();
            const int64_t whole = integer_index(index);
            if (count < few_indices.size()) {
                few_indices[count] = whole;
            } else {
                if (many_indices.empty()) many_indices.assign(few_indices.begin(), few_indices.end());
                many_indices.push_back(whole);
            }
            ++count;
            if (!written) written = written_index(count - 1, whole, index);
        }
        if (current_is(Word::Comma)) {
            next_token();
        } else if (!current_is(Word::Close)) {
            throw ValueError(_("Expected ',' or ')' in array index list."));
        }
    }
    next_token();  // ")"
    const std::span<const int64_t> indices = count > few_indices.size()
                                                     ? std::span<const int64_t>(many_indices)
                                                     : std::span<const int64_t>(few_indices.data(), count);
    // The array where the token's name was found last, while the map keeps its state; the
    // map's generations are never a scalar map's, so a token read both ways is looked up.
    Token::Remembered& remembered = token.remembered();
    BasicArray* array = nullptr;
    if (remembered.generation == array_vars_.generation() && remembered.place) {
        array = static_cast<BasicArray*>(remembered.place);
    } else {
        std::u32string key = normalize_var_name(token);
        auto it = array_vars_.find(key);
        if (it == array_vars_.end()) {
            bool string_array = !token.text().empty() && token.text().back() == U'$';
            BasicArray created(std::vector<int64_t>(count, 10), string_array);
            it = array_vars_.emplace(std::move(key), std::move(created)).first;
        }
        array = &it->second;
        remembered = {array_vars_.generation(), array};
    }
    if (written) array->check_written_index(indices, *written, false);
    return array->get_value(indices);
}

const Value& ExpressionEvaluator::variable_place(const Token& token) {
    if (parameter_ && names_variable(token, parameter_->key)) return parameter_->value;
    // The place where the token's variable was found last, while the map keeps its state.
    Token::Remembered& remembered = token.remembered();
    if (remembered.generation == scalar_vars_.generation() && remembered.place)
        return *static_cast<const Value*>(remembered.place);
    std::u32string key = normalize_var_name(token);
    if (auto it = scalar_vars_.find(key); it != scalar_vars_.end()) {
        remembered = {scalar_vars_.generation(), &it->second};
        return it->second;
    }
    bool string_var = !token.text().empty() && token.text().back() == U'$';
    Value initial = string_var ? Value(std::u32string()) : Value(0.0);
    return scalar_vars_.emplace(std::move(key), std::move(initial)).first->second;
}

// --- The entry point ---

std::span<const Token> stripped_copy(std::span<const Token> tokens, TokenLine& storage) {
    storage.clear();
    storage.reserve(tokens.size());
    for (const Token& t : tokens) storage.push_back(t.is_padded() ? Token(strip(t.text())) : t);
    return storage;
}

std::optional<double> unquoted_number(std::u32string_view text) {
    std::u32string unquoted;
    for (char32_t c : strip(text))
        if (c != U'"') unquoted.push_back(c);
    return try_read_number(unquoted);
}

Value InterpreterCore::_eval_expr_from_tokens(const TokenLine& tokens, const FunctionParameter* parameter) {
    return _eval_expr_from_span(tokens, parameter);
}

Value InterpreterCore::_eval_expr_from_span(std::span<const Token> tokens, const FunctionParameter* parameter) {
    if (tokens.empty()) return 0.0;
    DepthGuard guard(*this);
    try {
        TokenLine stripped;
        const std::span<const Token> list = stripped_tokens(tokens, stripped);

        if (list.size() == 1)
            if (const std::optional<double> number = lone_token_number(list[0])) return *number;

        if (std::any_of(list.begin(), list.end(), [](const Token& t) { return is_comparison(t.word()); })) {
            try {
                BooleanEvaluator condition(list, *this, parameter);
                const bool truth = condition.parse();
                if (condition.current_token) throw_unexpected_after_expression(*condition.current_token);
                return truth ? 1.0 : 0.0;
            } catch (const ValueError&) {
                // Not a condition after all; the same tokens as an arithmetic expression.
            }
        }

        ExpressionEvaluator evaluator(list, scalar_vars, array_vars, memory_map, *this, parameter);
        Value value = evaluator.parse_expression();
        evaluator.expect_end();
        return value;
    } catch (const std::bad_alloc&) {
        throw MemoryError(_("Out of memory."));
    } catch (const std::length_error&) {
        throw MemoryError(_("Out of memory."));
    }
}

}  // namespace vornix
