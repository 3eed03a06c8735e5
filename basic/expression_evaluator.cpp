/*
 * Evaluates BASIC expressions by walking a tree read from their tokens, giving a number or a text.
 * The InterpreterCore functions at the end obtain the tree and start an ExpressionEvaluator at its
 * root; value() yields values, truth() yields conditions, and each hands over to the other for
 * nodes of the other sort. Variables, arrays and user functions are looked up in the interpreter
 * during the walk, and reading a variable or array that does not exist yet creates it. Tokens
 * remember the place found for them, which counts only while the map's generation is unchanged.
 */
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

#include "basic/expression_tree.h"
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
    // The left side decides which rule applies: "A"+"B" is appended in place, 1+2 is summed in
    // place, and both "A"+1 and 1+"A" end in cannot_join.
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
    // "A"/2 and 1/"A" are type mismatches found here, while "A"/0 has already been reported as a
    // division by zero.
    require_numbers(result, right, name);
    raise_if_refused(apply_number_operator(op, std::get<double>(result), std::get<double>(right)));
}

}  // namespace

void throw_unexpected_after_expression(const Token& token) {
    throw ValueError(format_message(_("Unexpected '%s' after the expression."), {utf8(token.to_text())}));
}

// --- The evaluator ---

namespace {
using Kind = ExpressionNode::Kind;

// A value as one side of a comparison, read where it is held.
ComparedSide side_of(const Value& value) {
    if (const auto* text = std::get_if<std::u32string>(&value)) return {true, 0.0, *text};
    return {false, std::get<double>(value), {}};
}

const char* operator_name(Kind kind) {
    switch (kind) {
        case Kind::Subtract: return "-";
        case Kind::Multiply: return "*";
        case Kind::Divide: return "/";
        default: return "^";
    }
}

NumberOperator number_operator(Kind kind) {
    switch (kind) {
        case Kind::Subtract: return NumberOperator::Subtract;
        case Kind::Multiply: return NumberOperator::Multiply;
        case Kind::Divide: return NumberOperator::Divide;
        default: return NumberOperator::Power;
    }
}

[[noreturn]] void rethrow(const std::exception_ptr& error) { std::rethrow_exception(error); }
}  // namespace

// Kinds without a case here go to truth(), and kinds without a case there come back here. A new
// kind therefore needs its own case in at least one of the two, or they would call each other
// without end.
Value ExpressionEvaluator::value(uint32_t index) {
    const ExpressionNode& node = tree_.node(index);
    switch (node.kind) {
        case Kind::Number:
            return node.number;
        case Kind::Text: {
            // A literal the line splitter let run to the end of the line has no closing quote;
            // its text is everything after the opening one.
            const std::u32string& text = node.token->text();
            // The size test keeps a lone quote from counting as its own closing quote. A closed
            // "AB" has four characters and gives the two from position 1; an unclosed "AB has
            // three and gives everything from position 1; a lone quote gives an empty text.
            const bool closed = text.size() >= 2 && text.back() == U'"';
            return text.substr(1, closed ? text.size() - 2 : std::u32string::npos);
        }
        case Kind::Variable:
            return variable_place(*node.token);
        case Kind::Element:
            return element(node);
        case Kind::Negate:
            return negate(value(node.first));
        case Kind::Guard: {
            // Has to be a named local, so that it lives until the child has been evaluated; it
            // also ends when the child raises.
            InterpreterCore::DepthGuard guard(interpreter_);
            return value(node.first);
        }
        case Kind::Add: {
            // This is a copy even when the left side is a variable, so joining onto it leaves the
            // variable alone, and A$+A$ reads its right side from a different text than the one
            // being extended.
            Value result = value(node.first);
            // A variable alone is joined from where it is held, without a copy of it.
            const ExpressionNode& right = tree_.node(node.second);
            if (right.kind == Kind::Variable) add_to(result, variable_place(*right.token));
            else add_to(result, value(node.second));
            return result;
        }
        case Kind::Subtract:
        case Kind::Multiply:
        case Kind::Divide:
        case Kind::Power: {
            Value result = value(node.first);
            // Both sides are evaluated before their types are looked at, so an error raised inside
            // the right operand is reported ahead of a mismatch caused by the left one.
            apply_to(result, number_operator(node.kind), value(node.second), operator_name(node.kind));
            return result;
        }
        case Kind::Call:
            return call(node);
        case Kind::Argumentless:
            // The child's value is dropped; it is evaluated for its effects and for the errors it
            // may raise.
            if (node.first != ExpressionNode::NONE) value(node.first);
            return argumentless_function(node.word, interpreter_);
        case Kind::UserCall:
            return user_call(node);
        case Kind::Then:
            value(node.first);
            return value(node.second);
        case Kind::Raise:
            // The error is stored in the tree and thrown only when the walk arrives here, so parts
            // evaluated earlier have already had their effects.
            rethrow(tree_.error(node));
        case Kind::Entry: {
            InterpreterCore::DepthGuard guard(interpreter_);
            try {
                // Running out of memory, or a text growing past what its type can hold, becomes a
                // BASIC error here, so the program's user gets a message of the usual form.
                return value(node.first);
            } catch (const std::bad_alloc&) {
                throw MemoryError(_("Out of memory."));
            } catch (const std::length_error&) {
                throw MemoryError(_("Out of memory."));
            }
        }
        case Kind::Attempt:
            try {
                // Only ValueError leads to the second reading; other kinds, such as TypeError, are
                // its siblings under BasicError and pass through. Whatever the first attempt did
                // before failing is not undone, so a function call in it can run twice.
                return truth(node.first) ? 1.0 : 0.0;
            } catch (const ValueError&) {
                // Not a condition after all; the same tokens as an arithmetic expression.
            }
            return value(node.second);
        default:
            // A condition used as a value is worth 1 when it holds and 0 when it does not.
            return truth(index) ? 1.0 : 0.0;
    }
}

