// A till sale of each payment kind, rung up by the till's sale engine, paid through its checkout's
// payment record and saved connected, the shift then handed over and uploaded; every back-office
// window that shows the till's takings by kind, opened by its menu command as a plain operator,
// shows each kind in a column of its own captioned as the till names it, and the kinds add up to
// what the sales took in, on each row and in the footer.
#include "tillonset.h"

#include "tavro/core/rootreport.h"
#include "tavro/pos/cardissue.h"
#include "tavro/pos/checkout.h"
#include "tavro/pos/haltsale.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/sale.h"
#include "tavro/pos/salelookups.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/shift.h"
#include "tavro/widgets/datagrid.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace tavro;
using tavro::coretest::pumpEvents;

namespace {

enum Kind { Cash, StoredValue, BankCard, Voucher, WeChat, KindCount };

// The till's own names of its payment kinds: its handover summary (现金额, 储值卡额, 银行卡额,
// 现金券额, 微信支付) and its checkout.
const char *const kTillCaption[KindCount] = {"现金", "储值卡", "银行卡", "现金券", "微信支付"};

// One sale per kind: the amount due and the part paid by the kind, the rest in cash.
struct Sale {
    Kind kind;
    double due, part;
};
const Sale kSales[] = {
    {Cash, 24, 24},
    {StoredValue, 208, 100},
    {Voucher, 69, 50},
    {BankCard, 150, 150},
    {WeChat, 33, 33},
};

// A window over the till's takings: its menu command, the component name of the window, its
// grid, the field of each kind, the field of what the sales took in with its caption, and whether
// it has a row per sale (else one row for them all) and a footer.
struct Window {
    const char *command, *form, *grid;
    const char *field[KindCount];
    const char *total, *totalCaption;
    bool perSale, footer;
};
const char *const kReportFields[KindCount] = {"CashAmount", "CardAmount", "BankCardAmount", "CashCardAmount", "WXAmount"};
const Window kWindows[] = {
    {"N262", "frmQryQTXSCashierDetail", "dbgReport", {}, "RealAmount", "实收金额", true, true},
    {"N263", "frmQryQTXSCashierTotal", "dbgReport", {}, "RealAmount", "实收金额", false, true},
    {"N52", "frmQryShopSaleT", "dbgReport", {}, "RealAmount", "实收金额", false, true},
    {"N271", "frmQryQTCardTotal", "dbgReport", {}, "RealAmount", "实收金额", false, true},
    {"N274", "frmQryQTOverTotal", "dbgReport", {}, "SaleAmount", "销售金额", false, true},
    // The handover log reads the shifts' own columns.
    {"NQTCashierLog", "frmQTOnOverLog", "dbgMain", {"CashAmount", "CardAmount", "BankCardAmount", "Card1Amount", "WXAmount"}, "SaleAmount",
     "销售金额", false, false},
};

class TillSalesPayments : public apptest::TillOnSetFixture {
protected:
    void TearDown() override
    {
        pos::setMessageSink({});
        TillOnSetFixture::TearDown();
    }

    // The till on shift, and a stored-value card issued at the till with a value paid in.
    void startTillWithCard()
    {
        startTill();
        if (HasFatalFailure())
            return;
        pos::setMessageSink([this](pos::MessageKind, const QString &, const QString &text) { tillSaid << text; });
        Dataset card = pos::DMFM().conServer.query(QStringLiteral("SELECT * FROM QTCards WHERE 1=2"));
        card.append();
        card.setValue(QStringLiteral("CardsCode"), QStringLiteral("C0001"));
        card.setValue(QStringLiteral("HolderNAme"), QStringLiteral("持卡人"));
        card.setValue(QStringLiteral("CardType"), QStringLiteral("储值卡"));
        card.setValue(QStringLiteral("SalesType"), QStringLiteral("固定折扣"));
        card.setValue(QStringLiteral("Discount"), 100);
        card.setValue(QStringLiteral("Amount"), 300.0);
        pos::IssueCard(card, QStringLiteral("1"));
    }

    // The sale rung up with card C0001 attached as the card window attaches it, one line at the
    // amount due, and paid as the checkout records it.
    QString sell(const Sale &s)
    {
        pos::ClearCurrentSale();
        pos::SaleEngine sale;
        sale.NewSale();
        Dataset card;
        EXPECT_TRUE(pos::FindCard(QStringLiteral("C0001"), card));
        pos::AttachCardValues(card);
        pos::CurrentSale().fltCardBalance = card.toDouble(QStringLiteral("Amount"));
        sale.dtsMain.setValue(0, QStringLiteral("CardCode"), pos::CurrentSale().strCardCode);
        EXPECT_TRUE(sale.AddGoods(QStringLiteral("SP002"), QString(), false, 100, s.due, 1)) << tillSaid.join(QLatin1Char('|')).toStdString();
        sale.RecalcSaleTotals();
        EXPECT_DOUBLE_EQ(sale.realAmount(), s.due);
        pos::CheckoutPayments p;
        p.due = sale.realAmount();
        switch (s.kind) {
        case StoredValue: p.cardPay = s.part; break;
        case BankCard: p.bankCard = s.part; break;
        case Voucher: p.voucher = s.part; break;
        case WeChat: p.wx = s.part; break;
        default: break;   // cash: what the other parts leave
        }
        pos::WriteCheckoutPayments(sale.dtsMain, p, pos::CurrentSale().intCardKind, pos::GetServerTime());
        EXPECT_TRUE(pos::SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true)) << tillSaid.join(QLatin1Char('|')).toStdString();
        return sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    }

