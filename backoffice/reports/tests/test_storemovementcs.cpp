#include "standardfixture.h"
#include "standard/storemovementcs.h"

#include "tavro/core/select.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;
using reports::TfrmQryCKCSStoreList;

namespace {

// The warehouses' receipts and issues per colour and size. Goods SP001 (type 服装) is opened in
// 总仓 last month with 10 red S; this month 总仓 receives 5 red S and 4 red M, returns 1 red M
// to the supplier, delivers 3 red S, moves 2 red S to 分仓 and issues 1 red M by an other issue;
// an unapproved delivery and a delivery after the period change nothing. Socks SP002 are received
// in 分仓 this month.
class StoreMovementCS : public StandardReportFixture {
protected:
    void SetUp() override
    {
        StandardReportFixture::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule WHERE ModuleNo='frmQryCKCSStoreList'");
        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K2", "CK02", "分仓"}});
        exec("INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, AutoCode) VALUES (?,?,?,?)", {{"T1", "01", "服装", "00010001"}});
        exec("UPDATE JBGoods SET GoodsTypeNo='T1' WHERE GoodsNo='G1'");
        exec("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"R1", "R", "红色"}});
        exec("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?,?,?)", {{"S1", "S", "S码"}, {"S2", "M", "M码"}});
        const QDateTime before = dateTime(monthStart.addDays(-1));
        const QDateTime in = dateTime(serverToday);
        document("CKInitStore", "QC01", before, {{"G1", "R1", "S1", 10.0}}, "StoreNo", "K1");
        document("CKJHCheck", "JH01", in, {{"G1", "R1", "S1", 5.0}, {"G1", "R1", "S2", 4.0}}, "StoreNo", "K1", "InOutTypeNo", 1);
        document("CKJHCheck", "JH02", in, {{"G1", "R1", "S2", 1.0}}, "StoreNo", "K1", "InOutTypeNo", 2);
        document("CKJHCheck", "JH03", in, {{"G2", "R1", "S1", 7.0}}, "StoreNo", "K2", "InOutTypeNo", 1);
        document("CKXSCheck", "XS01", in, {{"G1", "R1", "S1", 3.0}}, "StoreNo", "K1", "InOutTypeNo", 1);
        document("CKXSCheck", "XS02", in, {{"G1", "R1", "S1", 50.0}}, "StoreNo", "K1", "InOutTypeNo", 1, 0);
        document("CKXSCheck", "XS03", dateTime(serverToday.addDays(1)), {{"G1", "R1", "S1", 50.0}}, "StoreNo", "K1", "InOutTypeNo", 1);
        document("CKMove", "DB01", in, {{"G1", "R1", "S1", 2.0}}, "OutStoreNo", "K1", "InStoreNo", "K2");
        document("CKOtherInOut", "QT01", in, {{"G1", "R1", "S2", 1.0}}, "StoreNo", "K1", "InOutFlag", 1);
    }

    struct Cell {
        const char *goods, *color, *size;
        double quantity;
    };

    // An approved document (unless checkFlag says otherwise) of one line per cell.
    void document(const char *table, const char *no, const QDateTime &date, std::initializer_list<Cell> cells, const char *field1,
                  QVariant value1, const char *field2 = nullptr, QVariant value2 = {}, int checkFlag = 1)
    {
        const QString t = QString::fromLatin1(table);
        QString fields = QStringLiteral("OrderNo, OrderDate, CheckFlag, ") + QString::fromLatin1(field1);
        QVariantList values{QString::fromLatin1(no), date, checkFlag, value1};
        if (field2) {
            fields += QStringLiteral(", ") + QString::fromLatin1(field2);
            values << value2;
        }
        db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?%3)").arg(t, fields, field2 ? QStringLiteral(",?") : QString()), values);
        int serial = 0;
        for (const Cell &c : cells) {
            ++serial;
            db().exec(QStringLiteral("INSERT INTO %1Detail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES (?,?,?,?)").arg(t),
                      Params{QString::fromLatin1(no), serial, QString::fromLatin1(c.goods), c.quantity});
            db().exec(QStringLiteral("INSERT INTO %1DetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)").arg(t),
                      Params{QString::fromLatin1(no), serial, QString::fromLatin1(c.color), QString::fromLatin1(c.size), c.quantity});
        }
    }

