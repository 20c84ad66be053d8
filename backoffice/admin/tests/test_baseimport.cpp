// The base-data import: captions that map themselves, names that become keys, a duplicate row
// reported while the rest import, and a hostile sheet imported through the wizard as data.
#include "adminfixture.h"
#include "import/baseimport.h"

#include "tavro/platform/xlswriter.h"
#include "tavro/test/booksbalance.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

using namespace tavro;
using namespace tavro::admin;

namespace {

// Finds the target by its exact, case-sensitive table name. A name that no target carries throws,
// so a mistyped table ends the test instead of importing into the wrong one.
const ImportTarget &target(const char *table)
{
    for (const ImportTarget &t : ImportTargets())
        if (t.table == QLatin1String(table))
            return t;
    throw DbError(QStringLiteral("no target"));
}

// Pairs each column with the field at the same position. A list shorter than the columns is
// allowed: value() gives an empty string past its end, which leaves that column unmapped.
QList<QPair<QString, QString>> mapped(const SourceTable &t, const QStringList &fields)
{
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < t.columns.size(); ++i)
        out << qMakePair(t.columns.at(i), fields.value(i));
    return out;
}

// Adds nothing to the fixture; the type is there to give the tests below a suite of their own to
// be instantiated under.
class BaseImport : public admintest::AdminFixture {};

TEST_P(BaseImport, HeadersCarryingTheCaptionsMapThemselves)
{
    const QList<FieldChoice> choices = DestinationFields(db(), target("JBGoods"));
    // The answer lines up with the captions by position, so 无关, which matches no field, leaves an
    // empty string in its place rather than a shorter list.
    EXPECT_EQ(MatchFieldCaptions({QStringLiteral("商品代码"), QStringLiteral("商品名称"), QStringLiteral("品牌"), QStringLiteral("备注"), QStringLiteral("无关")}, choices),
              (QStringList{"GoodsCode", "GoodsName", "BrandName", "Memo", ""}));
    // A card's password must not be offered as a destination, however its field name is cased, or
    // a sheet could overwrite it.
    for (const FieldChoice &c : DestinationFields(db(), target("QTCards")))
        EXPECT_NE(c.second.toLower(), QStringLiteral("password"));
}

