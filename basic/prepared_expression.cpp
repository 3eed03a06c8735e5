#include "basic/prepared_expression.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <numbers>

#include "basic/builtins.h"
#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/expression_tree.h"
#include "basic/operators.h"
#include "basic/token_tables.h"
#include "basic/variables.h"
#include "basic/interpreter_core.h"
#include "common/text.h"

namespace vornix {

namespace {

// Far below the interpreter's depth limit, and enough for any expression a program writes
// by hand; deeper ones take the general evaluator.
constexpr int MAX_PREPARED_DEPTH = 32;
constexpr size_t MAX_STACK = 32;

// The built-in functions with texts that a prepared expression computes: they only compute
// (no state, no device), so one that refuses its arguments can leave the refusal to the
// general evaluator.
bool is_prepared_text_function(Word word) {
    switch (word) {
        case Word::Len: case Word::LeftS: case Word::RightS: case Word::MidS: case Word::StrS: case Word::ChrS:
        case Word::Asc: case Word::Val:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Turns the tree of an expression into steps, node by node in the order the evaluator
// evaluates them; any node it does not know makes the whole expression "not plain" (the
// `ok_` flag), never a different reading.
class PreparedExpression::Compiler {
public:
    Compiler(PreparedExpression& out, const ExpressionTree& tree, const std::u32string* parameter_key = nullptr)
        : out_(out), tree_(tree), parameter_key_(parameter_key) {}

    bool ok() const {
        // Comparisons of texts, and in a function's body, are left to the condition evaluator.
        if (parameter_key_ && compared_) return false;
        return ok_ && out_.depth_ <= MAX_PREPARED_DEPTH && max_stack_ <= static_cast<int>(MAX_STACK);
    }

    // The root of ExpressionTree::entry_point.
    void entry_point(uint32_t index, int depth) {
        const ExpressionNode& node = tree_.node(index);
        ++depth;  // the entry point's own level
        note_depth(depth);
        if (node.kind == Kind::Number) {  // an empty list
            emit_constant(node.number);
            return;
        }
        if (node.kind != Kind::Entry) return refuse();
        const ExpressionNode& content = tree_.node(node.first);
        if (content.kind == Kind::Attempt) {
            // The condition alone: a plain one never raises, so never turns to the arithmetic.
            const ExpressionNode& condition = tree_.node(content.first);
            if (condition.second != ExpressionNode::NONE) return refuse();
            return comparison_run(node.tokens, condition.first, depth);
        }
        value(node.first, depth);
    }

    // The root of ExpressionTree::condition, when the whole condition is one comparison run.
    void condition(std::span<const Token> tokens, uint32_t index) {
        const ExpressionNode& node = tree_.node(index);
        if (node.kind != Kind::Condition || node.second != ExpressionNode::NONE) return refuse();
        comparison_run(tokens, node.first, 0);
    }

private:
    using Kind = ExpressionNode::Kind;

    void refuse() { ok_ = false; }

    // A comparison run over `tokens`: no group first, no OR, AND or NOT anywhere.
    void comparison_run(std::span<const Token> tokens, uint32_t index, int depth) {
        if (tokens.empty() || tokens.front().is(Word::Open)) return refuse();
        int level = 0;
        for (const Token& t : tokens) {
            if (t.is(Word::Open)) ++level;
            if (t.is(Word::Close)) --level;
            if (level < 0 || t.is(Word::And) || t.is(Word::Or) || t.is(Word::Not)) return refuse();
        }
        compared_ = true;
        const ExpressionNode& node = tree_.node(index);
        if (node.kind == Kind::Truth) {
            entry_point(node.first, depth);
            emit(Op::Truth, 0);
            return;
        }
        if (node.kind != Kind::Compare) return refuse();
        entry_point(node.first, depth);
        entry_point(node.second, depth);
        emit(compared_op(node.word), -1);
    }

    void value(uint32_t index, int depth) {
        if (!ok_) return;
        const ExpressionNode& node = tree_.node(index);
        switch (node.kind) {
            case Kind::Number:
                emit_constant(node.number);
                return;
            case Kind::Text: {
                const std::u32string& text = node.token->text();
                // A literal the line splitter let run to the end of the line has no closing quote.
                const bool closed = text.size() >= 2 && text.back() == U'"';
                out_.texts_.emplace_back(text.substr(1, closed ? text.size() - 2 : std::u32string::npos));
                Step step{Op::Text};
                step.variable = static_cast<uint32_t>(out_.texts_.size() - 1);
                push(step, +1);
                out_.has_texts_ = true;
                return;
            }
            case Kind::Guard:
                note_depth(depth + 1);
                value(node.first, depth + 1);
                return;
            case Kind::Negate:
                value(node.first, depth);
                emit(Op::Negate, 0);
                return;
            case Kind::Add: case Kind::Subtract: case Kind::Multiply: case Kind::Divide: case Kind::Power: {
                value(node.first, depth);
                value(node.second, depth);
                static_assert(static_cast<int>(Kind::Power) - static_cast<int>(Kind::Add) ==
                              static_cast<int>(Op::Power) - static_cast<int>(Op::Add));
                emit(static_cast<Op>(static_cast<int>(Op::Add) + (static_cast<int>(node.kind) - static_cast<int>(Kind::Add))),
                     -1);
                return;
            }
            case Kind::Call:
                return call(node, depth);
            case Kind::Variable:
            case Kind::Element:
                return named(node, depth);
            default:
                return refuse();
        }
    }

    void call(const ExpressionNode& node, int depth) {
        const bool numeric = is_plain_numeric_function(node.word);
        if (!(numeric && node.children_count == 1) && !is_prepared_text_function(node.word)) return refuse();
        for (uint32_t i = 0; i < node.children_count; ++i) value(tree_.child(node, i), depth);
        if (numeric) {
            Step step{Op::Function};
            step.function = node.word;
            push(step, 0);
            return;
        }
        Step step{Op::TextFunction};
        step.function = node.word;
        step.indices = node.children_count;
        push(step, 1 - static_cast<int>(node.children_count));
        out_.has_texts_ = true;
    }

    // A variable or an array's element.
    void named(const ExpressionNode& node, int depth) {
        const Token& token = *node.token;
        const std::u32string& text = token.text();
        const std::u32string& upper = token.upper();
        // Other functions and odd names are left to the general evaluator.
        if (text.empty() || !is_alpha(text.front()) || _TOKEN_TYPES.FUNCTION.count(upper) ||
            _TOKEN_TYPES.CONSTANTS.count(upper) || token.is(Word::Fn))
            return refuse();
        std::u32string key = normalize_var_name(token);
        if (key.empty()) return refuse();
        const bool text_variable = key.back() == U'$';
        if (node.kind == Kind::Element) {
            // Without indices, or with a "," before the ")": a DEF FN function of the name
            // would refuse the call, and the steps decide between the two only when computing.
            if (node.children_count == 0 || node.word == Word::Comma) return refuse();
            for (uint32_t i = 0; i < node.children_count; ++i) value(tree_.child(node, i), depth);
            if (!ok_) return;
            out_.arrays_.push_back({ArraySlot(std::move(key)), upper});
            Step step{Op::Element};
            step.variable = static_cast<uint32_t>(out_.arrays_.size() - 1);
            step.indices = node.children_count;
            push(step, 1 - static_cast<int>(node.children_count));
            if (text_variable) out_.has_texts_ = true;
            return;
        }
        // The function's parameter is found before the variable of its key.
        const bool parameter = parameter_key_ && key == *parameter_key_;
        out_.variables_.push_back({ScalarSlot(std::move(key)), upper});
        Step step{parameter ? Op::Parameter : Op::Variable};
        step.variable = static_cast<uint32_t>(out_.variables_.size() - 1);
        push(step, +1);
        if (text_variable) out_.has_texts_ = true;
    }

    void emit_constant(double value) {
        Step step{Op::Constant};
        step.constant = value;
        push(step, +1);
    }
    void emit(Op op, int stack_change) {
        if (!ok_) return;
        // The right operand of a binary operator ends at the last step; when that step is a
        // Constant, the operand is that number alone.
        auto& steps = out_.steps_;
        if (stack_change == -1 && !steps.empty() && steps.back().op == Op::Constant) {
            Step step{op};
            step.constant = steps.back().constant;
            step.constant_right = true;
            steps.back() = step;
            --stack_;
            return;
        }
        push(Step{op}, stack_change);
    }
    void push(Step step, int stack_change) {
        out_.steps_.push_back(step);
        stack_ += stack_change;
        if (stack_ > max_stack_) max_stack_ = stack_;
    }
    void note_depth(int depth) {
        if (depth > out_.depth_) out_.depth_ = depth;
    }

    PreparedExpression& out_;
    const ExpressionTree& tree_;
    const std::u32string* parameter_key_;  // the key of the function's parameter, or null
    int stack_ = 0;
    int max_stack_ = 0;
    bool ok_ = true;
    bool compared_ = false;  // a comparison or a truth value was made
};

std::optional<PreparedExpression> PreparedExpression::prepare_entry_point(std::span<const Token> tokens,
                                                                          const std::u32string* parameter_key) {
    if (general_steps_only()) return std::nullopt;
    // Read without the DEF FN functions: the steps ask at each computation whether a name
    // is one now.
    const ExpressionTree tree = ExpressionTree::entry_point(tokens, nullptr);
    PreparedExpression prepared;
    Compiler compiler(prepared, tree, parameter_key);
    compiler.entry_point(tree.root(), 0);
    if (!compiler.ok()) return std::nullopt;
    prepared.note_shape();
    return prepared;
}

std::optional<PreparedExpression> PreparedExpression::for_entry_point(std::span<const Token> tokens) {
    return prepare_entry_point(tokens, nullptr);
}

std::optional<PreparedExpression> PreparedExpression::for_function_body(std::span<const Token> tokens,
                                                                        const std::u32string& parameter_key) {
    return prepare_entry_point(tokens, &parameter_key);
}

std::optional<PreparedExpression> PreparedExpression::for_condition(std::span<const Token> tokens) {
    if (general_steps_only()) return std::nullopt;
    // eval_bool reads the tokens as they are; the sides are stripped by the entry point.
    // Only conditions whose tokens need no stripping read the same both ways.
    for (const Token& t : tokens)
        if (t.is_padded()) return std::nullopt;
    const ExpressionTree tree = ExpressionTree::condition(tokens, nullptr);
    PreparedExpression prepared;
    Compiler compiler(prepared, tree);
    compiler.condition(tokens, tree.root());
    if (!compiler.ok()) return std::nullopt;
    prepared.note_shape();
    return prepared;
}

// Inlined: it is the inner step of every prepared computation.
[[gnu::always_inline]] inline bool PreparedExpression::apply_binary(Op op, double& a, double b) {
    switch (op) {
        case Op::Add: case Op::Subtract: case Op::Multiply: case Op::Divide: case Op::Power: {
            static_assert(static_cast<int>(Op::Power) - static_cast<int>(Op::Add) ==
                          static_cast<int>(NumberOperator::Power));
            const auto number_operator = static_cast<NumberOperator>(static_cast<int>(op) - static_cast<int>(Op::Add));
            return apply_number_operator(number_operator, a, b) == Refusal::None;
        }
        case Op::Equal: case Op::NotEqual: case Op::Less: case Op::Greater: case Op::LessEqual:
        case Op::GreaterEqual:
            a = compare_ordered(a, b, compared_word(op)) ? 1.0 : 0.0;
            return true;
        default: return false;
    }
}

void PreparedExpression::note_shape() {
    single_number_ = !has_texts_ && steps_.size() == 1 &&
                     (steps_.front().op == Op::Constant || steps_.front().op == Op::Variable);
}

bool PreparedExpression::compute_other(InterpreterCore& interpreter, double& value) const {
    if (has_texts_) return compute_number_of_values(interpreter, value, Context());
    return compute_steps(interpreter, value, Context());
}

// Inlined: every variable of a prepared computation is read through it.
[[gnu::always_inline]] inline const Value* PreparedExpression::variable_place(InterpreterCore& interpreter, const Step& step) const {
    const Variable& variable = variables_[step.variable];
    if (interpreter.find_user_function(variable.upper)) return nullptr;
    return variable.slot.find(interpreter.scalar_vars);
}

const Value* PreparedExpression::parameter_place(InterpreterCore& interpreter, const Step& step,
                                                Context context) const {
    if (interpreter.find_user_function(variables_[step.variable].upper)) return nullptr;
    return context.parameter;
}

const UserFunction* PreparedExpression::called_function(InterpreterCore& interpreter, const Step& step) const {
    const auto* function = interpreter.find_user_function(arrays_[step.variable].upper);
    return function ? &function->second : nullptr;
}

bool PreparedExpression::call_function(InterpreterCore& interpreter, const UserFunction& function,
                                       const Step& step, double argument, Context context, Value& result) const {
    // One argument between the parentheses, as the call takes it; the body is computed at
    // most as deep as this whole expression goes, and one more level for the call.
    if (step.indices != 1 || !function.prepared_body) return false;
    const Value parameter(argument);
    return function.prepared_body->compute_value(interpreter, result, {&parameter, context.depth + depth_ + 1});
}

bool PreparedExpression::read_element(InterpreterCore& interpreter, const Step& step, const double* indices,
                                      double& value) const {
    size_t offset;
    const BasicArray* held = element_array(interpreter, step, indices, offset);
    if (!held || held->is_string) return false;
    value = held->data.number(offset);
    return true;
}

const BasicArray* PreparedExpression::element_array(InterpreterCore& interpreter, const Step& step,
                                                    const double* indices, size_t& offset) const {
    const BasicArray* held = arrays_[step.variable].slot.find(interpreter.array_vars);
    if (!held) return nullptr;
    // An index beyond 64 bits, or not a number at all: the general evaluator reports it.
    const std::optional<size_t> position =
            held->element_position(step.indices, [&](size_t i) { return index_within_64_bits(indices[i]); });
    if (!position) return nullptr;
    offset = *position;
    return held;
}

bool PreparedExpression::compute_steps(InterpreterCore& interpreter, double& value, Context context) const {
    double stack[MAX_STACK];
    size_t top = 0;  // number of values on the stack
    for (const Step& step : steps_) {
        switch (step.op) {
            case Op::Constant:
                stack[top++] = step.constant;
                continue;
            case Op::Variable: {
                const Value* variable_value = variable_place(interpreter, step);
                if (!variable_value) return false;
                const double* number = std::get_if<double>(variable_value);
                if (!number) return false;
                stack[top++] = *number;
                continue;
            }
            case Op::Negate:
                stack[top - 1] = -stack[top - 1];
                continue;
            case Op::Truth:
                stack[top - 1] = number_truth(stack[top - 1]) ? 1.0 : 0.0;
                continue;
            case Op::Function:
                if (numeric_function(step.function, stack[top - 1], stack[top - 1]) != Refusal::None) return false;
                continue;
            case Op::Parameter: {
                const Value* parameter = parameter_place(interpreter, step, context);
                const double* number = parameter ? std::get_if<double>(parameter) : nullptr;
                if (!number) return false;
                stack[top++] = *number;
                continue;
            }
            case Op::Element: {
                top -= step.indices;
                if (const UserFunction* function = called_function(interpreter, step)) {
                    Value result;
                    if (!call_function(interpreter, *function, step, stack[top], context, result)) return false;
                    const double* number = std::get_if<double>(&result);
                    if (!number) return false;
                    stack[top++] = *number;
                    continue;
                }
                if (!read_element(interpreter, step, &stack[top], stack[top])) return false;
                ++top;
                continue;
            }
            default:
                break;
        }
        // A binary operator; its right operand is folded into the step or on the stack.
        const double b = step.constant_right ? step.constant : stack[--top];
        if (!apply_binary(step.op, stack[top - 1], b)) return false;
    }
    if (top != 1) return false;
    value = stack[0];
    return true;
}

// The values of an expression with texts. A number is kept in its item. A text is either
// viewed where it is held (a variable, a literal of the steps, or a piece of one of them) or
// owned by its item, in storage taken from the interpreter's text buffers and given back
// when the item goes. Nothing the expression reads changes while it is computed, so the
// views stay valid; no view points into storage an item owns.
class PreparedExpression::ValueStack {
public:
    explicit ValueStack(TextBuffers& buffers) : buffers_(buffers) {}
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;
    ~ValueStack() {
        while (top_ > 0) pop();
    }

    size_t size() const { return top_; }
    bool is_number(size_t index) const { return item(index).kind == Kind::Number; }
    double number(size_t index) const { return item(index).number; }
    // The text of an item that holds one.
    std::u32string_view text(size_t index) const {
        const Item& it = item(index);
        return it.kind == Kind::Owned ? std::u32string_view(owned(index)) : it.view;
    }
    // The item's value as a value of its own.
    Value value(size_t index) const {
        if (is_number(index)) return number(index);
        return std::u32string(text(index));
    }

    void push_number(double number) {
        Item& it = item(top_++);
        it.kind = Kind::Number;
        it.number = number;
    }
    // `text` must stay unchanged while the item is on the stack.
    void push_view(std::u32string_view text) {
        Item& it = item(top_++);
        it.kind = Kind::Viewed;
        it.view = text;
    }
    // A value where it is held, read there.
    void push_held(const Value& held) {
        if (const auto* text = std::get_if<std::u32string>(&held)) push_view(*text);
        else push_number(std::get<double>(held));
    }
    void push_owned(std::u32string&& text) {
        item(top_).kind = Kind::Owned;
        new (owned_place(top_)) std::u32string(std::move(text));
        ++top_;
    }
    void pop() {
        --top_;
        if (item(top_).kind == Kind::Owned) release(top_);
    }
    void pop(size_t count) {
        for (size_t i = 0; i < count; ++i) pop();
    }

    void set_number(size_t index, double number) {
        if (item(index).kind == Kind::Owned) release(index);
        item(index).kind = Kind::Number;
        item(index).number = number;
    }
    // The item's own text, empty, to be written (with `length` characters, when known).
    std::u32string& blank_text(size_t index, size_t length = 0) {
        if (item(index).kind == Kind::Owned) {
            owned(index).clear();
            return owned(index);
        }
        item(index).kind = Kind::Owned;
        return *new (owned_place(index)) std::u32string(buffers_.take(length));
    }
    // The text of an item that holds one, made its own so that it can be changed (and grow
    // to `length` characters).
    std::u32string& own_text(size_t index, size_t length = 0) {
        if (item(index).kind == Kind::Owned) return owned(index);
        const std::u32string_view viewed = item(index).view;
        std::u32string& text = blank_text(index, std::max(length, viewed.size()));
        text.assign(viewed);
        return text;
    }
    // Lets an item's own text hold `length` characters.
    void reserve(std::u32string& text, size_t length) { buffers_.reserve(text, length); }
    // The text of an item that holds one, cut to a piece of itself.
    void cut(size_t index, TextPiece piece) {
        if (item(index).kind == Kind::Owned) cut_to_piece(owned(index), piece);
        else item(index).view = piece.of(item(index).view);
    }

    // The value of the single item left, taken out.
    void take_result(Value& value) {
        if (is_number(0)) {
            value = number(0);
            return;
        }
        std::u32string& text = own_text(0);
        if (auto* held = std::get_if<std::u32string>(&value)) {
            held->swap(text);
            return;  // the value's former storage goes back with the item
        }
        value = std::move(text);
    }

private:
    enum class Kind : unsigned char { Number, Viewed, Owned };
    struct Item {
        Kind kind;
        double number;
        std::u32string_view view;
    };

    Item& item(size_t index) { return std::launder(reinterpret_cast<Item*>(items_))[index]; }
    const Item& item(size_t index) const { return std::launder(reinterpret_cast<const Item*>(items_))[index]; }
    void* owned_place(size_t index) { return owned_ + index * sizeof(std::u32string); }
    std::u32string& owned(size_t index) { return *std::launder(static_cast<std::u32string*>(owned_place(index))); }
    const std::u32string& owned(size_t index) const {
        return *std::launder(reinterpret_cast<const std::u32string*>(owned_ + index * sizeof(std::u32string)));
    }
    void release(size_t index) {
        std::u32string& text = owned(index);
        buffers_.give(std::move(text));
        text.~basic_string();
    }

    TextBuffers& buffers_;
    size_t top_ = 0;
    // Made only as they are used: an expression is computed often, and most use few items.
    alignas(Item) unsigned char items_[MAX_STACK * sizeof(Item)];
    alignas(std::u32string) unsigned char owned_[MAX_STACK * sizeof(std::u32string)];
};

bool PreparedExpression::apply_text_function(InterpreterCore& interpreter, const Step& step,
                                             ValueStack& stack) const {
    const size_t count = step.indices;
    const size_t first = stack.size() - count;
    // The usual arguments (a text, then numbers of moderate size), computed where they lie.
    auto text_then_numbers = [&](size_t numbers) {
        if (count != numbers + 1 || stack.is_number(first)) return false;
        for (size_t i = 1; i <= numbers; ++i)
            if (!stack.is_number(first + i) || !moderate_slice_number(stack.number(first + i))) return false;
        return true;
    };
    auto whole = [&](size_t index) { return *moderate_slice_number(stack.number(index)); };
    switch (step.function) {
        case Word::Len:
            if (!text_then_numbers(0)) break;
            stack.set_number(first, text_length(stack.text(first)));
            return true;
        case Word::LeftS:
        case Word::RightS:
        case Word::MidS: {
            const bool mid = step.function == Word::MidS;
            if (!text_then_numbers(mid ? 2 : 1)) break;
            const std::optional<TextPiece> piece = text_function_piece(
                    step.function, stack.text(first).size(), whole(first + 1), mid ? whole(first + 2) : 0);
            if (!piece) return false;
            stack.pop(count - 1);
            stack.cut(first, *piece);
            return true;
        }
        case Word::StrS:
            if (count != 1) break;
            if (stack.is_number(first)) {
                const double number = stack.number(first);
                write_str_of_number(number, stack.blank_text(first));
            }
            return true;  // a text unchanged
        case Word::Asc: {
            if (!text_then_numbers(0)) break;
            const std::optional<double> code = first_code(stack.text(first));
            if (!code) break;
            stack.set_number(first, *code);
            return true;
        }
        case Word::Val:
            if (!text_then_numbers(0)) break;
            stack.set_number(first, val_of_text(stack.text(first)));
            return true;
        default:
            break;
    }
    // Any other call: the table's function over copies of the arguments.
    Value result;
    {
        BuiltinArguments args;
        for (size_t i = first; i < stack.size(); ++i) args.push(stack.value(i));
        try {
            result = builtin_function(step.function)(interpreter, args);
        } catch (const std::exception&) {
            // Refused (or out of memory): the general evaluator says so itself.
            return false;
        }
    }
    stack.pop(count);
    if (auto* text = std::get_if<std::u32string>(&result)) stack.push_owned(std::move(*text));
    else stack.push_number(std::get<double>(result));
    return true;
}

bool PreparedExpression::compute_values(InterpreterCore& interpreter, ValueStack& stack, Context context) const {
    for (const Step& step : steps_) {
        switch (step.op) {
            case Op::Constant:
                stack.push_number(step.constant);
                continue;
            case Op::Text:
                stack.push_view(std::get<std::u32string>(texts_[step.variable]));
                continue;
            case Op::Variable: {
                const Value* held = variable_place(interpreter, step);
                if (!held) return false;
                stack.push_held(*held);
                continue;
            }
            case Op::Negate: {
                const size_t top = stack.size() - 1;
                if (!stack.is_number(top)) return false;
                stack.set_number(top, -stack.number(top));
                continue;
            }
            case Op::Function: {
                const size_t top = stack.size() - 1;
                double result;
                if (!stack.is_number(top) || numeric_function(step.function, stack.number(top), result) != Refusal::None)
                    return false;
                stack.set_number(top, result);
                continue;
            }
            case Op::Element: {
                double indices[MAX_STACK];
                const size_t first = stack.size() - step.indices;
                for (uint32_t i = 0; i < step.indices; ++i) {
                    if (!stack.is_number(first + i)) return false;
                    indices[i] = stack.number(first + i);
                }
                if (const UserFunction* function = called_function(interpreter, step)) {
                    Value element;
                    if (!call_function(interpreter, *function, step, indices[0], context, element)) return false;
                    stack.pop(step.indices);
                    if (auto* text = std::get_if<std::u32string>(&element)) stack.push_owned(std::move(*text));
                    else stack.push_number(std::get<double>(element));
                } else {
                    size_t offset;
                    const BasicArray* array = element_array(interpreter, step, indices, offset);
                    if (!array) return false;
                    stack.pop(step.indices);
                    if (array->is_string) stack.push_view(array->data.text(offset));
                    else stack.push_number(array->data.number(offset));
                }
                continue;
            }
            case Op::Parameter: {
                const Value* parameter = parameter_place(interpreter, step, context);
                if (!parameter) return false;
                stack.push_held(*parameter);
                continue;
            }
            case Op::TextFunction:
                if (!apply_text_function(interpreter, step, stack)) return false;
                continue;
            case Op::Truth: {
                const size_t top = stack.size() - 1;
                const bool truth = stack.is_number(top) ? number_truth(stack.number(top)) : !stack.text(top).empty();
                stack.set_number(top, truth ? 1.0 : 0.0);
                continue;
            }
            default:
                break;
        }
        // A binary operator; its right operand is folded into the step or on the stack.
        const size_t right = stack.size() - 1;
        const size_t left = step.constant_right ? right : right - 1;
        const bool right_is_number = step.constant_right || stack.is_number(right);
        if (const Word compared = compared_word(step.op);
            compared != Word::Other && !(stack.is_number(left) && right_is_number)) {
            // A comparison with a text.
            const auto side = [&](size_t index) {
                return stack.is_number(index) ? ComparedSide{false, stack.number(index), {}}
                                              : ComparedSide{true, 0.0, stack.text(index)};
            };
            const ComparedSide right_side = step.constant_right ? ComparedSide{false, step.constant, {}} : side(right);
            const bool truth = compare_sides(side(left), right_side, compared);
            stack.set_number(left, truth ? 1.0 : 0.0);
        } else if (!stack.is_number(left)) {
            if (step.op != Op::Add || step.constant_right || stack.is_number(right)) return false;
            const std::u32string_view right_text = stack.text(right);
            // A text too long is refused before the left one is copied to be joined onto.
            const size_t length = stack.text(left).size() + right_text.size();
            if (text_length_refusal(length) != Refusal::None) return false;
            std::u32string& joined = stack.own_text(left, length);
            // Grown into the storage a long text left, when that holds the joined text.
            stack.reserve(joined, length);
            if (join_onto(joined, right_text) != Refusal::None) return false;
        } else {
            if (!step.constant_right && !stack.is_number(right)) return false;
            double a = stack.number(left);
            if (!apply_binary(step.op, a, step.constant_right ? step.constant : stack.number(right))) return false;
            stack.set_number(left, a);
        }
        if (!step.constant_right) stack.pop();
    }
    return stack.size() == 1;
}

bool PreparedExpression::compute_value(InterpreterCore& interpreter, Value& value, Context context) const {
    if (interpreter.expression_depth() + context.depth + depth_ >= InterpreterCore::MAX_EXPRESSION_DEPTH) return false;
    if (!has_texts_) {
        double number;
        if (!compute_steps(interpreter, number, context)) return false;
        value = number;
        return true;
    }
    try {
        ValueStack stack(interpreter.text_buffers);
        if (!compute_values(interpreter, stack, context)) return false;
        stack.take_result(value);
    } catch (const std::bad_alloc&) {
        return false;  // the general evaluator reports it
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool PreparedExpression::compute_value(InterpreterCore& interpreter, Value& value) const {
    return compute_value(interpreter, value, Context());
}

bool PreparedExpression::compute_number_of_values(InterpreterCore& interpreter, double& value,
                                                  Context context) const {
    try {
        ValueStack stack(interpreter.text_buffers);
        if (!compute_values(interpreter, stack, context) || !stack.is_number(0)) return false;
        value = stack.number(0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

}  // namespace vornix
