/*
 * Checks the turning of names into pinyin codes, from single strings up to a batch that rewrites
 * the codes stored in database tables. Text is first brought to GBK bytes and then read through a
 * table of syllables, so the tests cover the text entry, the byte entry and the step between them.
 * Flags choose whole syllables or initials and what becomes of characters without a reading. The
 * batch tests build small tables on each engine, run the batch and compare every stored code,
 * including after a cancel or an error, when nothing may have changed.
 */
#include "tavro/services/pinyin.h"

#include "tavro/platform/dataset.h"
#include "tavro/test/engines.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::services;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// ---- the converter

struct TextCase {
    // Printed when a case fails, as the texts themselves are hard to tell apart in a log.
    const char *what;
    const char *text;  // UTF-8
    // The values add up: 6 is initials with other characters kept. A negative value has many bits
    // set but still gives an empty code.
    int flags;
    // Counts characters of the code, not of the text, and may cut inside a syllable: FUZHUANG at 5
    // is FUZHU.
    int maxLength;
    const char *code;
};

// Flags: 1 whole syllables, 2 initials with "?" for unknown characters, 4 keep other characters.
const TextCase kTextCases[] = {
    {"initials", "服装", 2, 255, "FZ"},
    {"initials with Latin letters and digits", "女鞋 A-1", 2, 255, "NXA1"},
    {"whole syllables", "服装", 1, 255, "FUZHUANG"},
    {"fixed readings, whole", "中服装鞋长行重女绿略", 1, 255, "ZHONGFUZHUANGXIEZHANGHANGZHONGNVLVLUE"},
    {"fixed readings, initials", "中服装鞋长行重女绿略", 2, 255, "ZFZXZHZNLL"},
    {"plain ASCII upper-cased, spaces and punctuation gone", "abc XYZ-12.3!", 2, 255, "ABCXYZ123"},
    {"plain ASCII, whole syllables", "abc XYZ-12.3!", 1, 255, "ABCXYZ123"},
    {"other characters kept", "a-b.c d", 6, 255, "A-B.C D"},
    {"mixed name", "2024春季新款T恤（男）", 2, 255, "2024CJXKTXN"},
    {"mixed name, whole syllables", "2024春季新款T恤（男）", 1, 255, "2024CHUNJIXINKUANTXUNAN"},
    {"mixed name, others kept", "2024春季新款T恤（男）", 6, 255, "2024CJXKTX(N)"},
    {"character without reading marked", "服、装", 2, 255, "F?Z"},
    {"character without reading dropped", "服、装", 1, 255, "FUZHUANG"},
    {"flags 0: initials, nothing marked", "服、装", 0, 255, "FZ"},
    {"character outside GBK marked", "A😀B", 2, 255, "A?B"},
    {"character outside GBK dropped", "A😀B", 1, 255, "AB"},
    {"rare ideograph outside GBK", "服𠀀装", 2, 255, "F?Z"},
    {"typed question mark is punctuation", "A?B", 2, 255, "AB"},
    {"typed question mark kept", "A?B", 6, 255, "A?B"},
    {"full-width letters keep their case", "ＡＢｃ１２", 2, 255, "ABc12"},
    {"full-width punctuation dropped", "ＡＢ，", 2, 255, "AB"},
    {"full-width punctuation kept", "ＡＢ，", 6, 255, "AB,"},
    {"numbered symbols", "①⑩⒛Ⅻ㈠ⅹ⑴", 2, 255, "11020121101"},
    {"Greek capitals and small letters", "ΘΨωΑβ", 1, 255, "THPSOAB"},
    {"other cell of the Greek row", "Α︵", 2, 255, "A?"},
    {"cut to the maximum", "服装", 1, 5, "FUZHU"},
    {"maximum 0", "服装", 1, 0, ""},
    {"empty text", "", 2, 255, ""},
    {"negative flags", "服装", -1, 255, ""},
};

TEST(PinyinCode, ExamplesAndEdgeCases)
{
    for (const TextCase &c : kTextCases)
        EXPECT_EQ(PinyinCode(u(c.text), c.flags, c.maxLength), QString::fromLatin1(c.code)) << c.what;
}