bool ExpressionEvaluator::truth(uint32_t index) {
    const ExpressionNode& node = tree_.node(index);
    switch (node.kind) {
        case Kind::Condition: {
            // The result is kept first because the second child is evaluated afterwards just for
            // its effects and errors, without changing the answer.
            const bool result = truth(node.first);
            if (node.second != ExpressionNode::NONE) value(node.second);
            return result;
        }
        case Kind::Or: {
            // The right side is always evaluated, so its function calls (RND) run every time.
            const bool left = truth(node.first);
            const bool right = truth(node.second);
            return left || right;
        }
        case Kind::And: {
            // Two locals for the same reason as in Or: writing the calls directly around && would
            // skip the right side whenever the left is false.
            const bool left = truth(node.first);
            const bool right = truth(node.second);
            return left && right;
        }
        case Kind::Not:
            return !truth(node.first);
        case Kind::Guard: {
            InterpreterCore::DepthGuard guard(interpreter_);
            return truth(node.first);
        }
        case Kind::Compare: {
            // Both values stay in locals because the compared sides read their texts in place, so
            // the values must outlive the comparison.
            const Value a = value(node.first);
            const Value b = value(node.second);
            return compare_sides(side_of(a), side_of(b), node.word);
        }
        case Kind::Truth:
            return value_truth(value(node.first));
        case Kind::Raise:
            rethrow(tree_.error(node));
        default:
            return value_truth(value(index));
    }
}

// Appends the root's terms to a text held elsewhere, usually a variable. All terms are evaluated
// and checked before the target changes, so an error leaves it as it was and a term naming the
// target sees its old text: with A$="X", A$=A$+"1"+A$ collects "1" and "X" and then makes "X1X".
void ExpressionEvaluator::append_terms(std::u32string& target) {
    const ExpressionNode& root = tree_.node(tree_.root());
    std::vector<Value> pieces;
    size_t length = target.size();
    for (uint32_t i = 0; i < root.children_count; ++i) {
        Value right = value(tree_.child(root, i));
        // The left side is a text here, so a minus is wrong whatever the term is; it is reported
        // only after the term's own errors.
        if (tree_.term_word(i) == Word::Minus) needs_numbers("-");
        const auto* text = std::get_if<std::u32string>(&right);
        if (!text) cannot_join();
        // Counts the target and all the pieces so far: a target of 5 with pieces of 3 and 4 is
        // checked at 8 and then at 12, before anything is joined.
        length += text->size();
        raise_if_refused(text_length_refusal(length));
        pieces.push_back(std::move(right));
    }
    // Evaluated before the append below, so an error from it also leaves the target untouched.
    if (root.second != ExpressionNode::NONE) value(root.second);
    for (const Value& piece : pieces) target += std::get<std::u32string>(piece);
}

