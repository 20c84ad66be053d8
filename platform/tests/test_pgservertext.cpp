/*
 * Checks how guarded PostgreSQL query text is classified, rewritten and refused, as pure text work
 * with no database connection. guardTokens splits each input, a pass reads the tokens and records
 * its changes in an Edits object, and those changes are then applied to the same input. The
 * function table is tested first, then each rewriting pass alone, then refusals and record depth,
 * and last guardedServerText, which brings them together over one text. Expected strings are
 * exact, so a changed blank, message or tavro_guard call fails here.
 */
#include "../src/pgfunctions.h"
#include "../src/pgservertext.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavro;
using namespace tavro::pgtext;

namespace {

// A pass's input and what it makes of it (an empty "out": the text as it stands).
struct Case {
    const char *in;
    // The refusal test reads this field differently: there it is the expected message, and an
    // empty string means that nothing is refused.
    const char *out;
};

using Pass = std::function<void(const QList<GuardToken> &, Edits &)>;

// Passes differ in their parameters: showCasts and showArguments also take a number, which their
// tests bind in a lambda, while sizeBuilt and spellOutCalls fit Pass as they are.
void expectPass(const Pass &pass, std::initializer_list<Case> cases)
{
    for (const Case &c : cases) {
        const QString in = QString::fromUtf8(c.in);
        // New for each case, so that what the pass records for one text is not applied to the
        // next.
        Edits edits;
        pass(guardTokens(in), edits);
        // The first character of "out" decides, so it must not be null, and a case cannot expect
        // an empty result: that would be read as "unchanged".
        EXPECT_EQ(edits.appliedTo(in).toStdString(), *c.out ? std::string(c.out) : std::string(c.in)) << c.in;
    }
}

// A name's treatment is every row's of that name, a refusal (by name or by pattern) outweighing the rest.
TEST(ServerFunctionTableTest, ANameIsTreatedAsItsRowsAndPatternsSay)
{
    // Treatments are bit flags compared for equality, so a flag too many fails just as a missing
    // one does. 0 stands for a name with no treatment: "xpat" gets it although "xpath_exists" is
    // refused, so a shorter look-alike is not caught.
    const std::pair<const char *, unsigned> cases[] = {
        {"upper", pgfunctions::Free},
        {"replace", pgfunctions::Bounded},
        {"concat", pgfunctions::Sized | pgfunctions::Shown},
        {"array_to_string", pgfunctions::Bounded | pgfunctions::Shown},
        // btrim(text) is free, btrim(text, text) bounded
        {"btrim", pgfunctions::Free | pgfunctions::Bounded},
        {"nextval", pgfunctions::Refused},
        {"pg_advisory_xact_lock", pgfunctions::Refused},
        {"xmlagg", pgfunctions::Refused},
        {"table_to_xmlschema", pgfunctions::Refused},
        {"xpath_exists", pgfunctions::Refused},
        {"dblink", pgfunctions::Refused},
        {"brand_new", 0},
        {"xpat", 0},
    };
    for (const auto &[name, treat] : cases)
        EXPECT_EQ(pgfunctions::treatmentOf(QString::fromUtf8(name)), treat) << name;
}

TEST(ServerTextPassTest, ValuesCastToATextAreShownFirst)
{
    // The wrapper goes inside the cast and must take the whole operand, back to its start: the
    // subscript in t.a[1], the full CASE ... END, or an aggregate with its OVER w. The bound 3
    // reappears as the second argument of shown.
    expectPass([](const QList<GuardToken> &t, Edits &e) { showCasts(t, 3, e); },
               {{"SELECT a::text FROM t", "SELECT tavro_guard.shown(a, 3)::text FROM t"},
                {"SELECT CAST(a AS varchar(10)) FROM t", "SELECT CAST(tavro_guard.shown(a, 3) AS varchar(10)) FROM t"},
                {"SELECT f(a)::character varying", "SELECT tavro_guard.shown(f(a), 3)::character varying"},
                {"SELECT t.a[1]::text", "SELECT tavro_guard.shown(t.a[1], 3)::text"},
                {"SELECT CASE WHEN a THEN b END::text", "SELECT tavro_guard.shown(CASE WHEN a THEN b END, 3)::text"},
                {"SELECT string_agg(a, ',') OVER w::text", "SELECT tavro_guard.shown(string_agg(a, ',') OVER w, 3)::text"},
                // what is its own text, or no text, stays as it is
                {"SELECT 'x'::text, 1::text, CAST('y' AS text)", ""},
                {"SELECT a::integer, a::text[], CAST(a AS numeric)", ""},
                {"SELECT pg_sleep(1)::text", ""}});
}

TEST(ServerTextPassTest, ArgumentsWrittenOutAsTextsAreShownFirst)
{
    // Each argument is wrapped by itself and as a whole expression, so a + 1 becomes shown(a + 1,
    // 2), while the literal 'x' is left bare.
    expectPass([](const QList<GuardToken> &t, Edits &e) { showArguments(t, 2, e); },
               {{"SELECT concat(a, 'x', b)", "SELECT concat(tavro_guard.shown(a, 2), 'x', tavro_guard.shown(b, 2))"},
                {"SELECT pg_catalog.quote_literal(a + 1)", "SELECT pg_catalog.quote_literal(tavro_guard.shown(a + 1, 2))"},
                {"SELECT text(a)", "SELECT text(tavro_guard.shown(a, 2))"},
                {"SELECT concat(VARIADIC a)", ""},
                // another schema's function, a type after AS, a function that writes nothing out
                {"SELECT s.concat(a), upper(a)", ""},
                {"SELECT CAST(a AS varchar(10))", ""}});
}

TEST(ServerTextPassTest, WhatACallBuildsWholeIsSized)
{
    // FILTER and OVER belong to the aggregate call, so the closing bracket has to come after them;
    // placed right after array_agg(a), it would attach them to sized instead. Nested calls are
    // each wrapped, as the two concat calls show.
    expectPass(sizeBuilt, {{"SELECT string_agg(a, ',') FROM t", "SELECT tavro_guard.sized(string_agg(a, ',')) FROM t"},
                           {"SELECT array_agg(a) FILTER (WHERE b) OVER (PARTITION BY c) FROM t",
                            "SELECT tavro_guard.sized(array_agg(a) FILTER (WHERE b) OVER (PARTITION BY c)) FROM t"},
                           {"SELECT pg_catalog.json_agg(a) OVER w FROM t", "SELECT tavro_guard.sized(pg_catalog.json_agg(a) OVER w) FROM t"},
                           {"SELECT concat(concat(a, b), c)", "SELECT tavro_guard.sized(concat(tavro_guard.sized(concat(a, b)), c))"},
                           {"SELECT s.string_agg(a, ','), upper(a), count(*) FROM t", ""}});
}

TEST(ServerTextPassTest, TrimAndPositionBecomeTheCallsTheyStandFor)
{
    // The operands of POSITION stay in their written order, with their blanks, as tavro_a and
    // tavro_b; only the call swaps them, because the function takes the searched string first. The
    // name is quoted since a bare position( starts the special IN syntax.
    expectPass(spellOutCalls, {{"SELECT TRIM(a, 'x'), trim(b)", "SELECT btrim(a, 'x'), btrim(b)"},
                               {"SELECT POSITION('x' IN a)", "SELECT (SELECT \"position\"(tavro_b, tavro_a) FROM (SELECT ('x' ) AS tavro_a, ( a) AS tavro_b) tavro_p)"},
                               {"SELECT trim(both from a), trim(leading a), s.trim(a), position(a, b)", ""}});
}

TEST(ServerTextPassTest, RefusalsNameWhatIsRefused)
{
    // the server's own functions here: one the table classifies, one nobody did
    const QSet<QString> server = {QStringLiteral("upper"), QStringLiteral("replace"), QStringLiteral("brand_new")};
    // With this set, brand_new is refused because the server has it and the table gives it no
    // treatment, whereas a plain myfn is in neither and passes. Writing pg_catalog before myfn
    // claims it for the server, so that is refused. Quoted names are matched and reported in lower
    // case.
    const Case cases[] = {
        {"SELECT upper(a), replace(a, 'x', 'y'), myfn(a), s.brand_new(a) FROM t", ""},
        // a function nobody classified: the server's, named either way
        {"SELECT brand_new(a)", "查询不能调用函数brand_new！"},
        {"SELECT pg_catalog.brand_new(a)", "查询不能调用函数pg_catalog.brand_new！"},
        {"SELECT pg_catalog.myfn(a)", "查询不能调用函数pg_catalog.myfn！"},
        // refused by name in any schema, or by a pattern of names
        {"SELECT nextval('s')", "查询不能调用函数nextval！"},
        {"SELECT s.\"NEXTVAL\"('s')", "查询不能调用函数nextval！"},
        {"SELECT dblink_exec('x')", "查询不能调用函数dblink_exec！"},
        {"SELECT query_to_xml('x', true, true, '')", "查询不能调用函数query_to_xml！"},
        // a value's ".name", which the server calls as name(value) where no column has that name
        {"SELECT (pid).pg_terminate_backend FROM t", "查询不能调用函数pg_terminate_backend！"},
        {"SELECT (a[1])[1].\"NEXTVAL\", (b::bigint).pg_advisory_lock FROM t", "查询不能调用函数nextval！"},
        {"SELECT t.pg_cancel_backend FROM t", "查询不能调用函数pg_cancel_backend！"},
        {"SELECT (a).brand_new FROM t", "查询不能调用函数brand_new！"},
        {"SELECT (a).upper, t.name, t.text, s.myfn(a), pg_catalog.upper(a), t.* FROM t", ""},
        {"SELECT (a).concat FROM t", "查询不能用“.concat”的写法调用函数concat，请写成concat(...)！"},
        {"SELECT t.to_json FROM t", "查询不能用“.to_json”的写法调用函数to_json，请写成to_json(...)！"},
        {"SELECT (a[1]).text FROM t", "查询不能用“.text”的写法调用函数text，请写成text(...)！"},
        // a bounded function named past its bounded version
        {"SELECT pg_catalog.replace(a, 'x', 'y')", "查询不能调用函数pg_catalog.replace！"},
        // syntax the server turns into its own calls
        {"SELECT a OPERATOR(pg_catalog.||) b", "查询不能使用OPERATOR(...)写法！"},
        {"SELECT NORMALIZE(a)", "查询不能调用函数normalize！"},
        {"SELECT a IS NFC NORMALIZED", "查询不能调用函数is_normalized！"},
        {"SELECT TRIM(BOTH 'x' FROM a)", "查询不能用TRIM(... FROM ...)去除指定的字符，请改用btrim、ltrim或rtrim！"},
        {"SELECT TRIM(BOTH FROM a), TRIM(a, 'x')", ""},
        {"SELECT CAST(a AS xml)", "查询不能使用xml类型！"},
        {"SELECT a) FROM (SELECT 1 AS a", "查询的括号不成对！"},
        // the first refused, as the text reads
        {"SELECT nextval('s'), NORMALIZE(a)", "查询不能调用函数nextval！"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusal(guardTokens(QString::fromUtf8(c.in)), server).toStdString(), std::string(c.out)) << c.in;
}

TEST(ServerTextPassTest, RecordsNestAsDeepAsTheTextMakesThem)
{
    // Counting starts at 1 for a text without records. An IN list and a call's arguments add
    // nothing, (a, b) makes 2, and a ROW inside a ROW makes 3.
    const std::pair<const char *, int> cases[] = {
        {"SELECT a FROM t WHERE a IN (1, 2) AND f(a, b) > 0", 1},
        {"SELECT (a, b) FROM t", 2},
        {"SELECT ROW(a, ROW(b, c)) FROM t", 3},
        {"SELECT (SELECT x FROM (VALUES (1, 2)) v (x, y)) FROM t", 3},
    };
    for (const auto &[in, depth] : cases)
        EXPECT_EQ(recordDepth(guardTokens(QString::fromUtf8(in))), depth) << in;
    QString deep = QStringLiteral("a");
    // Each turn wraps the previous text, giving ROW(a, 1), then ROW(ROW(a, 1), 1), up to 40
    // levels.
    for (int i = 0; i < 40; ++i)
        deep = QStringLiteral("ROW(%1, 1)").arg(deep);
    // By the counting above this would be 41, but the result stops at 24.
    EXPECT_EQ(recordDepth(guardTokens(QStringLiteral("SELECT ") + deep)), 24);
}

// The passes together: what one wraps nests inside or around what another does, as the text does.
TEST(ServerTextPassTest, ThePassesTogetherNestTheirEdits)
{
    // Goes in as 0, yet the expected calls carry 1, the depth of a text without records.
    int depth = 0;
    QString refused;
    // Both shown and sized start at string_agg here: sized wraps the call itself, and shown goes
    // outside it because it wraps the argument of concat. TRIM is renamed within its own shown.
    const QString in = QStringLiteral("SELECT concat(string_agg(a::text, ','), TRIM(b, 'x')) FROM t");
    EXPECT_EQ(guardedServerText(in, guardTokens(in), {}, &refused, &depth).toStdString(),
              "SELECT tavro_guard.sized(concat(tavro_guard.shown(tavro_guard.sized(string_agg(tavro_guard.shown(a, 1)::text, ',')), 1), "
              "tavro_guard.shown(btrim(b, 'x'), 1))) FROM t");
    EXPECT_TRUE(refused.isEmpty());
    // The cast alone could be rewritten, but one refused call makes the whole result empty, with
    // the reason in "refused".
    const QString bad = QStringLiteral("SELECT concat(a::text, nextval('s'))");
    EXPECT_TRUE(guardedServerText(bad, guardTokens(bad), {}, &refused, &depth).isEmpty());
    EXPECT_EQ(refused, QStringLiteral("查询不能调用函数nextval！"));
}

} // namespace