TEST(PinyinCode, LongNameCutTo255)
{
    // Without a third argument the limit is 255.
    EXPECT_EQ(PinyinCode(QString(300, QLatin1Char('a')), 2), QString(255, QLatin1Char('A')));
    // Whole syllables run past the limit in the middle of one.
    const QString code = PinyinCode(QString(100, QChar(0x88C5)), 1);  // 装 zhuang
    // A hundred syllables of six letters would be 600. The cut at 255 keeps 42 whole ones, 252
    // letters, and the first three of the next.
    EXPECT_EQ(code.size(), 255);
    EXPECT_TRUE(code.startsWith(QStringLiteral("ZHUANGZHUANG")));
}

struct BytesCase {
    const char *what;
    // Raw bytes, which may be broken pairs that no conversion from a QString would give.
    QByteArray gbk;
    int flags;
    const char *code;
};

// A lead byte followed by one below 0x40 is marked alone and the next byte is read by itself,
// hence ?1. From 0x40 up the two are taken as a pair, so FF 41 gives one mark and no A. Some
// literals are split in two because a hex escape would otherwise swallow a following 1 or B as
// another digit.
TEST(PinyinOfGbk, BytesTheTextPathNeverProduces)
{
    const BytesCase cases[] = {
        {"lead byte at the end", QByteArray("A\xB7"), 2, "A?"},
        {"lead byte before a byte below 0x40", QByteArray("\xB7" "1"), 2, "?1"},
        {"lone 0x80", QByteArray("\x80" "B"), 2, "?B"},
        {"lone 0x80 dropped", QByteArray("\x80" "B"), 5, "B"},
        {"lead 0xFF outside the table", QByteArray("\xFF\x41"), 2, "?"},
        {"trail 0xFF outside the table", QByteArray("\xB7\xFF"), 2, "?"},
        {"trail 0x7F", QByteArray("\xB7\x7F"), 2, "?"},
        {"numbered row below 0xA1", QByteArray("\xA2\x50"), 2, "?"},
        {"unassigned numbered cell", QByteArray("\xA2\xAB"), 2, ""},
        {"full-width row below 0xA1", QByteArray("\xA3\x50"), 6, "?"},
        {"GBK of 服装", QByteArray("\xB7\xFE\xD7\xB0"), 1, "FUZHUANG"},
        {"control characters kept", QByteArray("a\tb"), 4, "A\tB"},
    };
    for (const BytesCase &c : cases)
        EXPECT_EQ(PinyinOfGbk(c.gbk, c.flags, 255), QString::fromLatin1(c.code)) << c.what;
}

// Every Chinese character of GB2312 (rows 0xB0-0xF7; 0xD7FA-0xD7FE are empty) has a reading,
// and its initial is the first letter of its syllable.
TEST(PinyinOfGbk, EveryGb2312CharacterHasOneReading)
{
    int cells = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            // The five empty cells explain the total below: 72 rows of 94 cells are 6768, less 5
            // is 6763.
            if (lead == 0xD7 && trail >= 0xFA)
                continue;
            const QByteArray cell = QByteArray(1, char(lead)) + char(trail);
            const QString whole = PinyinOfGbk(cell, 1, 255);
            const QString initial = PinyinOfGbk(cell, 2, 255);
            // Six letters is the longest syllable, as in ZHUANG. The pattern also fails on an
            // empty result, which is what a character without a reading gives in this mode.
            ASSERT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{1,6}$")).match(whole).hasMatch()) << std::hex << lead << trail;
            ASSERT_EQ(initial, whole.left(1)) << std::hex << lead << trail;
            ++cells;
        }
    }
    EXPECT_EQ(cells, 6763);
}

// Nearly all of the 20,902 unified ideographs GBK holds have a reading; the few without are
// multi-syllable units and the like.
TEST(PinyinCode, UnifiedIdeographsCovered)
{
    int unknown = 0;
    for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
        // Initials are used because this mode marks an unknown character; whole syllables would
        // drop it and leave nothing to count.
        if (PinyinCode(QString(QChar(c)), 2) == QStringLiteral("?"))
            ++unknown;
    }
    EXPECT_LT(unknown, 20);
}