    TfrmQryCKCSStoreList *open()
    {
        return qobject_cast<TfrmQryCKCSStoreList *>(openReport("N35", "frmQryCKCSStoreList"));
    }

    void query(TfrmQryCKCSStoreList &r)
    {
        r.dtBeginDate->setDate(monthStart);
        r.dtEndDate->setDate(serverToday);
        r.suiBtQuery->click();
    }

    // "store goods colour size: opening in out closing" per row.
    static QStringList rows(const TfrmRootReport &r)
    {
        QStringList out;
        for (int i = 0; i < r.dtsReport.rowCount(); ++i) {
            QStringList parts;
            for (const char *f : {"StoreName", "GoodsCode", "ColorName", "SizeName"})
                parts << r.dtsReport.value(i, QString::fromLatin1(f)).toString();
            QStringList figures;
            for (const char *f : {"StockQty_S", "InQty", "OutQty", "StockQty_E"})
                figures << QString::number(r.dtsReport.value(i, QString::fromLatin1(f)).toDouble());
            out << parts.join(QLatin1Char(' ')) + QStringLiteral(": ") + figures.join(QLatin1Char(' '));
        }
        return out;
    }
};

// The period's figures per warehouse and cell, the footer's sums, and the narrowing by each box.
TEST_P(StoreMovementCS, OpeningReceiptsIssuesAndClosingPerCell)
{
    TfrmQryCKCSStoreList *r = open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), QStringLiteral("仓库出入库汇总表（颜色尺码）"));
    EXPECT_EQ(r->lblExplain->text(), QString());
    query(*r);
    const QStringList all = {QStringLiteral("总仓 SP001 红色 S码: 10 5 5 10"), QStringLiteral("总仓 SP001 红色 M码: 0 4 2 2"),
                             QStringLiteral("分仓 SP001 红色 S码: 0 2 0 2"), QStringLiteral("分仓 SP002 红色 S码: 0 7 0 7")};
    EXPECT_EQ(rows(*r), all);
    EXPECT_EQ(r->dbgReport->footerValue(QStringLiteral("GoodsCode")).toString(), QStringLiteral("合计"));
    const std::pair<const char *, double> sums[] = {{"StockQty_S", 10}, {"InQty", 18}, {"OutQty", 7}, {"StockQty_E", 21}};
    for (const auto &[field, sum] : sums)
        EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QString::fromLatin1(field)).toDouble(), sum) << field;

    // Tomorrow alone: everything up to today is the opening, tomorrow's delivery the issue.
    r->dtBeginDate->setDate(serverToday.addDays(1));
    r->dtEndDate->setDate(serverToday.addDays(1));
    r->suiBtQuery->click();
    EXPECT_EQ(rows(*r), (QStringList{QStringLiteral("总仓 SP001 红色 S码: 10 0 50 -40"), QStringLiteral("总仓 SP001 红色 M码: 2 0 0 2"),
                                     QStringLiteral("分仓 SP001 红色 S码: 2 0 0 2"), QStringLiteral("分仓 SP002 红色 S码: 7 0 0 7")}));

    const struct {
        const char *box, *text;
        QStringList rows;
    } boxes[] = {
        {"suiEdtGoodsCode", "002", {all[3]}},
        {"suiEdtGoodsName", "衬衫", {all[0], all[1], all[2]}},
        {"suiEdtSize", "M", {all[1]}},
        {"suiEdtColor", "蓝", {}},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.box);
        auto *edit = r->findChild<QLineEdit *>(QString::fromLatin1(b.box));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromUtf8(b.text));
        query(*r);
        EXPECT_EQ(rows(*r), b.rows);
        EXPECT_TRUE(r->lblExplain->text().contains(QString::fromUtf8(b.text))) << r->lblExplain->text().toStdString();
        edit->clear();
    }
}

