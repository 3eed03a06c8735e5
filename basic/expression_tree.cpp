/*
 * Turns a list of tokens into an ExpressionTree that ExpressionEvaluator can walk, and keeps trees
 * for reuse. A static entry such as entry_point or condition goes through read, which runs one
 * Reader from the matching root method; the Reader moves a cursor over the tokens and appends
 * nodes that link to each other by index. A syntax fault is stored as a Raise node at the place it
 * was found instead of being thrown, so the operands before it still come first in evaluation.
 * Nodes point into the tokens they were read from, so those tokens must outlive the tree;
 * ExpressionTreeCache sees to this by copying the list into its Entry before reading. Names that
 * could be DEF FN functions are noted while reading, and the cache checks them before it hands a
 * tree out again.
 */
#include "basic/expression_tree.h"

#include <algorithm>
#include <numbers>
#include <utility>

#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/value_conversions.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

namespace {
using Kind = ExpressionNode::Kind;
constexpr uint32_t NONE = ExpressionNode::NONE;

std::string utf8(std::u32string_view text) { return u32_to_utf8(text); }

// A link that is not given stays NONE rather than 0, because 0 is the index of a real node, the
// first one added.
ExpressionNode make_node(Kind kind, uint32_t first = NONE, uint32_t second = NONE) {
    ExpressionNode node;
    node.kind = kind;
    node.first = first;
    node.second = second;
    return node;
}
}  // namespace

// Reads one token list, as one pass of a recursive-descent evaluator would, and writes its
// nodes into the tree. Once a fault is written (a Raise node), the rest of the list is not
// read: evaluation never gets past that node. A list read inside another (a side of a
// comparison, the argument of DEC and HEX$, a group of a condition) gets a reader of its own.
class ExpressionTree::Reader {
public:
    // `functions` may be null, and then no name is taken for a DEF FN function. `level` is the
    // nesting depth already reached, handed on so that nested readers count towards the same depth
    // limit.
    Reader(ExpressionTree& tree, const InterpreterCore* functions, std::span<const Token> tokens, int level)
        : tree_(tree), functions_(functions), tokens_(tokens), level_(level) {}

    // _eval_expr_from_span over the whole list.
    uint32_t entry() {
        // An empty list reads as 0, so the argument of DEC() becomes the number 0 and not a fault.
        if (tokens_.empty()) return number(0.0);
        const uint32_t entry = guarded(Kind::Entry, [&] {
            tokens_ = stripped(tokens_);
            if (tokens_.size() == 1) {
                try {
                    // A lone integer beyond the doubles throws here, and the catch turns it into a
                    // Raise node, so it is reported on evaluation and not while the tree is being
                    // read.
                    if (const std::optional<double> lone = lone_token_number(tokens_[0])) return number(*lone);
                } catch (...) {
                    return raise(std::current_exception());
                }
            }
            // One comparison word anywhere, even inside parentheses, makes the list be read twice:
            // as a condition and as plain arithmetic, both kept under one Attempt node. Each
            // reading has its own Reader, because cursor and stop flag belong to one pass; a fault
            // in the condition must not keep the arithmetic from being read.
            for (const Token& t : tokens_) {
                if (is_comparison(t.word())) {
                    Reader condition(tree_, functions_, tokens_, level_);
                    const uint32_t truth = condition.whole_condition();
                    Reader arithmetic(tree_, functions_, tokens_, level_);
                    return add(make_node(Kind::Attempt, truth, arithmetic.whole_expression()));
                }
            }
            return whole_expression();
        });
        // Set through the index after the node is added, since reading appends to nodes_ and a
        // reference taken earlier could be stale. By now tokens_ is the stripped list if the
        // lambda ran.
        tree_.nodes_[entry].tokens = tokens_;
        return entry;
    }

    // An expression and nothing after it.
    uint32_t whole_expression() {
        const uint32_t value = expression();
        // After a fault the cursor still stands before unread tokens, so stopped_ is tested first;
        // otherwise a second fault would be reported for them. Without a fault, A 5 becomes
        // Then(A, Raise), which puts any error of A itself before the one for the leftover 5.
        if (stopped_ || !current()) return value;
        return add(make_node(Kind::Then, value, unexpected_after()));
    }