TEST(PinyinCode, GbkBytesMarkUnrepresentableCharacters)
{
    // The emoji is two UTF-16 units but becomes a single 0x80, while the typed question mark stays
    // as it is. That keeps the two apart for the converter, which marks the first and treats the
    // second as punctuation.
    EXPECT_EQ(PinyinGbkBytes(u("A服😀?")), QByteArray("A\xB7\xFE\x80?"));
    EXPECT_EQ(PinyinGbkBytes(QString()), QByteArray());
}

// ---- the batch

const QList<PinyinCodeTable> kTestTables = {
    {QStringLiteral("TPySupplier"), QStringLiteral("SupplierName"), QStringLiteral("SupplierNo")},
    {QStringLiteral("TPyClient"), QStringLiteral("ClientName"), QStringLiteral("ClientNo")},
    {QStringLiteral("TPyGoods"), QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")},
};

// Creates the test tables and fills them: rows are (key, name, stored code); a null code is NULL.
void createTable(Connection &c, const PinyinCodeTable &t, const QList<QVariantList> &rows, const QString &check = {})
{
    // Names go into the SQL text, while the row values below are bound, so quotes and percent
    // signs in keys and names need no escaping. Each row must list key, name and code in that
    // order.
    c.exec(QStringLiteral("CREATE TABLE %1 (%2 VARCHAR(20) PRIMARY KEY, %3 VARCHAR(100), PinyinCode VARCHAR(255)%4)")
               .arg(t.table, t.keyField, t.nameField, check.isEmpty() ? QString() : QStringLiteral(", CHECK (") + check + QLatin1Char(')')));
    for (const QVariantList &r : rows)
        c.exec(QStringLiteral("INSERT INTO %1 (%2, %3, PinyinCode) VALUES (?,?,?)").arg(t.table, t.keyField, t.nameField), r);
}

// key=code of every row, sorted; NULL codes as "<null>".
QStringList codes(Connection &c, const PinyinCodeTable &t)
{
    QStringList out;
    Dataset rows = c.query(QStringLiteral("SELECT %1, PinyinCode FROM %2").arg(t.keyField, t.table));
    for (rows.first(); !rows.eof(); rows.next())
        out << rows.text(t.keyField) + QLatin1Char('=')
                   + (rows.isNull(QStringLiteral("PinyinCode")) ? QStringLiteral("<null>") : rows.text(QStringLiteral("PinyinCode")));
    // Sorted here: the engines collate punctuation in keys differently.
    out.sort();
    return out;
}

// A null string that keeps its type, for columns that must hold NULL. It differs from an empty
// text, which the tables also hold.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());

class PinyinBatch : public test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // The rows cover a quote in a key and in a name, a code that is already right for
        // initials, and a missing name with an old code. The client table is never created, so the
        // batch meets a gap between two tables that exist.
        createTable(*conn, kTestTables[0],
                    {{u("S'1"), u("O'Neil 100%服装"), kNull}, {u("S2"), u("女鞋 A-1"), u("NXA1")}, {u("S3"), kNull, u("X")}});
        createTable(*conn, kTestTables[2], {{u("G1"), u("服装"), u("")}, {u("G%2"), u("长袖_T恤"), u("old")}});
    }

    QStringList supplierCodes() { return codes(*conn, kTestTables[0]); }
    QStringList goodsCodes() { return codes(*conn, kTestTables[2]); }
};