    // The window opened by its menu command.
    QWidget *open(const Window &w)
    {
        EXPECT_TRUE(menu->click(QString::fromLatin1(w.command))) << w.command;
        pumpEvents();
        return host->findMdiForm(QString::fromLatin1(w.form));
    }

    QStringList tillSaid;
};

TEST_P(TillSalesPayments, EachKindInItsOwnColumnAddingUpToWhatTheSalesTook)
{
    startTillWithCard();
    if (HasFatalFailure())
        return;
    QHash<QString, const Sale *> sold;
    for (const Sale &s : kSales)
        sold.insert(sell(s), &s);
    ASSERT_EQ(sold.size(), int(std::size(kSales)));
    ASSERT_FALSE(pos::CloseShift().isEmpty());
    pos::UploadLocalData([](const QString &) { return true; });
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder WHERE OverFlag=1")).toInt(), 1) << tillSaid.join(QLatin1Char('|')).toStdString();

    // What a row of sales took by each kind and in all.
    const auto expected = [](const QList<const Sale *> &sales) {
        std::array<double, KindCount> by{};
        double all = 0;
        for (const Sale *s : sales) {
            by[s->kind] += s->part;
            by[Cash] += s->due - s->part;
            all += s->due;
        }
        return std::pair(by, all);
    };
    for (const Window &w : kWindows) {
        SCOPED_TRACE(w.form);
        QWidget *window = open(w);
        ASSERT_NE(window, nullptr) << messages.texts().join(QLatin1Char('|')).toStdString();
        auto *grid = window->findChild<DataGrid *>(QString::fromLatin1(w.grid));
        ASSERT_NE(grid, nullptr);
        const Dataset &rows = *grid->dataset();
        const QAbstractItemModel *model = grid->view()->model();
        const auto caption = [&](const QString &field) {
            const int column = grid->columnIndex(field);
            if (column < 0 || grid->view()->isColumnHidden(column))
                return QStringLiteral("(not shown)");
            return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        };
        EXPECT_EQ(caption(QString::fromLatin1(w.total)), QString::fromUtf8(w.totalCaption));
        QStringList fields;
        for (int k = 0; k < KindCount; ++k) {
            fields << QString::fromLatin1(w.field[k] ? w.field[k] : kReportFields[k]);
            EXPECT_EQ(caption(fields.last()), QString::fromUtf8(kTillCaption[k])) << fields.last().toStdString();
            ASSERT_TRUE(rows.hasField(fields.last())) << fields.last().toStdString();
        }
        ASSERT_EQ(rows.rowCount(), w.perSale ? int(std::size(kSales)) : 1);
        std::array<double, KindCount> footer{};
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QList<const Sale *> sales = w.perSale ? QList<const Sale *>{sold.value(rows.value(r, QStringLiteral("OrderNo")).toString())}
                                                        : QList<const Sale *>(sold.cbegin(), sold.cend());
            ASSERT_FALSE(sales.contains(nullptr));
            const auto [by, all] = expected(sales);
            double sum = 0;
            for (int k = 0; k < KindCount; ++k) {
                const double v = rows.value(r, fields[k]).toDouble();
                EXPECT_DOUBLE_EQ(v, by[k]) << "row " << r << " " << kTillCaption[k];
                sum += v;
                footer[k] += v;
            }
            EXPECT_DOUBLE_EQ(sum, rows.value(r, QString::fromLatin1(w.total)).toDouble()) << "row " << r;
            EXPECT_DOUBLE_EQ(sum, all) << "row " << r;
        }
        if (w.footer) {
            double sum = 0;
            for (int k = 0; k < KindCount; ++k) {
                EXPECT_DOUBLE_EQ(grid->footerValue(fields[k]).toDouble(), footer[k]) << kTillCaption[k];
                sum += grid->footerValue(fields[k]).toDouble();
            }
            EXPECT_DOUBLE_EQ(sum, grid->footerValue(QString::fromLatin1(w.total)).toDouble());
        }
        core::CloseForm(window);
        pumpEvents();
    }
}

TAVRO_INSTANTIATE_ENGINES(TillSalesPayments);

} // namespace