TEST_P(BaseImport, ADuplicateRowIsReportedAndTheRestImport)
{
    SourceTable goods;
    goods.columns = QStringList{QStringLiteral("品牌"), QStringLiteral("商品代码"), QStringLiteral("商品名称"), QStringLiteral("商品类别"), QStringLiteral("参考销价")};
    // The first two rows share the code A01, so the second must fail. Brands repeat over the three
    // rows, as does the type, and the last row has no price.
    goods.rows = {{QStringLiteral("七匹狼"), QStringLiteral("A01"), QStringLiteral("夹克"), QStringLiteral("上衣"), 199.0},
                  {QStringLiteral("七匹狼"), QStringLiteral("A01"), QStringLiteral("重复"), QStringLiteral("上衣"), 10.0},
                  {QStringLiteral("海澜"), QStringLiteral("A02"), QStringLiteral("衬衫"), QStringLiteral("上衣"), QVariant()}};
    const auto fields = MatchFieldCaptions(goods.columns, DestinationFields(db(), target("JBGoods")));
    const ImportReport report = ImportBaseRows(db(), target("JBGoods"), goods, mapped(goods, fields), QStringLiteral("01"));
    EXPECT_EQ(report.imported, 2);
    EXPECT_EQ(report.failed, 1);
    // contains() on a list compares whole lines, so the success line must be exactly this; rows
    // are named by their name cell, not their code.
    EXPECT_TRUE(report.lines.contains(QStringLiteral("【夹克】导入成功！")));
    // The failed row is matched by the start of its line only, up to 原因：, since the reason that
    // follows is not pinned here.
    bool reported = false;
    for (const QString &l : report.lines)
        reported = reported || l.startsWith(QStringLiteral("【重复】导入失败！\r\n      原因："));
    EXPECT_TRUE(reported) << report.lines.join('|').toStdString();
    EXPECT_EQ(count(db(), QStringLiteral("JBGoods")), 2);
    // One brand per name, its key its code; the type a top-level node with a 4-digit key.
    EXPECT_EQ(count(db(), QStringLiteral("JBBrand")), 2);
    EXPECT_EQ(count(db(), QStringLiteral("JBBrand WHERE BrandNo=BrandCode")), 2);
    const Dataset type = db().query(QStringLiteral("SELECT GoodsTypeNo, ParentNo, AutoCode FROM JBGoodsType"));
    ASSERT_EQ(type.rowCount(), 1);
    // Six characters in all, two more than the four digits; the three rows naming 上衣 share this
    // one node.
    EXPECT_EQ(type.text(QStringLiteral("GoodsTypeNo")).size(), 2 + 4);
    EXPECT_EQ(type.text(QStringLiteral("ParentNo")), QStringLiteral("0"));
    EXPECT_EQ(type.text(QStringLiteral("AutoCode")), type.text(QStringLiteral("GoodsTypeNo")));
    // The join finds a row only if the goods hold the brand's key. The name itself stored in
    // BrandNo would give 0.
    EXPECT_EQ(count(db(), QStringLiteral("JBGoods g JOIN JBBrand b ON b.BrandNo=g.BrandNo WHERE g.GoodsCode='A01' AND b.BrandName='七匹狼'")), 1);
    // The goods defaults: generic groups, own code as barcode, one SKU barcode each; an empty
    // price is 0, and sync marks rise.
    EXPECT_EQ(count(db(), QStringLiteral("JBGoods WHERE CGroupNo='001' AND SGroupNo='001' AND BarCode=GoodsCode AND BarcodeType=1")), 2);
    // Two and not three: the refused duplicate leaves no barcode behind.
    EXPECT_EQ(count(db(), QStringLiteral("JBClothBarCode")), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SRefPrice FROM JBGoods WHERE GoodsCode='A02'")).toDouble(), 0.0);
    // A01 stands before A02 in the sheet and must have the lower mark, so the marks follow the
    // order of the rows.
    EXPECT_LT(db().scalar(QStringLiteral("SELECT DownLogNo FROM JBGoods WHERE GoodsCode='A01'")).toInt(),
              db().scalar(QStringLiteral("SELECT DownLogNo FROM JBGoods WHERE GoodsCode='A02'")).toInt());

    // Without the code mapped nothing is written.
    try {
        // Three fields for five columns: only the third column, 商品名称, is mapped, and the code
        // column gets an empty field. This is refused by an exception before any row is tried,
        // unlike a bad row, which only adds to the report.
        ImportBaseRows(db(), target("JBGoods"), goods, mapped(goods, {"", "", "GoodsName"}), QStringLiteral("01"));
        ADD_FAILURE() << "imported without a code";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("导入初始化失败！原因：在目的字段中没有商品代码字段。"));
    }
    // The two goods of the first import are still the only ones.
    EXPECT_EQ(count(db(), QStringLiteral("JBGoods")), 2);
}

// A money cell that is no figure of the books fails its own row, naming the column; the rest
// import.
TEST_P(BaseImport, FiguresBeyondTheBooksFailTheirRow)
{
    SourceTable goods;
    goods.columns = QStringList{QStringLiteral("商品代码"), QStringLiteral("商品名称"), QStringLiteral("参考销价")};
    // One good price, then three bad ones: a number far too large, text that reads as no number,
    // and a negative whose size is one above the limit of 99999999, so the limit holds on both
    // sides of zero.
    goods.rows = {{QStringLiteral("B01"), QStringLiteral("好"), 12.5},
                  {QStringLiteral("B02"), QStringLiteral("大"), 1e20},
                  {QStringLiteral("B03"), QStringLiteral("空"), QStringLiteral("NaN")},
                  {QStringLiteral("B04"), QStringLiteral("负"), QStringLiteral("-100000000")}};
    const auto fields = MatchFieldCaptions(goods.columns, DestinationFields(db(), target("JBGoods")));
    const ImportReport report = ImportBaseRows(db(), target("JBGoods"), goods, mapped(goods, fields), QStringLiteral("01"));
    EXPECT_EQ(report.imported, 1);
    EXPECT_EQ(report.failed, 3);
    // The part the three messages share. It ends at the opening quote, so the refused value comes
    // straight after it; for 1e20 the check stops here and leaves open how that number is spelt.
    const QString why = QStringLiteral("导入失败！\r\n      原因：“参考销价”的值“");
    // Joined into one string because the checks below look for parts of a line, not whole lines.
    const QString joined = report.lines.join(QLatin1Char('|'));
    EXPECT_TRUE(joined.contains(QStringLiteral("【大】") + why)) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("【空】") + why + QStringLiteral("NaN”不是有效的数字！"))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("【负】") + why + QStringLiteral("-100000000”超出了范围，不能超过99999999！")))
        << joined.toStdString();
    EXPECT_EQ(count(db(), QStringLiteral("JBGoods WHERE GoodsCode LIKE 'B0%'")), 1);
}