TEST_P(PinyinBatch, RewritesChangedCodesAndSkipsMissingTables)
{
    // S'1, S3, G1 and G%2 change and S2 does not, which makes 4 of 5 rows. A NULL name gives an
    // empty code, so the old X of S3 goes.
    const PinyinBatchResult r = RegeneratePinyinCodes(*conn, kTestTables, 2);
    EXPECT_EQ(supplierCodes(), (QStringList{u("S'1=ONEIL100FZ"), u("S2=NXA1"), u("S3=")}));
    EXPECT_EQ(goodsCodes(), (QStringList{u("G%2=ZXTX"), u("G1=FZ")}));
    EXPECT_EQ(r.rows, 5);
    EXPECT_EQ(r.updated, 4);  // S2 already had its code
    EXPECT_EQ(r.skipped, QStringList{QStringLiteral("TPyClient")});
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(conn->inTransaction());

    // Run again: nothing left to change.
    EXPECT_EQ(RegeneratePinyinCodes(*conn, kTestTables, 2).updated, 0);
}

TEST_P(PinyinBatch, SwitchedOffEmptiesEveryCode)
{
    // For the batch 0 means no codes at all, whereas PinyinCode with 0 still returns initials.
    RegeneratePinyinCodes(*conn, kTestTables, 0);
    EXPECT_EQ(supplierCodes(), (QStringList{u("S'1="), u("S2="), u("S3=")}));
    EXPECT_EQ(goodsCodes(), (QStringList{u("G%2="), u("G1=")}));
}

TEST_P(PinyinBatch, CancelledBatchChangesNothing)
{
    const QStringList suppliers = supplierCodes();
    const QStringList goods = goodsCodes();
    QList<qsizetype> seen;
    // Cancelled after updates of both tables ran (three suppliers, then goods).
    const PinyinBatchResult r = RegeneratePinyinCodes(*conn, kTestTables, 1, [&](qsizetype done, qsizetype total) {
        seen << done;
        EXPECT_EQ(total, 5);
        return done < 4;
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.updated, 0);
    EXPECT_EQ(seen, (QList<qsizetype>{0, 1, 2, 3, 4}));
    EXPECT_EQ(supplierCodes(), suppliers);
    EXPECT_EQ(goodsCodes(), goods);
    EXPECT_FALSE(conn->inTransaction());
}

TEST_P(PinyinBatch, FailingRowRollsBackTheWholeBatch)
{
    const PinyinCodeTable strict{QStringLiteral("TPyStrict"), QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")};
    // The check lets the empty code in but refuses FZ, the initials of this name, so the error
    // comes only when the batch updates the row.
    createTable(*conn, strict, {{u("K1"), u("服装"), u("")}}, QStringLiteral("PinyinCode <> 'FZ'"));
    const QStringList suppliers = supplierCodes();
    // The suppliers stand first in the list, so their updates precede the failure and must be
    // undone with it.
    EXPECT_THROW(RegeneratePinyinCodes(*conn, {kTestTables[0], strict}, 2), DbError);
    EXPECT_EQ(supplierCodes(), suppliers);
    EXPECT_FALSE(conn->inTransaction());
}

TEST_P(PinyinBatch, RefusesNamesThatAreNoIdentifiers)
{
    const QStringList suppliers = supplierCodes();
    // The key field holds a condition where a plain column name belongs. The valid table before it
    // must stay unchanged too.
    const PinyinCodeTable bad{QStringLiteral("TPySupplier"), QStringLiteral("SupplierName"), QStringLiteral("SupplierNo='x' OR 1")};
    EXPECT_THROW(RegeneratePinyinCodes(*conn, {kTestTables[0], bad}, 2), DbError);
    EXPECT_EQ(supplierCodes(), suppliers);
}

TAVRO_INSTANTIATE_ENGINES(PinyinBatch);

// Pins the tables the program itself works on, with their order and fields. The batch tests pass
// their own list and do not touch these.
TEST(PinyinBatchTables, SuppliersClientsGoods)
{
    QStringList names;
    for (const PinyinCodeTable &t : PinyinCodeTables())
        names << t.table + QLatin1Char('.') + t.nameField + QLatin1Char('.') + t.keyField;
    EXPECT_EQ(names, (QStringList{QStringLiteral("JBSupplier.SupplierName.SupplierNo"), QStringLiteral("JBClient.ClientName.ClientNo"),
                                  QStringLiteral("JBGoods.GoodsName.GoodsNo")}));
}

} // namespace