// The goods type and the warehouse are picked with their buttons: the picked keys narrow the
// rows, a cancelled pick clears box and key; the boxes take no typing.
TEST_P(StoreMovementCS, PickedTypeAndWarehouseNarrowTheRows)
{
    TfrmQryCKCSStoreList *r = open();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->edtGoodsType->isReadOnly());
    EXPECT_TRUE(r->edtStore->isReadOnly());

    // The shipped store picker: its dialog answers with the row of 分仓.
    const auto pickStore = [&](const char *name) {
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *select = qobject_cast<core::TfrmSelect *>(form);
            if (!select)
                return 0;
            select->show();
            pumpEvents();
            if (!name) {
                select->suibtQuitClick();
                return 0;
            }
            for (int i = 0; i < select->dtsSelect.rowCount(); ++i)
                if (select->dtsSelect.value(i, QStringLiteral("StoreName")).toString() == QString::fromUtf8(name))
                    select->dtsSelect.moveTo(i);
            select->dbgSelectDblClick();
            return select->result();
        });
        r->btnStore->click();
    };
    pickStore("分仓");
    EXPECT_EQ(r->edtStore->text(), QStringLiteral("分仓"));
    EXPECT_EQ(r->strStoreNo, QStringLiteral("K2"));
    query(*r);
    EXPECT_EQ(rows(*r), (QStringList{QStringLiteral("分仓 SP001 红色 S码: 0 2 0 2"), QStringLiteral("分仓 SP002 红色 S码: 0 7 0 7")}));

    // The type tree answers with the clothing node; the key is its path code, a prefix of its children's.
    core::ReportPicker previous = core::setReportPicker(core::PickerCode::GoodsType, [](QWidget *) -> std::optional<core::ReportPick> {
        return core::ReportPick{QStringLiteral("服装"), QStringLiteral("0001")};
    });
    r->btnGoodsType->click();
    core::setReportPicker(core::PickerCode::GoodsType, previous);
    EXPECT_EQ(r->edtGoodsType->text(), QStringLiteral("服装"));
    EXPECT_EQ(r->strTypeCode, QStringLiteral("0001"));
    query(*r);
    EXPECT_EQ(rows(*r), QStringList{QStringLiteral("分仓 SP001 红色 S码: 0 2 0 2")});

    pickStore(nullptr);
    EXPECT_EQ(r->edtStore->text(), QString());
    EXPECT_EQ(r->strStoreNo, QString());
    query(*r);
    EXPECT_EQ(rows(*r).size(), 3);
}

// Without two dates the query is refused with a hint; without its module SQL it does nothing.
TEST_P(StoreMovementCS, RefusesWithoutDatesAndDoesNothingWithoutItsSql)
{
    RecordingPresenter messages;
    ScopedMessagePresenter scope(&messages);
    TfrmQryCKCSStoreList *r = open();
    ASSERT_NE(r, nullptr);
    query(*r);
    const int found = r->dtsReport.rowCount();
    ASSERT_EQ(found, 4);
    for (TDateInput *d : {r->dtBeginDate, r->dtEndDate}) {
        d->clear();
        r->suiBtQuery->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择开始日期和结束日期！")});
        EXPECT_EQ(r->dtsReport.rowCount(), found);
        messages.clear();
        d->setDate(serverToday);
    }
    core::CloseForm(r);
    pumpEvents();

    exec("DELETE FROM XTSqlData WHERE DataNo='SQLQryCKCSStoreList'");
    // Opening says the module has no SQL; querying then runs nothing.
    r = open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("该模块没有SQL语句！")});
    messages.clear();
    query(*r);
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_EQ(r->dtsReport.rowCount(), 0);
}

TAVRO_INSTANTIATE_ENGINES(StoreMovementCS);

} // namespace
