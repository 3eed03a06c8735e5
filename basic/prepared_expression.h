// Numeric expressions taken apart once, for the statements the run loop executes again and
// again (assignments, array indices, IF conditions, FOR bounds, GOSUB targets).
//
// Only the plainest expressions are prepared: numbers, scalar variables, elements of numeric
// arrays, PI and EU, the numeric functions of one argument (SIN, COS, TAN, ATN, ABS, SGN,
// INT, SQR, LOG, LDE, EXP, DEG, RAD), the operators + - * / ^, unary minus and parentheses,
// and one comparison between two such expressions (its right side may hold further
// comparisons, as the entry point allows). An expression may also hold texts: quoted
// literals, text variables, elements of text arrays, and the text functions LEN, LEFT$,
// RIGHT$, MID$, STR$, CHR$, ASC and VAL, whose values are computed on a stack of values
// (variables, elements and literals are read where they are held, a piece of a text is a
// view of it; a text is copied only when it is joined onto or becomes the result), and
// compare them, except in the body of a DEF FN function. Everything else (other functions,
// AND, OR, NOT) is not prepared and always takes the general evaluator.
//
// A prepared expression computes exactly what the general evaluator computes, in the same
// order, but it never raises and never changes anything: whenever the general evaluator
// would do more than compute with numbers (a variable or array used for the first time, a
// variable holding a text, a name that is now a DEF FN function, a division by zero, a
// power or function argument it refuses, an index out of range, nesting close to the depth
// limit), evaluate() answers nothing and the caller
// evaluates the tokens the general way, which then does all of that itself. The only thing
// it keeps between evaluations is where each of its variables was found (ScalarSlot), which
// the variable map itself invalidates.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "basic/token.h"
#include "basic/variables.h"
#include "basic/interpreter_core.h"

namespace vornix {

// The test switch that forces the general way everywhere: while it is on, no expression is
// prepared (each is evaluated from its tokens by the general evaluator), the run loop takes
// only the general line step and every NEXT and appended text takes the general statement.
// A test sets it before anything is prepared; what was prepared before keeps its form.
inline std::atomic<bool> general_steps_only_switch{false};
inline void set_general_steps_only(bool on) { general_steps_only_switch.store(on, std::memory_order_relaxed); }
inline bool general_steps_only() { return general_steps_only_switch.load(std::memory_order_relaxed); }

class PreparedExpression {
public:
    // What _eval_expr_from_tokens would make of these tokens; nothing when they are not plain.
    static std::optional<PreparedExpression> for_entry_point(std::span<const Token> tokens);
    // What eval_bool would make of a condition; nothing when it is not plain.
    static std::optional<PreparedExpression> for_condition(std::span<const Token> tokens);
    // What the body of a DEF FN function with the parameter of key `parameter_key` gives;
    // nothing when it is not plain (or a condition).
    static std::optional<PreparedExpression> for_function_body(std::span<const Token> tokens,
                                                               const std::u32string& parameter_key);

    // The value (for a condition 1.0 or 0.0), or nothing when the general evaluator must decide.
    std::optional<double> evaluate(InterpreterCore& interpreter) const {
        double value;
        if (compute(interpreter, value)) return value;
        return std::nullopt;
    }
    // The same as a flag and the value through `value`: an optional<double> returned from
    // the hot loop costs a store-forwarding stall at each call. A number or a variable alone
    // (the usual index, bound, target and value) is answered here, without a stack.
    // An expression with texts answers here only when its value is a number.
    bool compute(InterpreterCore& interpreter, double& value) const {
        if (interpreter.expression_depth() + depth_ >= InterpreterCore::MAX_EXPRESSION_DEPTH) return false;
        if (!single_number_) return compute_other(interpreter, value);
        const Step& only = steps_.front();
        if (only.op == Op::Constant) {
            value = only.constant;
            return true;
        }
        const Variable& variable = variables_[only.variable];
        if (interpreter.find_user_function(variable.upper)) return false;
        const Value* variable_value = variable.slot.find(interpreter.scalar_vars);
        const double* number = variable_value ? std::get_if<double>(variable_value) : nullptr;
        if (!number) return false;
        value = *number;
        return true;
    }

