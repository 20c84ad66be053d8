/*
 * Pins how SQL text is built and taken apart: literals formed from QVariants, LIKE patterns and
 * identifiers escaped or checked, and scripts cut into statements or GO batches. The tests share
 * no state and open no connection; they compare returned strings, and in one case expect a
 * DbError.
 */
#include "tavro/platform/dberror.h"
#include "tavro/platform/sqltext.h"

#include <gtest/gtest.h>
#include <QDateTime>

using namespace tavro;

TEST(SqlText, QuoteFormsEveryLiteral)
{
    // A null gives an unquoted keyword, numbers and booleans stay bare, and texts and dates go in
    // single quotes. A quote inside a text is doubled, so the DROP TABLE case stays one literal.
    const struct {
        QVariant value;
        QString expected;
    } cases[] = {
        {QVariant(), QStringLiteral("Null")},
        {QVariant(QStringLiteral("AB")), QStringLiteral("'AB'")},
        {QVariant(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'")},
        {QVariant(QStringLiteral("x'; DROP TABLE t; --")), QStringLiteral("'x''; DROP TABLE t; --'")},
        {QVariant(5), QStringLiteral("5")},
        {QVariant(2.5), QStringLiteral("2.5")},
        {QVariant(true), QStringLiteral("1")},
        {QVariant(QDateTime(QDate(2024, 3, 9), QTime(8, 5, 1))), QStringLiteral("'2024-03-09 08:05:01'")},
        {QVariant(QDate(2024, 3, 9)), QStringLiteral("'2024-03-09'")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sql::quote(c.value), c.expected) << c.expected.toStdString();
}

TEST(SqlText, EscapeLikeAndIdentifiers)
{
    EXPECT_EQ(sql::escapeLike(QStringLiteral("50%_a\\")), QStringLiteral("50\\%\\_a\\\\"));
    for (const char *ok : {"JHOrder", "_x1", "TaDe12", "t_123_4"})
        EXPECT_TRUE(sql::isIdentifier(QString::fromLatin1(ok))) << ok;
    for (const char *bad : {"", "1abc", "a b", "a;drop", "a'b", "a-b", "x.y"})
        EXPECT_FALSE(sql::isIdentifier(QString::fromLatin1(bad))) << bad;
    EXPECT_THROW(sql::requireIdentifier(QStringLiteral("a;b")), DbError);
}

TEST(SqlText, SplitStatementsRespectsQuotesCommentsAndBodies)
{
    const QString text = QStringLiteral(
        "insert into t values('a;b');\n"
        "-- comment; with semicolon\n"
        "insert into t values('it''s');;\n"
        "/* block ; */ update t set a=1;\n"
        "create function f() returns int language sql as $$ select 1; $$;\n"
        "select 2");
    const QStringList s = sql::splitStatements(text, sql::Dialect::PostgreSQL);
    // The empty statement between ";;" is dropped and the unterminated last one counts, which
    // makes five. ASSERT stops here on another size, as the indexing below needs all five.
    ASSERT_EQ(s.size(), 5);
    EXPECT_EQ(s[0], QStringLiteral("insert into t values('a;b')"));
    EXPECT_EQ(s[1], QStringLiteral("insert into t values('it''s')"));
    EXPECT_TRUE(s[2].endsWith(QStringLiteral("update t set a=1")));
    EXPECT_TRUE(s[3].contains(QStringLiteral("$$ select 1; $$")));
    EXPECT_EQ(s[4], QStringLiteral("select 2"));
}

TEST(SqlText, GoBatches)
{
    // "go" in any case on a line of its own separates; " GO" with a leading blank does not;
    // a last batch without a closing GO still counts.
    const QStringList b = sql::splitGoBatches(QStringLiteral("a1\r\na2\r\nGO\r\nb1\n go\ngo\nc1\nc2"));
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0], QStringLiteral("a1\r\na2\r\n"));
    // Lines are joined again with CRLF even where the input had a bare LF.
    EXPECT_EQ(b[1], QStringLiteral("b1\r\n go\r\n"));
    EXPECT_EQ(b[2], QStringLiteral("c1\r\nc2\r\n"));
}