    // A condition, with the tokens after it raising.
    uint32_t whole_condition() {
        // or_expression stops at the first token it cannot take, for example a stray ")". That
        // token ends up as the fault in `second`; `second` stays NONE when the list was used up.
        const uint32_t truth = or_expression();
        ExpressionNode node = make_node(Kind::Condition, truth);
        if (!stopped_ && current()) node.second = unexpected_after();
        return add(node);
    }

    // _eval_simple_comparison over the whole list.
    uint32_t comparison() {
        // The list size stands for "no comparison word". For an empty list op is 0 as well, so the
        // Truth case has to be tested before the case of a missing operand, and an empty list
        // reads as the truth of 0.
        size_t op = tokens_.size();
        for (size_t i = 0; i < tokens_.size(); ++i) {
            if (is_comparison(tokens_[i].word())) {
                op = i;
                break;
            }
        }
        ExpressionNode node = make_node(Kind::Compare);
        node.tokens = tokens_;
        if (op == tokens_.size()) {
            node.kind = Kind::Truth;
            node.first = sub_entry(tokens_);
            return add(node);
        }
        if (op == 0 || op + 1 == tokens_.size()) {
            std::string joined;
            for (size_t i = 0; i < tokens_.size(); ++i) {
                if (i > 0) joined += ' ';
                joined += utf8(tokens_[i].to_text());
            }
            return raise(ValueError(format_named(_("Missing %(target)s in %(context)s: %(tokens)s"),
                                                 {{"target", "operand"}, {"context", "comparison"},
                                                  {"tokens", joined}})));
        }
        // The split is at the first comparison word, and each side goes through the entry point
        // again. A = B = 1 therefore compares A with the value of B = 1, whose tokens still hold a
        // comparison and become an Attempt node.
        node.word = tokens_[op].word();
        node.first = sub_entry(tokens_.subspan(0, op));
        node.second = sub_entry(tokens_.subspan(op + 1));
        return add(node);
    }

    // The terms after the first of an appending assignment.
    uint32_t appended_terms() {
        std::vector<uint32_t> terms;
        // The list begins with the sign of its first term, as in + B$ + C$. One word is stored for
        // one term, so the entries of term_words_ match the children of the Terms node by
        // position; this relies on the method being run only as the root of a tree. An empty list
        // gives a Terms node without children and no fault.
        while (!stopped_ && (current_is(Word::Plus) || current_is(Word::Minus))) {
            tree_.term_words_.push_back(current()->word());
            next();
            terms.push_back(term());
        }
        ExpressionNode node = list(Kind::Terms, terms);
        if (!stopped_ && current()) node.second = unexpected_after();
        return add(node);
    }

private:
    // --- Building nodes ---
    uint32_t add(const ExpressionNode& node) {
        tree_.nodes_.push_back(node);
        return static_cast<uint32_t>(tree_.nodes_.size() - 1);
    }
    uint32_t number(double value) {
        ExpressionNode node = make_node(Kind::Number);
        node.number = value;
        return add(node);
    }
    uint32_t named(Kind kind, const Token& token) {
        ExpressionNode node = make_node(kind);
        node.token = &token;
        return add(node);
    }
    // Stops this Reader only. One that started a nested Reader goes on reading its own tokens
    // after a fault in the nested part, so both sides of a comparison are read even when the left
    // one is faulty.
    uint32_t raise(std::exception_ptr error) {
        stopped_ = true;
        tree_.errors_.push_back(std::move(error));
        ExpressionNode node = make_node(Kind::Raise);
        node.error = static_cast<uint32_t>(tree_.errors_.size() - 1);
        return add(node);
    }
    // A call with an exception_ptr still picks the overload above, since a non-template function
    // wins over a template that matches equally well. The error's own type is kept, so it is
    // rethrown as that type.
    template <class Error>
    uint32_t raise(Error error) {
        return raise(std::make_exception_ptr(std::move(error)));
    }
    // Needs a current token. The error is thrown and caught at once because the function that
    // words it only throws, while the tree needs it as an exception_ptr.
    uint32_t unexpected_after() {
        try {
            throw_unexpected_after_expression(*current());
        } catch (...) {
            return raise(std::current_exception());
        }
    }
    // Called once the children have been read. A nested call or array element adds its own
    // children to children_ in the meantime, so adding them one by one would break the unbroken
    // range that children_begin and children_count describe.
    ExpressionNode list(Kind kind, const std::vector<uint32_t>& children) {
        ExpressionNode node = make_node(kind);
        node.children_begin = static_cast<uint32_t>(tree_.children_.size());
        node.children_count = static_cast<uint32_t>(children.size());
        tree_.children_.insert(tree_.children_.end(), children.begin(), children.end());
        return node;
    }
    // What `read` writes, one nesting level deeper, as a node of `kind` over it. Past the
    // depth limit nothing more is read: evaluation raises at a shallower level already.
    template <class Read>
    uint32_t guarded(Kind kind, Read&& read) {
        // The level is raised for the inner part alone and put back afterwards, so the two groups
        // in (A) + (B) are read at the same depth and only real nesting adds up. The outermost
        // entry is level 1.
        ++level_;
        uint32_t inner;
        if (level_ > InterpreterCore::MAX_EXPRESSION_DEPTH + 1) {
            try {
                InterpreterCore::raise_too_deep();
            } catch (...) {
                inner = raise(std::current_exception());
            }
        } else {
            inner = read();
        }
        --level_;
        return add(make_node(kind, inner));
    }
    template <class Read>
    uint32_t guarded(Read&& read) {
        return guarded(Kind::Guard, std::forward<Read>(read));
    }
    // The entry point over a part of the tokens, read at the current level.
    uint32_t sub_entry(std::span<const Token> tokens) {
        // The nested reader gets just its slice, so it cannot run into the tokens after it, and
        // this reader's cursor does not move.
        Reader reader(tree_, functions_, tokens, level_);
        return reader.entry();
    }
    std::span<const Token> stripped(std::span<const Token> tokens) {
        for (const Token& t : tokens) {
            if (t.is_padded()) {
                // The tree owns the copy because its nodes will point into it. Each copy sits
                // behind a pointer of its own, so it stays at its address when stripped_ grows or
                // the tree is moved.
                tree_.stripped_.push_back(std::make_unique<TokenLine>());
                return stripped_copy(tokens, *tree_.stripped_.back());
            }
        }
        return tokens;
    }