    // Where a computation stands: the parameter of the DEF FN function whose body is
    // computed (null outside one), and the nesting levels of the calls around it.
    struct Context {
        const Value* parameter = nullptr;
        int depth = 0;
    };
    // The value, a number or a text, through `value`; false when the general evaluator must
    // decide. A DEF FN function called from the expression is computed through its prepared
    // body, when it has one.
    bool compute_value(InterpreterCore& interpreter, Value& value, Context context) const;
    bool compute_value(InterpreterCore& interpreter, Value& value) const;
    // Whether the expression holds texts (then compute_value is the one to ask).
    bool has_texts() const { return has_texts_; }
    // The number of an expression that is one number written out, which compute always gives.
    std::optional<double> constant() const {
        if (single_number_ && steps_.front().op == Op::Constant) return steps_.front().constant;
        return std::nullopt;
    }

private:
    enum class Op : unsigned char {
        Constant, Variable, Negate, Add, Subtract, Multiply, Divide, Power,
        // The comparisons in the order of their words (Word::Equal to Word::NotEqual).
        Equal, Less, Greater, LessEqual, GreaterEqual, NotEqual, Truth,
        Function,  // `function` applied to the value on top
        Element,   // an element of arrays_[variable], its `indices` on top
        Text,          // texts_[variable]
        Parameter,     // the function's parameter, named as variables_[variable]
        TextFunction,  // the built-in `function` applied to the `indices` values on top
    };
    struct Step {
        Op op;
        double constant = 0.0;   // Constant, and a binary operator's constant right operand
        uint32_t variable = 0;   // Variable: index into variables_; Element: into arrays_; Text: into texts_
        // A binary operator whose right operand is a number: the Constant step that would
        // push it just before is folded into this one.
        bool constant_right = false;
        Word function = Word::Other;  // Function, TextFunction
        uint32_t indices = 0;         // Element; TextFunction: its number of arguments
    };
    struct Array {
        ArraySlot slot;        // array key in array_vars
        std::u32string upper;  // the name upper-cased, as DEF FN functions are looked up
    };
    struct Variable {
        ScalarSlot slot;       // variable key in scalar_vars
        std::u32string upper;  // the name upper-cased, as DEF FN functions are looked up
    };
    class Compiler;

    class ValueStack;

    // Notes what compute() can answer at once, once the steps are made.
    void note_shape();

    // for_entry_point, with the parameter of a function's body when `parameter_key` is given.
    static std::optional<PreparedExpression> prepare_entry_point(std::span<const Token> tokens,
                                                                 const std::u32string* parameter_key);

    // a op b for the binary operators on numbers; false where the general evaluator raises.
    static bool apply_binary(Op op, double& a, double b);
    // The word of a comparison operator's step, Word::Other for any other step.
    static Word compared_word(Op op) {
        static_assert(static_cast<int>(Op::Less) - static_cast<int>(Op::Equal) == 1 &&
                      static_cast<int>(Word::Less) - static_cast<int>(Word::Equal) == 1 &&
                      static_cast<int>(Op::NotEqual) - static_cast<int>(Op::Equal) ==
                              static_cast<int>(Word::NotEqual) - static_cast<int>(Word::Equal));
        if (op < Op::Equal || op > Op::NotEqual) return Word::Other;
        return static_cast<Word>(static_cast<int>(Word::Equal) + (static_cast<int>(op) - static_cast<int>(Op::Equal)));
    }
    // The step of a comparison operator's word (Word::Equal to Word::NotEqual).
    static Op compared_op(Word word) {
        return static_cast<Op>(static_cast<int>(Op::Equal) + (static_cast<int>(word) - static_cast<int>(Word::Equal)));
    }

    // compute() for anything but a number or a variable alone.
    bool compute_other(InterpreterCore& interpreter, double& value) const;
    // compute() for an expression of numbers.
    bool compute_steps(InterpreterCore& interpreter, double& value, Context context) const;
    // compute() for an expression with texts.
    bool compute_number_of_values(InterpreterCore& interpreter, double& value, Context context) const;
    // The steps of an expression with texts on a stack of values, the result left on it.
    bool compute_values(InterpreterCore& interpreter, ValueStack& stack, Context context) const;
    // The built-in function of a TextFunction step applied to its arguments on top of the
    // stack, which its value replaces; false when the general evaluator must decide.
    bool apply_text_function(InterpreterCore& interpreter, const Step& step, ValueStack& stack) const;
    // The parameter a Parameter step reads; null when there is none or the name is now a
    // DEF FN function.
    const Value* parameter_place(InterpreterCore& interpreter, const Step& step, Context context) const;
    // The DEF FN function an Element step names, or null when it names an array.
    const UserFunction* called_function(InterpreterCore& interpreter, const Step& step) const;
    // The value of `function` called with `argument` from this expression; false when the
    // general evaluator must decide.
    bool call_function(InterpreterCore& interpreter, const UserFunction& function, const Step& step,
                       double argument, Context context, Value& result) const;
    // Where the variable of a Variable step is held; null when it is not made yet or the
    // name is now a DEF FN function.
    const Value* variable_place(InterpreterCore& interpreter, const Step& step) const;
    // The array an Element step reads, with the offset of its element for the indices in
    // `indices`; null when the general evaluator must decide.
    const BasicArray* element_array(InterpreterCore& interpreter, const Step& step, const double* indices,
                                    size_t& offset) const;
    // The element of a numeric array an Element step reads, with its indices taken from `indices`;
    // false when the general evaluator must decide.
    bool read_element(InterpreterCore& interpreter, const Step& step, const double* indices, double& value) const;

    std::vector<Step> steps_;  // postfix, in the general evaluator's order of evaluation
    std::vector<Variable> variables_;
    std::vector<Array> arrays_;
    std::vector<Value> texts_;  // the literals' texts, without their quotes
    int depth_ = 0;            // nesting levels the general evaluator would enter
    bool has_texts_ = false;
    bool single_number_ = false;  // one Constant or Variable step, without texts
};

}  // namespace vornix