// A partner or card comes in with its opening figure, and its balance is that figure: what it
// owes or holds beyond that comes only from approved documents, top-ups and sales. A sheet giving
// only the balance gives it as the opening one; an advance comes only through a receipt or payment.
TEST_P(BaseImport, ImportedBalancesAreTheirOpeningFigures)
{
    const QStringList client{QStringLiteral("PreAmount"), QStringLiteral("NeedRecive"), QStringLiteral("AdvanceAmount")};
    const QStringList supplier{QStringLiteral("PreAmount"), QStringLiteral("NeedPay"), QStringLiteral("AdvanceAmount")};
    const QStringList card{QStringLiteral("SendAmount"), QStringLiteral("Amount")};
    // One sheet of one row per case. The field names serve as the sheet's captions too, so the
    // mapping is given outright and no caption matching takes part. K901 brings 300, 500 and 50
    // and must end as 300|300|0: the opening figure wins over the balance, and the advance is
    // dropped. K902 brings only a balance of 120, which becomes both figures.
    const struct {
        const char *table;
        QStringList fields;  // the code and name, then the figures
        QVariantList row;
        QStringList shown;   // opening, balance (and advance) after the import
        const char *expected;
    } cases[] = {
        {"JBClient", {"ClientCode", "ClientName", "PreAmount", "NeedRecive", "AdvanceAmount"}, {QStringLiteral("K901"), QStringLiteral("甲"), 300, 500, 50}, client, "300|300|0"},
        {"JBClient", {"ClientCode", "ClientName", "NeedRecive"}, {QStringLiteral("K902"), QStringLiteral("乙"), 120}, client, "120|120|0"},
        {"JBSupplier", {"SupplierCode", "SupplierName", "PreAmount", "NeedPay", "AdvanceAmount"}, {QStringLiteral("G901"), QStringLiteral("丙"), 200, 90, 20}, supplier, "200|200|0"},
        {"QTCards", {"CardsCode", "HolderNAme", "SendAmount", "Amount"}, {QStringLiteral("C900"), QStringLiteral("丁"), 100, 80}, card, "100|100"},
        {"QTCards", {"CardsCode", "HolderNAme", "Amount"}, {QStringLiteral("C901"), QStringLiteral("戊"), 60}, card, "60|60"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields.join(QLatin1Char(',')).toStdString());
        SourceTable sheet;
        sheet.columns = c.fields;
        sheet.rows = {c.row};
        const ImportTarget &t = target(c.table);
        const ImportReport report = ImportBaseRows(db(), t, sheet, mapped(sheet, c.fields), QStringLiteral("01"));
        ASSERT_EQ(report.imported, 1) << report.lines.join('|').toStdString();
        // The imported row is found again by its name, taken from the cell under the target's name
        // field. The names differ from case to case, so each lookup meets its own row.
        const QVariant name = c.row.at(c.fields.indexOf(t.nameField));
        QStringList shown;
        // COALESCE turns a column left null into 0, so an advance the sheet never gave prints the
        // same as one that was dropped. Column and table names cannot be bound and are put into
        // the text; the name is bound.
        for (const QString &column : c.shown)
            shown << QString::number(db().scalar(QStringLiteral("SELECT COALESCE(%1,0) FROM %2 WHERE %3=?").arg(column, t.table, t.nameField), Params{name})
                                         .toDouble());
        EXPECT_EQ(shown.join(QLatin1Char('|')), QLatin1String(c.expected));
    }
    // Checked once after all the cases, with the five imported rows together in the books.
    EXPECT_BOOKS_BALANCE(db());
}

