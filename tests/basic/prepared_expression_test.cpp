// The prepared form of plain expressions must give exactly what the general evaluator gives,
// and must step aside (answer nothing, change nothing) wherever the general evaluator would
// do more than compute with numbers.
#include "basic/prepared_expression.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "eval_test_support.h"

namespace vornix {
namespace {

using test::tokens_of;

class PreparedExpressionTest : public test::EvalFixture {
protected:
    void SetUp() override {
        BasicArray texts({3}, true);
        texts.set_value({1}, std::u32string(U"HELLO"));
        texts.set_value({2}, std::u32string(U"X"));
        interp_.array_vars.emplace(U"N$", std::move(texts));
        interp_.scalar_vars[U"A"] = 2.0;
        interp_.scalar_vars[U"B"] = -3.5;
        interp_.scalar_vars[U"K"] = 7.0;
        interp_.scalar_vars[U"Z"] = 0.0;
        interp_.scalar_vars[U"AB"] = 4.0;
        interp_.scalar_vars[U"N"] = std::numeric_limits<double>::quiet_NaN();
    }

    // The expression is prepared and answers the value the general entry point gives.
    void expect_agreement(const char* text) {
        SCOPED_TRACE(text);
        TokenLine tokens = tokens_of(text);
        auto prepared = PreparedExpression::for_entry_point(tokens);
        ASSERT_TRUE(prepared.has_value());
        auto fast = prepared->evaluate(interp_);
        ASSERT_TRUE(fast.has_value());
        EXPECT_TRUE(test::same_value(*fast, interp_._eval_expr_from_tokens(tokens)));
    }

    // The value the prepared form answers, a number or a text.
    std::optional<Value> value_of(const PreparedExpression& prepared) {
        Value value;
        if (!prepared.compute_value(interp_, value)) return std::nullopt;
        return value;
    }

    // Texts in variables: A$ "HELLO", E$ empty, and S (a numeric name) "text".
    void set_texts() {
        interp_.scalar_vars[U"A$"] = std::u32string(U"HELLO");
        interp_.scalar_vars[U"E$"] = std::u32string();
        interp_.scalar_vars[U"S"] = std::u32string(U"text");
    }

    // The condition is prepared and answers what the condition evaluator of IF gives.
    void expect_condition_agreement(const char* text) {
        SCOPED_TRACE(std::string("condition ") + text);
        TokenLine tokens = tokens_of(text);
        auto prepared = PreparedExpression::for_condition(tokens);
        ASSERT_TRUE(prepared.has_value());
        double truth = -1;
        ASSERT_TRUE(prepared->compute(interp_, truth));
        EXPECT_EQ(truth, interp_.eval_bool(tokens) ? 1.0 : 0.0);
    }