    // --- The token under the cursor ---
    const Token* current() const { return position_ < tokens_.size() ? &tokens_[position_] : nullptr; }
    bool current_is(Word word) const { return position_ < tokens_.size() && tokens_[position_].is(word); }
    void next() {
        if (position_ < tokens_.size()) ++position_;
    }
    uint32_t expected_close_after_group() {
        const std::string found = current() ? utf8(current()->to_text()) : "None";
        return raise(ValueError(format_message(_("Expected ')', found '%s' after parenthesized expression."), {found})));
    }

    // --- Arithmetic ---
    uint32_t expression() {
        // Each new node takes the result so far as its left side, which makes the operators group
        // from the left: 5 - 2 - 1 is (5 - 2) - 1 = 2. When the right side is faulty the node is
        // still added, so the left side keeps its place before the fault.
        uint32_t result = term();
        while (!stopped_ && (current_is(Word::Plus) || current_is(Word::Minus))) {
            const Kind kind = current_is(Word::Plus) ? Kind::Add : Kind::Subtract;
            next();
            const uint32_t right = term();
            result = add(make_node(kind, result, right));
        }
        return result;
    }

    uint32_t term() {
        uint32_t result = power();
        while (!stopped_ && (current_is(Word::Times) || current_is(Word::Divide))) {
            const Kind kind = current_is(Word::Times) ? Kind::Multiply : Kind::Divide;
            next();
            const uint32_t right = power();
            result = add(make_node(kind, result, right));
        }
        return result;
    }

    uint32_t power() {
        const uint32_t base = factor();
        // The base is a factor, which takes a leading sign with it, so -A ^ 2 is (-A) ^ 2. The
        // exponent is a power again, which groups from the right: 2 ^ 3 ^ 2 is 2 ^ 9 = 512. The
        // recursion is guarded because a long chain of powers nests one level for each operator.
        if (stopped_ || !current_is(Word::Power)) return base;
        next();
        const uint32_t exponent = guarded([&] { return power(); });
        return add(make_node(Kind::Power, base, exponent));
    }