Value ExpressionEvaluator::call(const ExpressionNode& node) {
    BuiltinArguments args;
    for (uint32_t i = 0; i < node.children_count; ++i) {
        const uint32_t argument = tree_.child(node, i);
        const ExpressionNode& given = tree_.node(argument);
        // A variable that is the whole argument is passed where it is held.
        if (given.kind == Kind::Variable) args.push_held(variable_place(*given.token));
        else args.push(value(argument));
    }
    // Looked up after the arguments have been evaluated, so their errors and effects occur even
    // for a word that has no function.
    const BuiltinFunction compute = builtin_function(node.word);
    if (!compute) return 0.0;  // DVM, LGD, TEC, TEF
    return compute(interpreter_, args);
}

Value ExpressionEvaluator::user_call(const ExpressionNode& node) {
    // Evaluated once, by this evaluator, so inside another function's body the argument can still
    // use that function's parameter.
    const Value argument = value(node.first);
    // Found: the tree was read (or found still valid) with this function defined.
    const UserFunction& function = interpreter_.user_functions.find(tree_.function_name(node))->second;
    if (const auto& body = function.prepared_body) {
        Value result;
        // When the prepared body gives no answer, the tokens are evaluated below with the same
        // argument, which is not computed again.
        if (body->compute_value(interpreter_, result, PreparedExpression::Context{&argument, 0})) return result;
    }
    // The parameter is passed beside the variables and never stored among them: with X=10 and
    // FNA(X)=X*2, FNA(3) gives 6 and X stays 10.
    const FunctionParameter parameter{function.param_name, argument};
    return interpreter_._eval_expr_from_tokens(function.expression_tokens, &parameter);
}

// Evaluates all indices first, then finds or creates the array, and checks the indices last. An
// error inside an index expression therefore creates no array for this element.
Value ExpressionEvaluator::element(const ExpressionNode& node) {
    // Most elements have one to three indices; those need no allocation.
    std::array<int64_t, 3> few_indices;
    std::vector<int64_t> many_indices;
    size_t count = 0;
    std::optional<WrittenIndex> written;
    for (uint32_t i = 0; i < node.children_count; ++i) {
        // Beyond 64 bits an index is out of range as surely as the clamped one; the
        // message shows it as written.
        const Value index = value(tree_.child(node, i));
        const int64_t whole = integer_index(index);
        if (count < few_indices.size()) {
            few_indices[count] = whole;
        } else {
            // Reached first at the fourth index: for A(1,2,3,4) the vector takes over 1, 2, 3 and
            // then gets 4, so from there on it holds the complete list.
            if (many_indices.empty()) many_indices.assign(few_indices.begin(), few_indices.end());
            many_indices.push_back(whole);
        }
        ++count;
        // Keeps the first index for which written_index gives something; later ones do not replace
        // it.
        if (!written) written = written_index(count - 1, whole, index);
    }
    const std::span<const int64_t> indices = count > few_indices.size()
                                                     ? std::span<const int64_t>(many_indices)
                                                     : std::span<const int64_t>(few_indices.data(), count);
    // The array where the token's name was found last, while the map keeps its state; the
    // map's generations are never a scalar map's, so a token read both ways is looked up.
    const Token& token = *node.token;
    ArrayMap& array_vars = interpreter_.array_vars;
    Token::Remembered& remembered = token.remembered();
    BasicArray* array = nullptr;
    if (remembered.generation == array_vars.generation() && remembered.place) {
        array = static_cast<BasicArray*>(remembered.place);
    } else {
        std::u32string key = normalize_var_name(token);
        auto it = array_vars.find(key);
        // An unknown array is made with as many dimensions as indices were written, each given as
        // 10, so B(2,3) starts from {10, 10}. It stays in the map even if the index check below
        // then raises.
        if (it == array_vars.end()) {
            bool string_array = !token.text().empty() && token.text().back() == U'$';
            BasicArray created(std::vector<int64_t>(count, 10), string_array);
            it = array_vars.emplace(std::move(key), std::move(created)).first;
        }
        array = &it->second;
        // The generation is read after a possible insertion, so the token is tied to the map's
        // state with the new array in it.
        remembered = {array_vars.generation(), array};
    }
    if (written) array->check_written_index(indices, *written, false);
    return array->get_value(indices);
}