    // The same as expect_agreement for an expression that may hold texts.
    void expect_value_agreement(const char* text) {
        SCOPED_TRACE(text);
        TokenLine tokens = tokens_of(text);
        auto prepared = PreparedExpression::for_entry_point(tokens);
        ASSERT_TRUE(prepared.has_value());
        auto fast = value_of(*prepared);
        ASSERT_TRUE(fast.has_value());
        EXPECT_TRUE(test::same_value(*fast, interp_._eval_expr_from_tokens(tokens)));
    }
};

// Each expression is prepared and must answer the value the general entry point gives.
TEST_F(PreparedExpressionTest, AgreesWithTheGeneralEvaluator) {
    const char* cases[] = {
        "5", "  7 ", "PI", "INF", "-A", "--A", "-2^2", "2^3^2", "A+B*K", "(A+B)*K",
        "K/2*3+4-5", "A-B-K", "A/B/K", "A^-1", "B^2", "2^0.5", "K = 7", "K <> 7", "A < B",
        "A >= 2", "B <= -3.5", "N = N", "N <> N", "A = 1 = 2", "A = B = 0", "A + (1) = 3",
        "ABC + 1", "k + a", "Z", "1 - -1", "((((A))))",
        // A number as the right operand is folded into its operator.
        "K - 1 < 7", "2 - 3 - 4", "A * (B + 1) / 4", "8 / 2 / 2", "2 ^ -2 * 3", "K < 7 + 1",
    };
    for (const char* text : cases) expect_agreement(text);
}

// Functions other than the numeric ones of one argument and the text functions, text
// arrays, connectives and odd forms are never prepared.
TEST_F(PreparedExpressionTest, LeavesEverythingElseToTheGeneralEvaluator) {
    const char* cases[] = {
        "SIN(1, 2)", "SIN A", "M()", "PEEK(1)", "A AND B", "NOT A = 1", "(A = 1) OR B",
        "A = ", "= A", "(A) + 1 = 3", "1 2", "5 )", "RND(1)", "TIME$", "A +", "(A", "A = 1) OR B = 2",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PreparedExpression::for_entry_point(tokens_of(text)).has_value());
    }
}

// The numeric functions of one argument and the elements of numeric arrays give what the
// general evaluator gives, and step aside where it raises or creates the array.
TEST_F(PreparedExpressionTest, FunctionsAndArrayElementsAgreeOrStepAside) {
    BasicArray m({3, 2});
    m.set_value({2, 1}, 5.0);
    m.set_value({1, 0}, 2.0);
    interp_.array_vars.emplace(U"M", std::move(m));
    const char* agree[] = {
        "SIN(A)", "COS(B) + TAN(1)", "ATN(K)", "ABS(B) * SGN(B)", "INT(B)", "SQR(K * K)", "LOG(K)",
        "LDE(100)", "EXP(A)", "DEG(PI) + RAD(90)", "M(2, 1)", "M(M(1, 0), 1.9) + 1", "SIN(M(2, 1)) = SIN(5)",
        "LOG(N) <> LOG(N)", "SGN(N)",
    };
    for (const char* text : agree) expect_agreement(text);
    const char* aside[] = {
        "SQR(B)", "LOG(Z)", "LDE(B)", "EXP(1000)", "SIN(1 / Z)", "INT(N)", "M(4, 0)", "M(0, -1)",
        "M(1)", "M(N, 0)", "M(1E30, 0)", "Q(1)",
    };
    for (const char* text : aside) {
        SCOPED_TRACE(text);
        auto prepared = PreparedExpression::for_entry_point(tokens_of(text));
        ASSERT_TRUE(prepared.has_value());
        const size_t arrays = interp_.array_vars.size();
        EXPECT_FALSE(prepared->evaluate(interp_).has_value());
        EXPECT_EQ(interp_.array_vars.size(), arrays);
    }
}

// Where the general evaluator would raise, create a variable or call a function, the
// prepared form answers nothing and leaves the interpreter untouched.
TEST_F(PreparedExpressionTest, StepsAsideWhereTheGeneralEvaluatorDoesMore) {
    interp_.scalar_vars[U"S"] = std::u32string(U"text");
    const char* cases[] = {"UNSET + 1", "A / Z", "A / 0", "Z ^ -1", "B ^ 0.5", "10 ^ 400", "S + 1", "S = 1"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto prepared = PreparedExpression::for_entry_point(tokens_of(text));
        ASSERT_TRUE(prepared.has_value());
        const size_t variables = interp_.scalar_vars.size();
        EXPECT_FALSE(prepared->evaluate(interp_).has_value());
        EXPECT_EQ(interp_.scalar_vars.size(), variables);
    }
    // A name that a DEF FN has made a function since the expression was prepared.
    auto prepared = PreparedExpression::for_entry_point(tokens_of("FNA + 1"));
    interp_.scalar_vars[U"FN"] = 1.0;
    ASSERT_TRUE(prepared.has_value());
    EXPECT_TRUE(prepared->evaluate(interp_).has_value());
    interp_.user_functions[U"FNA"] = {U"X", tokens_of("X*X")};
    EXPECT_FALSE(prepared->evaluate(interp_).has_value());
}

// Texts: literals, text variables, joins and the text functions give what the general
// evaluator gives, read where they are held without changing them; where the general
// evaluator raises or creates a variable, the prepared form answers nothing and changes
// nothing.
TEST_F(PreparedExpressionTest, TextsAgreeOrStepAside) {
    set_texts();
    const char* agree[] = {
        "A$", "\"5\"", "LEN(\"X\")", "A$ + E$", "A$ + \"-\" + A$", "E$ + A$ + E$", "LEFT$(A$, 2) + RIGHT$(A$, 2)",
        "MID$(A$ + A$, 3, 4)", "MID$(A$, 2, 99)", "LEFT$(A$, -1)", "RIGHT$(A$, 0)", "STR$(K) + STR$(-B) + STR$(1E19)",
        "LEN(A$) * 2 + K", "CHR$(65) + A$", "ASC(A$)", "VAL(\"12\") + 1", "LEN(STR$(K))", "LEFT$(12345, 3)",
        "LEN(S)", "S + A$", "(A$ + (E$))", "LEFT$(A$, K / 2)", "SIN(LEN(A$))", "M(LEN(A$)) + 1",
        // Pieces of pieces, of joined texts and of literals; each function over a viewed text
        // and over one built in the expression.
        "MID$(LEFT$(A$, 4), 2, 2) + A$", "LEFT$(A$ + \"XY\", 6) + A$", "RIGHT$(A$ + A$, 3)", "LEFT$(A$ + E$, 0)",
        "RIGHT$(A$, -2)", "MID$(A$, 4, -1)", "MID$(A$, 9, 2)", "LEFT$(\"WORLD\", 2) + \"WORLD\"", "LEN(A$ + A$)",
        "ASC(MID$(A$, 2, 1))", "ASC(A$ + E$)", "VAL(A$ + \"1\")", "VAL(\" 1 2\") + VAL(STR$(K) + \"5\")",
        "MID$(STR$(K * 1000), 2, 2)", "STR$(LEN(A$)) + STR$(A$)", "STR$(K / 2) + STR$(-K) + STR$(B) + STR$(Z)",
        "STR$(-Z) + STR$(-1E19) + STR$(N)", "STR$(A$ + A$)", "LEN(STR$(-K)) + LEN(E$)",
        // Arguments the functions convert, or numbers beyond the usual, as the functions take them.
        "LEFT$(A$, 1E19)", "RIGHT$(A$, -1E19)", "LEFT$(A$, \"2\")", "LEN(5)", "LEFT$(A$, 2, 3)", "CHR$(K + 58) + A$",
        // Elements of a text array, read where they are held.
        "N$(2) + A$", "LEFT$(N$(1), 2) + N$(K - 5)", "LEN(N$(3))", "N$(1) + N$(1)", "MID$(N$(1.9), 2, 2)",
    };
    interp_.array_vars.emplace(U"M", BasicArray({6}));
    for (const char* text : agree) {
        expect_value_agreement(text);
        EXPECT_TRUE(test::same_value(interp_.scalar_vars.at(U"A$"), Value(std::u32string(U"HELLO"))));
    }
    // Computed again, each gives the same: no literal of the steps and no variable is cut or
    // joined onto, and storage reused from an earlier computation carries nothing over.
    for (const char* text : agree) {
        SCOPED_TRACE(text);
        auto prepared = PreparedExpression::for_entry_point(tokens_of(text));
        ASSERT_TRUE(prepared.has_value());
        const std::optional<Value> first = value_of(*prepared);
        ASSERT_TRUE(first.has_value());
        for (int round = 0; round < 3; ++round) {
            Value again = std::u32string(U"left over from before");
            ASSERT_TRUE(prepared->compute_value(interp_, again));
            EXPECT_TRUE(test::same_value(again, *first));
        }
    }
    // A number computed with texts answers the numeric form too.
    double number = 0;
    ASSERT_TRUE(PreparedExpression::for_entry_point(tokens_of("K + LEN(A$)"))->compute(interp_, number));
    EXPECT_EQ(number, 12.0);
    EXPECT_FALSE(PreparedExpression::for_entry_point(tokens_of("A$ + \"X\""))->compute(interp_, number));

    interp_.scalar_vars[U"L$"] = std::u32string(TestInterpreter::MAX_TEXT_LENGTH, U'x');
    const char* aside[] = {
        "A$ + 1", "1 + A$", "A$ - E$", "-A$", "A$ * 2", "SIN(A$)", "MID$(A$, 0, 1)", "MID$(A$, 2)", "LEFT$(A$)",
        "ASC(E$)", "CHR$(300)", "UNSET$ + A$", "A$ + UNSET$", "LEN(UNSET$)", "L$ + \"X\"", "A$ + L$", "LEN(A$) / 0",
        "LEFT$(A$, N)", "MID$(A$, -1E19, 2)", "LEFT$(A$, \"X\")", "ASC(LEFT$(A$, 0))", "LEFT$(A$ + A$, 2) + L$",
        // Elements of text arrays not made yet, and indices out of range.
        "A$(1)", "M$(1)", "N$(11)", "N$(-1)", "N$(1, 1)", "N$(E$)", "N$(1) + L$",
    };
    for (const char* text : aside) {
        SCOPED_TRACE(text);
        auto prepared = PreparedExpression::for_entry_point(tokens_of(text));
        ASSERT_TRUE(prepared.has_value());
        const size_t variables = interp_.scalar_vars.size();
        const size_t arrays = interp_.array_vars.size();
        EXPECT_FALSE(value_of(*prepared).has_value());
        EXPECT_EQ(interp_.scalar_vars.size(), variables);
        EXPECT_EQ(interp_.array_vars.size(), arrays);
    }
    for (const char* text : {"A$ + STR$(RND(1))"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PreparedExpression::for_entry_point(tokens_of(text)).has_value());
        EXPECT_FALSE(PreparedExpression::for_condition(tokens_of(text)).has_value());
    }
}

// Comparisons with texts, of every kind of side, as expressions and as conditions of IF:
// texts by their characters, a number and a text as numbers when the text reads as one,
// else by the number's text.
TEST_F(PreparedExpressionTest, TextComparisonsAgree) {
    set_texts();
    const char* agree[] = {
        "A$ = E$", "LEN(A$) > 2", "A$ <> \"X\"", "A$ = \"HELLO\"", "A$ < E$", "E$ < A$", "A$ <= A$ + E$",
        "A$ >= LEFT$(A$, 4)", "\"5\" = 5", "5 = \"5.0\"", "\" 5 \" = 5", "A$ = 5", "A$ <> 5", "A$ < 5", "5 < A$",
        "K > A$", "\"ABC\" < 7", "STR$(K) = \" 7\"", "N$(2) = \"X\"", "A$ = N$(1)", "MID$(A$, 2, 3) = \"ELL\"",
        "S = \"text\"", "1E19 > \"X\"", "N = \"nan\"", "A$ = \"HELLO\" = 1", "K = \"7\" = 0", "\"b\" > \"B\"",
        "\"\u00e1\" > \"b\"",
    };
    for (const char* text : agree) {
        expect_value_agreement(text);
        expect_condition_agreement(text);
    }
    for (const char* text : {"A$", "E$", "N$(1)", "N$(3)", "LEFT$(A$, 0)", "E$ + S"}) expect_condition_agreement(text);
    // In the body of a DEF FN function a comparison is left to the condition evaluator.
    interp_._handle_def_fn(tokens_of("FNE(X)=A$=STR$(X)"));
    EXPECT_EQ(interp_.user_functions.at(U"FNE").prepared_body, nullptr);
}

// DEF FN functions whose bodies are plain are computed through their prepared bodies, from
// the general evaluator and from prepared expressions alike, with the parameter found before
// the variable of its key; anything else is left to the general evaluator.
TEST_F(PreparedExpressionTest, FunctionBodiesAgreeOrStepAside) {
    interp_.scalar_vars[U"X"] = 100.0;
    const char* definitions[] = {
        "FNA(X)=X*2+1", "FNB(X)=FNA(X)-X", "FNS(Q)=LEN(STR$(Q))+Q+X", "FNT(Q)=STR$(Q)+\"!\"", "FNR(X)=RND(1)+X",
        "FNQ(X)=FNQ(X)+1", "FNC(X)=X>5", "FND(xy)=XYZ*xy",
    };
    for (const char* definition : definitions) interp_._handle_def_fn(tokens_of(definition));
    EXPECT_NE(interp_.user_functions.at(U"FNA").prepared_body, nullptr);
    EXPECT_EQ(interp_.user_functions.at(U"FNR").prepared_body, nullptr);
    EXPECT_EQ(interp_.user_functions.at(U"FNC").prepared_body, nullptr);
    const char* agree[] = {"FNA(3)", "FNA(3) + X", "FNB(1) * 2", "FNB(FNA(K))", "FNS(12)", "FNT(7) + \"?\"", "FND(3)"};
    for (const char* text : agree) expect_value_agreement(text);
    const char* aside[] = {"FNR(1)", "FNQ(1)", "FNC(9)", "FNA(1, 2)", "FNA(1 / Z)", "FNT(1) * 2", "FNB(A$)"};
    for (const char* text : aside) {
        SCOPED_TRACE(text);
        auto prepared = PreparedExpression::for_entry_point(tokens_of(text));
        ASSERT_TRUE(prepared.has_value());
        EXPECT_FALSE(value_of(*prepared).has_value());
    }
    EXPECT_TRUE(test::same_value(interp_._eval_expr_from_tokens(tokens_of("FNC(9) + FNC(1)")), Value(1.0)));
    EXPECT_TRUE(test::same_value(interp_.scalar_vars.at(U"X"), Value(100.0)));
}

TEST_F(PreparedExpressionTest, ConditionsOfIfReadTheTokensAsTheyAre) {
    auto plain = PreparedExpression::for_condition(tokens_of("K < 10"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->evaluate(interp_), 1.0);
    EXPECT_EQ(PreparedExpression::for_condition(tokens_of("Z"))->evaluate(interp_), 0.0);
    EXPECT_EQ(PreparedExpression::for_condition(tokens_of("N"))->evaluate(interp_), 1.0);
    // eval_bool does not strip tokens; such a condition is left to it.
    TokenLine padded = {Token(U"K"), Token(U" < "), Token::integer(10)};
    EXPECT_FALSE(PreparedExpression::for_condition(padded).has_value());
    EXPECT_FALSE(PreparedExpression::for_condition(tokens_of("A = 1 AND B = 2")).has_value());
}

// Through the run loop: the prepared and the general path meet in one program, including a
// variable first used inside a prepared expression and an error a prepared line leaves to
// the general evaluator.
TEST_F(PreparedExpressionTest, ProgramsRunAsBefore) {
    std::vector<std::string> output;
    interp_.output_callback = [&](const std::string& text, const OutputOptions&) { output.push_back(text); };
    interp_.load_program(text_to_lines(
        U"10 K=0\n20 K=K+1\n30 T=T+K*2\n40 IF K<10 THEN 20\n50 PRINT T\n60 D=T/(K-10)\n"));
    interp_.current_line_idx = 0;
    interp_._run_execution_loop();
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], " 110");
    EXPECT_NE(output[1].find("ZeroDivisionError"), std::string::npos);
}

}  // namespace
}  // namespace vornix