    // A number token's number; an integer beyond the doubles raises.
    uint32_t number_of(const Token& token) {
        // Takes number tokens only: one without a double reading is treated as an integer.
        if (const double* value = token.read_number()) return number(*value);
        try {
            return number(to_double_checked(token.integer_value()));
        } catch (...) {
            return raise(std::current_exception());
        }
    }

    uint32_t factor() {
        if (!current()) return raise(ValueError(_("Unexpected end of expression.")));
        const Token& token = *current();
        next();

        if (token.is_number()) return number_of(token);
        const Word word = token.word();
        switch (word) {
            case Word::Minus:
                // The operand is a factor and not a whole term, so the sign covers just what
                // directly follows it. A run of signs such as - - - A nests one guarded level for
                // each sign and so comes under the depth limit.
                return guarded([&] { return add(make_node(Kind::Negate, factor())); });
            case Word::Plus:
                // The unary plus: the value that follows, unchanged.
                return guarded([&] { return factor(); });
            case Word::Percent: {
                // The line splitters fold "%" and its digits into one number; this is the rest.
                if (!current()) return number(0.0);
                const Token& digits = *current();
                next();
                if (digits.is_number()) return number_of(digits);
                try {
                    // Text that is not hexadecimal counts as 0, and its token is used up all the
                    // same. Any other error, such as a value beyond the doubles, becomes a fault
                    // of the expression.
                    return number(to_double_checked(read_hex(digits.text())));
                } catch (const ValueError&) {
                    return number(0.0);
                } catch (...) {
                    return raise(std::current_exception());
                }
            }
            case Word::Open: {
                const uint32_t inner = guarded([&] { return expression(); });
                if (stopped_) return inner;
                // The group stands before the fault in the Then node, so an error from inside the
                // group comes ahead of the missing ")".
                if (!current_is(Word::Close)) return add(make_node(Kind::Then, inner, expected_close_after_group()));
                next();
                return inner;
            }
            case Word::Pi:
                return number(std::numbers::pi);
            case Word::Eu:
                return number(std::numbers::e);
            default:
                break;
        }
        if (const double* value = token.read_number()) return number(*value);
        if (is_argumentless_function(word)) {
            ExpressionNode node = make_node(Kind::Argumentless);
            node.word = word;
            // POS(0): the dummy argument that other dialects require is read and ignored.
            if (word == Word::Pos && current_is(Word::Open)) {
                next();
                const uint32_t dummy = guarded([&] { return expression(); });
                if (stopped_) return dummy;
                if (!current_is(Word::Close)) return add(make_node(Kind::Then, dummy, expected_close_after_group()));
                next();
                node.first = dummy;
            }
            return add(node);
        }
        uint32_t call = NONE;
        // Tested after the words of the switch and the functions without arguments, so those never
        // get here. `call` stays NONE for a plain name.
        if (is_listed_function(word)) {
            call = builtin_call(token);
            if (stopped_ || !is_uncomputed_function(word)) return call;
            // DVM, LGD, TEC, TEF go on as a name (below), after their call.
        }
        // The cursor is now behind the ")" of the call, so the name is judged by what follows it:
        // DVM(1) gives the call and then the variable DVM, while another "(" after it would make
        // an array element.
        const uint32_t rest = name(token);
        if (call == NONE) return rest;
        return add(make_node(Kind::Then, call, rest));
    }

    // What a name stands for after it is read: a DEF FN function's call, a literal, an
    // array's element or a variable.
    uint32_t name(const Token& token) {
        // The order decides the meaning: a known DEF FN function comes before an array of the same
        // name, and FNA(2) is an element of an array FNA as long as no such function is defined.
        if (const uint32_t function = user_function(token); function != NONE) return user_call(function);
        const std::u32string& text = token.text();
        if (!text.empty() && text[0] == U'"') return named(Kind::Text, token);
        if (current_is(Word::Open)) return element(token);
        return named(Kind::Variable, token);
    }

