// Expressions and conditions read once into a tree: the one parser of the interpreter.
//
// The grammar is the interpreter's expression grammar (sums, terms, right-associative powers,
// factors, calls of built-in and DEF FN functions, array elements; conditions of comparison
// runs joined by OR, AND and NOT; the entry point's rule that a list holding a comparison
// operator is tried as a condition first and read again as arithmetic when that raises a
// ValueError). Reading never raises: where the tokens break the grammar, or a number cannot
// be held, the tree gets a Raise node at that place, so that evaluating it does everything
// the program asked for before the fault (variables made on first use, functions called)
// and then raises the error the fault gives. Each nesting level that limits the depth of an
// evaluation is a Guard node at its place.
//
// A tree refers to the tokens it was read from, and names the DEF FN functions that were
// defined when it was read; it is evaluated at once (basic/expression_evaluator.h) and never
// kept. What is kept between executions is the prepared form made from a tree
// (basic/prepared_expression.h).
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "basic/interpreter_core.h"
#include "basic/token.h"

namespace vornix {

struct ExpressionNode {
    enum class Kind : unsigned char {
        // --- Values ---
        Number,        // `number`
        Text,          // the literal `token`, without its quotes
        Variable,      // the scalar variable `token` names (the function's parameter first)
        Element,       // the element of the array `token` names, indices in `children`; `word` Comma
                       // when a "," stands before its ")"
        Negate,        // -first
        Guard,         // first, one nesting level deeper
        Add, Subtract, Multiply, Divide, Power,  // first op second
        Call,          // the built-in `word` over `children`; the four uncomputed ones give 0
        Argumentless,  // the function `word` without an argument list; `first` is POS's dummy argument
        UserCall,      // the DEF FN function function_name(node) called with `first`
        Then,          // first (its value unused), then second
        Raise,         // raises `error`
        // --- Entry points ---
        Entry,         // the entry point over `tokens`: one level deeper, first is its content
        Attempt,       // the condition first (a Condition); on a ValueError, the arithmetic second
        Condition,     // the truth of `first` as 1 or 0; then the tokens after it, if any, raise (second)
        // --- Truths (evaluated as true or false) ---
        Or, And,       // both sides always evaluated
        Not,           // not first, one level deeper
        Compare,       // entry first `word` entry second
        Truth,         // the truth of the value of the entry first
        // --- Appended terms ---
        Terms,         // `children` joined onto a text in turn; then second raises, if any
    };
    static constexpr uint32_t NONE = UINT32_MAX;

    Kind kind = Kind::Number;
    Word word = Word::Other;
    uint32_t first = NONE;
    uint32_t second = NONE;
    uint32_t children_begin = 0;  // into ExpressionTree::children
    uint32_t children_count = 0;
    double number = 0.0;
    const Token* token = nullptr;
    uint32_t error = NONE;                // Raise: into ExpressionTree::errors; UserCall: the name's
    std::span<const Token> tokens;        // Entry: the tokens it reads (stripped); Compare, Truth: its run
};

class ExpressionTree {
public:
    // What the entry point reads: an expression or a condition. `functions` names the DEF FN
    // functions defined now (null: none; the prepared form decides on every computation).
    static ExpressionTree entry_point(std::span<const Token> tokens, const InterpreterCore* functions);
    // What IF reads: a condition, with the tokens after it raising. The root is a Condition.
    static ExpressionTree condition(std::span<const Token> tokens, const InterpreterCore* functions);
    // One comparison run (the root is a Compare or Truth).
    static ExpressionTree comparison(std::span<const Token> tokens, const InterpreterCore* functions);
    // The terms after the first of `A$ = A$ + ...`, starting at the operator after it: the
    // root is a Terms node whose `children` are the terms, each after the operator
    // term_word(i), and whose second raises for tokens after them.
    static ExpressionTree appended_terms(std::span<const Token> tokens, const InterpreterCore* functions);

    const ExpressionNode& node(uint32_t index) const { return nodes_[index]; }
    uint32_t root() const { return root_; }
    uint32_t child(const ExpressionNode& node, uint32_t i) const { return children_[node.children_begin + i]; }
    const std::exception_ptr& error(const ExpressionNode& node) const { return errors_[node.error]; }
    // The upper-cased name of the function a UserCall calls. It is looked up at each call: the
    // function may have been defined again since the tree was read.
    const std::u32string& function_name(const ExpressionNode& node) const { return function_names_[node.error].first; }
    // appended_terms: the operator before each term (Plus or Minus), in the order of `children`.
    Word term_word(uint32_t i) const { return term_words_[i]; }
    // Whether the tokens would be read the same now: each name that was asked whether it is
    // a DEF FN function gets the same answer.
    bool reads_alike(const InterpreterCore& functions) const;

private:
    class Reader;
    friend class Reader;
    // A tree of the tokens, its root what `root` of a reader over them reads.
    static ExpressionTree read(std::span<const Token> tokens, const InterpreterCore* functions,
                               uint32_t (Reader::*root)());

    std::vector<ExpressionNode> nodes_;
    std::vector<uint32_t> children_;
    std::vector<std::exception_ptr> errors_;
    std::vector<Word> term_words_;
    // Copies of token lists with white space stripped from their texts; the nodes point into them.
    std::vector<std::unique_ptr<TokenLine>> stripped_;
    // The names asked whether they are DEF FN functions, and whether they were.
    std::vector<std::pair<std::u32string, bool>> function_names_;
    uint32_t root_ = 0;
};

// The trees of the token lists the interpreter evaluated, each read once: a statement
// executed again, or a DEF FN body called again, is evaluated from the tree read the first
// time. An entry holds a copy of its tokens, so it does not depend on where they came from;
// it is read again when a name it holds has become or stopped being a DEF FN function. The
// cache is bounded: past its size it starts afresh (a tree in use stays alive with its
// evaluation).
class ExpressionTreeCache {
public:
    enum class Reading : unsigned char { EntryPoint, Condition };
    struct Entry {
        Reading reading;
        TokenLine tokens;
        ExpressionTree tree;
    };
    static constexpr size_t MAX_ENTRIES = 1024;

    std::shared_ptr<const Entry> tree_for(Reading reading, std::span<const Token> tokens,
                                          const InterpreterCore& interpreter);

private:
    std::unordered_multimap<size_t, std::shared_ptr<const Entry>> entries_;
};

}  // namespace vornix