// Gives the place of a variable rather than a copy, making the variable with an empty text or 0
// when it does not exist yet.
const Value& ExpressionEvaluator::variable_place(const Token& token) {
    // Has to come before the remembered place: a token in a function body may remember the
    // ordinary variable of the same name, which the parameter hides.
    if (parameter_ && names_variable(token, parameter_->key)) return parameter_->value;
    VariableMap& scalar_vars = interpreter_.scalar_vars;
    // The place where the token's variable was found last, while the map keeps its state.
    Token::Remembered& remembered = token.remembered();
    if (remembered.generation == scalar_vars.generation() && remembered.place)
        return *static_cast<const Value*>(remembered.place);
    std::u32string key = normalize_var_name(token);
    if (auto it = scalar_vars.find(key); it != scalar_vars.end()) {
        remembered = {scalar_vars.generation(), &it->second};
        return it->second;
    }
    bool string_var = !token.text().empty() && token.text().back() == U'$';
    Value initial = string_var ? Value(std::u32string()) : Value(0.0);
    // The token remembers nothing yet; its next reading finds the variable by key and records the
    // place then.
    return scalar_vars.emplace(std::move(key), std::move(initial)).first->second;
}

// --- The entry point ---

std::span<const Token> stripped_copy(std::span<const Token> tokens, TokenLine& storage) {
    // The result views `storage`, so it is good only while that lives unchanged, and `tokens` must
    // not itself be a view of `storage`, which is emptied first.
    storage.clear();
    storage.reserve(tokens.size());
    for (const Token& t : tokens) storage.push_back(t.is_padded() ? Token(strip(t.text())) : t);
    return storage;
}

std::optional<double> unquoted_number(std::u32string_view text) {
    std::u32string unquoted;
    // White space is removed only around the whole text, quotes wherever they stand: a padded "12"
    // in quotes is read as 12, while spaces inside the quotes are left for try_read_number.
    for (char32_t c : strip(text))
        if (c != U'"') unquoted.push_back(c);
    return try_read_number(unquoted);
}

Value InterpreterCore::_eval_expr_from_tokens(const TokenLine& tokens, const FunctionParameter* parameter) {
    return _eval_expr_from_span(tokens, parameter);
}

Value InterpreterCore::_eval_expr_from_span(std::span<const Token> tokens, const FunctionParameter* parameter) {
    // An empty expression is worth 0 and never reaches the tree reader.
    if (tokens.empty()) return 0.0;
    std::shared_ptr<const ExpressionTreeCache::Entry> read;
    try {
        // These handlers cover reading the tree; Entry nodes do the same during evaluation. The
        // shared pointer keeps the tree alive while it is walked, even if nested evaluations
        // change the cache.
        read = expression_trees->tree_for(ExpressionTreeCache::Reading::EntryPoint, tokens, *this);
    } catch (const std::bad_alloc&) {
        throw MemoryError(_("Out of memory."));
    } catch (const std::length_error&) {
        throw MemoryError(_("Out of memory."));
    }
    return ExpressionEvaluator(read->tree, *this, parameter).value(read->tree.root());
}

bool InterpreterCore::_eval_simple_comparison(std::span<const Token> tokens, const FunctionParameter* parameter) {
    // Read afresh at each call instead of through expression_trees, and errors leave with their
    // own kind, unlike in eval_bool.
    const ExpressionTree tree = ExpressionTree::comparison(tokens, this);
    return ExpressionEvaluator(tree, *this, parameter).truth(tree.root());
}

bool InterpreterCore::eval_bool(const TokenLine& condition_tokens) {
    try {
        const auto read = expression_trees->tree_for(ExpressionTreeCache::Reading::Condition, condition_tokens, *this);
        return ExpressionEvaluator(read->tree, *this).truth(read->tree.root());
    } catch (const BasicShutdown&) {
        // Switching the machine off is no error of the condition: it ends the program.
        throw;
    } catch (const BasicError& error) {
        // The original kind is lost and only its message survives, so a TypeError inside a
        // condition reaches the user as a ValueError. The shutdown handler has to stay above this
        // one, since BasicShutdown is a BasicError too.
        throw ValueError(format_message(_("Error in logical expression: %s"), {error.message()}));
    } catch (const std::bad_alloc&) {
        throw ValueError(format_message(_("Error in logical expression: %s"), {_("Out of memory.")}));
    }
}

}  // namespace vornix