    uint32_t builtin_call(const Token& function) {
        const Word word = function.word();
        if (!current_is(Word::Open)) {
            const std::string func = utf8(function.upper());
            return raise(ValueError(format_named(
                    _("Function %(func)s requires parentheses and arguments (e.g., %(func)s(...))."),
                    {{"func", func}})));
        }
        next();
        return guarded([&] {
            std::vector<uint32_t> arguments;
            if (word == Word::Dec || word == Word::HexS) {
                // The argument is taken as raw tokens up to the ")" that closes the call, so a
                // comparison or a comma inside belongs to it and goes through the entry point.
                const size_t first = position_;
                // Depth 0 is the inside of the call, so the ")" that takes it to -1 is the one
                // that closes it. In DEC((A)) the depth goes 1, 0, -1 and the argument is (A).
                // Without a closing ")" the loop takes the rest of the list, and the check below
                // adds the fault.
                int depth = 0;
                while (current()) {
                    if (current_is(Word::Open)) ++depth;
                    if (current_is(Word::Close)) --depth;
                    if (depth < 0) break;
                    next();
                }
                arguments.push_back(sub_entry(tokens_.subspan(first, position_ - first)));
            } else if (!current_is(Word::Close)) {
                // The number of arguments is not checked while reading; it is only recorded as the
                // count of children, 0 for an empty pair of parentheses.
                arguments.push_back(expression());
                while (!stopped_ && current_is(Word::Comma)) {
                    next();
                    arguments.push_back(expression());
                }
            }
            if (!stopped_ && !current_is(Word::Close)) {
                // The fault is added as the last child, behind the arguments already read, so the
                // Call node is built even when reading has stopped.
                arguments.push_back(raise(ValueError(format_message(
                        _("Expected ')' at the end of the argument list for function '%s'."),
                        {utf8(function.upper())}))));
            }
            if (!stopped_) next();
            ExpressionNode node = list(Kind::Call, arguments);
            node.word = word;
            return add(node);
        });
    }

    // The DEF FN function a name token calls (FN A joins the next token), or null.
    // Every name that could be one is noted with the answer, so that a tree kept for later
    // is read again once the answer changes.
    // The index of the function's noted name, or NONE.
    uint32_t user_function(const Token& token) {
        if (!functions_) return NONE;
        const std::u32string& upper = token.upper();
        const auto noted = [&] { return static_cast<uint32_t>(tree_.function_names_.size() - 1); };
        if (upper.size() >= 3 && upper.size() <= 4 && upper[0] == U'F' && upper[1] == U'N') {
            const bool known = functions_->find_user_function(upper) != nullptr;
            tree_.function_names_.emplace_back(upper, known);
            // The answer just noted is the last one, so its index is the size less one. It must be
            // taken before anything else is noted.
            if (known) return noted();
        }
        // The two-token form: FN followed by A is looked up as FNA. The letters are used up only
        // when the function exists; otherwise the cursor stays put and FN is read as an ordinary
        // name.
        if (token.is(Word::Fn) && current() && current()->is_text()) {
            const std::u32string& letters = current()->text();
            bool all_letters = !letters.empty();
            for (char32_t c : letters) all_letters = all_letters && is_alpha(c);
            if (all_letters) {
                std::u32string joined = U"FN" + current()->upper();
                const auto found = functions_->user_functions.find(joined);
                const bool known = found != functions_->user_functions.end();
                tree_.function_names_.emplace_back(std::move(joined), known);
                if (known) {
                    next();
                    return noted();
                }
            }
        }
        return NONE;
    }

    uint32_t user_call(uint32_t function) {
        // Copied, not referenced: reading the argument can note more names, and growing
        // function_names_ could leave a reference to this one stale.
        const std::u32string function_name = tree_.function_names_[function].first;
        if (!current_is(Word::Open))
            return raise(ValueError(format_message(_("Expected '(' after function call '%s'."), {utf8(function_name)})));
        next();
        const uint32_t argument = guarded([&] { return expression(); });
        if (stopped_) return argument;
        if (!current_is(Word::Close)) {
            const uint32_t fault = raise(ValueError(
                    format_message(_("Expected ')' after argument for function '%s'."), {utf8(function_name)})));
            return add(make_node(Kind::Then, argument, fault));
        }
        next();
        ExpressionNode node = make_node(Kind::UserCall, argument);
        // For a UserCall the `error` field holds the index of the noted function name, not an
        // index into errors_.
        node.error = function;
        return add(node);
    }