// A sheet whose name, captions and cells look like SQL is imported as text through the wizard
// the menu opens.
TEST_P(BaseImport, AHostileSheetIsData)
{
    grantAll("920009", {"01"});
    core::Login().OrganCode = QStringLiteral("01");
    const QString folder = freshFolder("import");
    Dataset sheet;
    sheet.addField(QStringLiteral("c1"));
    sheet.addField(QStringLiteral("c2"));
    sheet.addField(QStringLiteral("c3"));
    // The second column becomes the goods name. The third stands under a caption that matches no
    // field, so its cells go nowhere.
    const QList<QStringList> rows = {{"X1", "'; DELETE FROM JBUser; --", "a"}, {"X2", "x') OR 1=1 --", "b"}};
    for (const QStringList &r : rows) {
        sheet.append();
        for (int i = 0; i < 3; ++i)
            sheet.setValue(sheet.fieldName(i), r.at(i));
        sheet.post();
    }
    const QString file = folder + QStringLiteral("/goods'; DROP TABLE JBGoods; --.xls");
    ExportDatasetToXls(file, true, sheet, {QStringLiteral("商品代码"), QStringLiteral("商品名称"), QStringLiteral("x); DROP TABLE JBUser; --")});
    // Taken before the import; a statement run out of a cell or caption would change it or lose
    // the table.
    const int users = count(db(), QStringLiteral("JBUser"));

    QString report;
    runModal(QStringLiteral("NJBImport"), [&](QWidget *form) {
        auto *pages = form->findChild<QStackedWidget *>(QStringLiteral("pgcMain"));
        // The search starts at the page shown, so it presses that page's own button; the same name
        // is looked up again on the later pages.
        pages->currentWidget()->findChild<QPushButton *>(QStringLiteral("btForward"))->click();
        EXPECT_EQ(pages->currentIndex(), 1);
        form->findChild<QLineEdit *>(QStringLiteral("edtXlsPath"))->setText(file);
        pages->currentWidget()->findChild<QPushButton *>(QStringLiteral("btForward"))->click();
        // From the file page the wizard goes straight to page 4. If it stays behind, the boxes it
        // showed are printed.
        EXPECT_EQ(pages->currentIndex(), 4) << messages.texts().join('|').toStdString();
        auto *tables = form->findChild<QComboBox *>(QStringLiteral("cmbOrignTable"));
        // A failed ASSERT leaves only this lambda, not the test; the report then stays empty and
        // the check after it fails as well.
        ASSERT_GT(tables->count(), 0);
        tables->setCurrentIndex(0);
        // Setting the index in code does not send textActivated, which Qt keeps for a choice made
        // by the user, so it is sent by hand to make the wizard load the sheet.
        emit tables->textActivated(tables->currentText());
        auto *map = form->findChild<QTableWidget *>(QStringLiteral("dbgMap"));
        ASSERT_EQ(map->rowCount(), 3);
        EXPECT_EQ(qobject_cast<QComboBox *>(map->cellWidget(0, 1))->currentData().toString(), QStringLiteral("GoodsCode"));
        // The caption that looks like SQL maps to no field, while the code caption above mapped
        // itself.
        EXPECT_EQ(qobject_cast<QComboBox *>(map->cellWidget(2, 1))->currentData().toString(), QString());
        pages->currentWidget()->findChild<QPushButton *>(QStringLiteral("btForward"))->click();
        // Read while the form is still open, for use after it has gone.
        report = form->findChild<QPlainTextEdit *>(QStringLiteral("memResult"))->toPlainText();
    });
    EXPECT_TRUE(report.contains(QStringLiteral("【'; DELETE FROM JBUser; --】导入成功！"))) << report.toStdString();
    EXPECT_EQ(count(db(), QStringLiteral("JBUser")), users);
    // The quote and the comment marks come back unchanged, as part of the name.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GoodsName FROM JBGoods WHERE GoodsCode='X2'")).toString(), QStringLiteral("x') OR 1=1 --"));
}

TAVRO_INSTANTIATE_ENGINES(BaseImport);

} // namespace