    uint32_t element(const Token& token) {
        next();  // "("
        std::vector<uint32_t> indices;
        bool comma_last = false;
        while (!stopped_ && !current_is(Word::Close)) {
            indices.push_back(guarded([&] { return expression(); }));
            if (stopped_) break;
            // Set again after each index, so only the last one counts: A(1,2) ends with false and
            // A(1,) with true. The loop accepts a "," directly before the ")", and A() gives an
            // element without indices.
            comma_last = current_is(Word::Comma);
            if (comma_last) {
                next();
            } else if (!current_is(Word::Close)) {
                indices.push_back(raise(ValueError(_("Expected ',' or ')' in array index list."))));
            }
        }
        if (!stopped_) next();  // ")"
        ExpressionNode node = list(Kind::Element, indices);
        node.token = &token;
        // A "," before the ")" is no call of a DEF FN function of that name, which takes its
        // one argument and its ")" alone.
        if (comma_last) node.word = Word::Comma;
        return add(node);
    }

    // --- Conditions ---
    uint32_t or_expression() {
        // Conditions bind in the order OR, AND, NOT, comparison, from loosest to tightest. A = 1
        // OR B = 2 AND C = 3 therefore reads as Or(A = 1, And(B = 2, C = 3)).
        uint32_t result = and_expression();
        while (!stopped_ && current_is(Word::Or)) {
            next();
            const uint32_t right = and_expression();
            result = add(make_node(Kind::Or, result, right));
        }
        return result;
    }

    uint32_t and_expression() {
        uint32_t result = not_expression();
        while (!stopped_ && current_is(Word::And)) {
            next();
            const uint32_t right = not_expression();
            result = add(make_node(Kind::And, result, right));
        }
        return result;
    }

    uint32_t not_expression() {
        if (current_is(Word::Not)) {
            next();
            // NOT covers the whole comparison after it and ends before an AND or OR: NOT A = 1 AND
            // B is And(Not(A = 1), B).
            return guarded([&] { return add(make_node(Kind::Not, not_expression())); });
        }
        return primary();
    }

    // Reads a group in parentheses or one comparison. A leading "(" can mean either, and only the
    // token after its ")" tells: the end, AND or OR makes it a group, and anything else an operand
    // in parentheses.
    uint32_t primary() {
        const size_t start = position_;
        const auto taken = [&] { return tokens_.subspan(start, position_ - start); };
        if (current_is(Word::Open)) {
            next();
            int depth = 1;
            while (current() && depth > 0) {
                if (current_is(Word::Open)) ++depth;
                if (current_is(Word::Close)) --depth;
                next();
            }
            if (!current() || current_is(Word::And) || current_is(Word::Or)) {
                // A group that runs to the end without its ")" has no inner condition to take.
                if (depth > 0) return raise(ValueError(_("Missing ')' in condition.")));
                const std::span<const Token> group = taken();
                return guarded([&] {
                    // The outer parentheses are cut off. Nothing has to check for tokens left over
                    // inside, since the group is balanced and or_expression stops early only on a
                    // fault. An empty group () fails in the nested reader for want of an
                    // expression.
                    Reader nested(tree_, functions_, group.subspan(1, group.size() - 2), level_);
                    return nested.or_expression();
                });
            }
            // The group starts a comparison run, as in (A + 1) * 2 = 4.
        }
        // The scan goes on behind a group already passed, while the run is still measured from
        // `start`. In (A + 1) * 2 = 4 the run is the whole list. An AND or OR inside parentheses
        // belongs to the run, and an unmatched ")" ends it and is left to the caller.
        int level = 0;
        while (current()) {
            if (current_is(Word::Open)) ++level;
            if (current_is(Word::Close)) --level;
            if (level < 0) break;
            if (level == 0 && (current_is(Word::And) || current_is(Word::Or))) break;
            next();
        }
        const std::span<const Token> run = taken();
        if (run.empty()) return raise(ValueError(_("Expected expression in condition.")));
        Reader comparison_reader(tree_, functions_, run, level_);
        return comparison_reader.comparison();
    }

    ExpressionTree& tree_;
    const InterpreterCore* functions_;
    std::span<const Token> tokens_;
    size_t position_ = 0;
    int level_;
    bool stopped_ = false;
};

// False once a noted name has been defined or removed since the tree was read. A tree that read
// FNA(2) as an array element no longer fits after DEF FN makes FNA a function, because it would
// need a UserCall there.
bool ExpressionTree::reads_alike(const InterpreterCore& functions) const {
    for (const auto& [name, known] : function_names_)
        if (functions.user_functions.contains(name) != known) return false;
    return true;
}

namespace {
// Cheap rather than thorough: lists of the same hash are told apart by their tokens.
size_t hash_of(ExpressionTreeCache::Reading reading, std::span<const Token> tokens) {
    // A text counts by its length and its first and last characters alone, so the cost does not
    // grow with long literals. ABC and AXC add the same part if their kind and word agree, which
    // is why tree_for compares the tokens as well.
    size_t hash = static_cast<size_t>(reading) * 0x9e3779b97f4a7c15ULL + tokens.size();
    for (const Token& t : tokens) {
        size_t part = static_cast<size_t>(t.kind()) | static_cast<size_t>(t.word()) << 8;
        const std::u32string& text = t.text();
        if (!text.empty()) part ^= (text.size() << 16) ^ (static_cast<size_t>(text.front()) << 24) ^
                                  (static_cast<size_t>(text.back()) << 40);
        else if (const double* number = t.read_number()) part ^= std::hash<double>()(*number);
        hash = (hash ^ part) * 0x100000001b3ULL;
    }
    return hash;
}
}  // namespace

std::shared_ptr<const ExpressionTreeCache::Entry> ExpressionTreeCache::tree_for(Reading reading,
                                                                                std::span<const Token> tokens,
                                                                                const InterpreterCore& interpreter) {
    const size_t hash = hash_of(reading, tokens);
    auto [first, last] = entries_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        const Entry& entry = *it->second;
        if (entry.reading != reading || !std::equal(tokens.begin(), tokens.end(), entry.tokens.begin(), entry.tokens.end()))
            continue;
        if (entry.tree.reads_alike(interpreter)) return it->second;
        // The stale tree is dropped and read anew below. Stopping here is enough, as an entry is
        // added only when no equal one is left, and the erased iterator must not be advanced.
        // Callers that still hold the entry keep it alive through their shared_ptr.
        entries_.erase(it);
        break;
    }
    // A full cache is emptied as a whole instead of dropping single entries. Trees in use survive
    // this, being shared with their callers.
    if (entries_.size() >= MAX_ENTRIES) entries_.clear();
    auto entry = std::make_shared<Entry>(Entry{reading, TokenLine(tokens.begin(), tokens.end()), ExpressionTree()});
    // Read from the entry's own copy of the tokens, not from the argument: the nodes keep pointers
    // into what they were read from, and the caller's list may be gone when the tree is used
    // again. The entry must exist at its final address first, so the tree is filled in afterwards.
    entry->tree = reading == Reading::Condition ? ExpressionTree::condition(entry->tokens, &interpreter)
                                                : ExpressionTree::entry_point(entry->tokens, &interpreter);
    std::shared_ptr<const Entry> kept = std::move(entry);
    entries_.emplace(hash, kept);
    return kept;
}

ExpressionTree ExpressionTree::read(std::span<const Token> tokens, const InterpreterCore* functions,
                                    uint32_t (Reader::*root)()) {
    ExpressionTree tree;
    // An estimate to save reallocations and no limit; a list with a comparison is read twice and
    // can need more nodes.
    tree.nodes_.reserve(tokens.size() + 2);
    Reader reader(tree, functions, tokens, 0);
    // Reading starts at level 0 with the cursor on the first token. The root is known only at the
    // end, as a node is normally added after the nodes below it.
    tree.root_ = (reader.*root)();
    return tree;
}

ExpressionTree ExpressionTree::entry_point(std::span<const Token> tokens, const InterpreterCore* functions) {
    return read(tokens, functions, &Reader::entry);
}

ExpressionTree ExpressionTree::condition(std::span<const Token> tokens, const InterpreterCore* functions) {
    return read(tokens, functions, &Reader::whole_condition);
}

ExpressionTree ExpressionTree::comparison(std::span<const Token> tokens, const InterpreterCore* functions) {
    return read(tokens, functions, &Reader::comparison);
}

ExpressionTree ExpressionTree::appended_terms(std::span<const Token> tokens, const InterpreterCore* functions) {
    return read(tokens, functions, &Reader::appended_terms);
}

}  // namespace vornix
