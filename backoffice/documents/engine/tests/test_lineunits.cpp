// Quantities in a second unit of their goods, entered through the line rules the document windows
// run (the unit change and the line arithmetic on the window's lines) and posted: the quantity a
// person typed is the one stored and posted, one worked out from a unit quantity is held to the
// quantity precision, so every stock the program shows leaves it again with negative stock off.
#include "documentfixture.h"

#include "tavro/documents/linecalc.h"
#include "tavro/documents/purchasing.h"
#include "tavro/services/figures.h"
#include "tavro/services/goodsline.h"

#include <gtest/gtest.h>
#include <QHash>

using namespace tavro;
using namespace tavro::documents;

namespace {

const int kBoxes[] = {2, 3, 6, 10, 12, 24, 48};
constexpr int kMostPieces = 300;

QString goodsOf(int box, int pieces)
{
    return QStringLiteral("U%1_%2").arg(box).arg(pieces);
}

// How a line's quantity is entered: pieces, pieces then the line changed to boxes, or boxes typed
// into the unit quantity (a quantity of whole hundredths of a hundredth of a box only: what a
// person can type).
enum class Entry { Pieces, PiecesThenBoxes, TypedBoxes };

bool typeable(int box, int pieces)
{
    return pieces * 10000 % box == 0;
}

class LineUnitQuantities : public doctest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        // A goods per box size and number of pieces, counted by the piece (件) with a box (箱), so
        // each quantity has its own stock.
        Transaction t(*conn);
        for (int box : kBoxes)
            for (int n = 1; n <= kMostPieces; ++n)
                conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, BigUnit, BigUnitQty, CostPrice, "
                                          "BRefPrice, SRefPrice, CSOptions) VALUES (?,?,?,?,?,?,2,3,5,0)"),
                           Params{goodsOf(box, n), goodsOf(box, n), QStringLiteral("袜子"), QStringLiteral("件"), QStringLiteral("箱"), box});
        t.commit();
        m_goods = conn->query(QStringLiteral("SELECT * FROM JBGoods WHERE GoodsNo LIKE 'U%'"));
        for (int r = 0; r < m_goods.rowCount(); ++r)
            m_goodsRow.insert(m_goods.value(r, QStringLiteral("GoodsNo")).toString(), r);
    }

    // A document of kind whose lines read as its window reads them (the goods' units beside the
    // line's columns), with the window's line rules on them; one line per goods of the table (only
    // those whose pieces can be typed in boxes: typeableOnly), entered by entry. Saved and approved
    // with negative stock off.
    QString post(const DocumentKind &kind, Entry entry, bool typeableOnly)
    {
        Session s = session();
        s.minusStorage = false;
        Document d(s, kind);
        d.setSelects({}, QStringLiteral("SELECT a.*, b.BaseUnit, b.SmallUnit, b.SmallUnitQty, b.BigUnit, b.BigUnitQty FROM %1 a "
                                        "LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo WHERE %s ORDER BY a.SerialNo")
                             .arg(kind.lineTable),
                     {}, {}, QStringLiteral("a.OrderNo"), {}, {SqlSource::Program, SqlSource::Program, SqlSource::Program});
        fill(d, 0, {});
        Dataset &lines = d.lines();
        const services::TradeSide side = kind.side;
        LineCalcContext ctx;
        ctx.syncUnitQuantity = [&lines](LineFields &) { services::SyncUnitQuantity(lines); };
        for (const QString &f : lineAmountFields())
            if (lines.hasField(f))
                lines.setFieldHandler(f, [ctx](Dataset &ds, const QString &field) {
                    DatasetLine line(ds);
                    LineAmountChange(line, field, ctx);
                });
        lines.setFieldHandler(QStringLiteral("Unit"), [this, side](Dataset &ds, const QString &) {
            services::ChangeLineUnit(ds, m_goods, side, QStringLiteral("Quantity"));
        });
        services::GoodsLineContext goodsCtx;
        goodsCtx.side = side;
        int serial = 0;
        for (int box : kBoxes) {
            for (int n = 1; n <= kMostPieces; ++n) {
                if (typeableOnly && !typeable(box, n))
                    continue;
                m_goods.moveTo(m_goodsRow.value(goodsOf(box, n)));
                lines.append();
                lines.setValue(QStringLiteral("SerialNo"), ++serial);
                services::FillGoodsLine(*conn, lines, m_goods, QString(), goodsCtx);
                lines.setValue(QStringLiteral("Quantity"), 0.0);
                if (entry == Entry::TypedBoxes) {
                    lines.setValue(QStringLiteral("Unit"), QStringLiteral("箱"));
                    // The figure typed: n / box boxes, a decimal of at most four places.
                    lines.setValue(QStringLiteral("UnitQuantity"), double(n * 10000 / box) / 10000);
                } else {
                    lines.setValue(QStringLiteral("Quantity"), double(n));
                    if (entry == Entry::PiecesThenBoxes)
                        lines.setValue(QStringLiteral("Unit"), QStringLiteral("箱"));
                }
                lines.post();
            }
        }
        d.save();
        d.approve();
        return d.number();
    }

    // Every line of the stored document no holds its goods' number of pieces exactly, and shows
    // it in boxes or pieces as entered.
    void expectStoredAsEntered(const DocumentKind &kind, const QString &no, Entry entry)
    {
        const Dataset stored = conn->query(QStringLiteral("SELECT GoodsNo, Quantity, UnitQuantity, Unit, MixUnit FROM %1 WHERE OrderNo=? ORDER BY SerialNo")
                                               .arg(kind.lineTable),
                                           Params{no});
        ASSERT_GT(stored.rowCount(), 0);
        for (int r = 0; r < stored.rowCount(); ++r) {
            const QString goods = stored.value(r, QStringLiteral("GoodsNo")).toString();
            const int box = goods.mid(1).section(QLatin1Char('_'), 0, 0).toInt();
            const double pieces = goods.section(QLatin1Char('_'), 1, 1).toInt();
            SCOPED_TRACE(goods.toStdString());
            const double q = stored.value(r, QStringLiteral("Quantity")).toDouble();
            EXPECT_EQ(q, pieces) << QString::number(q, 'g', 17).toStdString();
            const bool boxes = entry != Entry::Pieces;
            EXPECT_EQ(stored.value(r, QStringLiteral("Unit")).toString(), boxes ? QStringLiteral("箱") : QStringLiteral("件"));
            const double unitQty = stored.value(r, QStringLiteral("UnitQuantity")).toDouble();
            EXPECT_NEAR(unitQty, boxes ? pieces / box : pieces, 1e-12);
            EXPECT_EQ(stored.value(r, QStringLiteral("MixUnit")).toString(), services::MixUnitText(unitQty, stored.value(r, QStringLiteral("Unit")).toString()));
        }
    }

    // Goods of the table (typeableOnly: those whose pieces can be typed in boxes) whose stock, or
    // its one cell, is not exactly its pieces (whole) or 0 ("CKCurrStore U12_25 24.999999999999996").
    QStringList stockNot(bool whole, bool typeableOnly)
    {
        QStringList off;
        for (const char *table : {"CKCurrStore", "CKCurrStoreCS"}) {
            const Dataset rows = conn->query(QStringLiteral("SELECT GoodsNo, Quantity FROM %1 WHERE StoreNo='S1' AND GoodsNo LIKE 'U%' ORDER BY GoodsNo")
                                                 .arg(QLatin1String(table)));
            for (int r = 0; r < rows.rowCount(); ++r) {
                const QString goods = rows.value(r, QStringLiteral("GoodsNo")).toString();
                if (typeableOnly && !typeable(goods.mid(1).section(QLatin1Char('_'), 0, 0).toInt(), goods.section(QLatin1Char('_'), 1, 1).toInt()))
                    continue;
                const double q = rows.value(r, QStringLiteral("Quantity")).toDouble();
                if (q != (whole ? goods.section(QLatin1Char('_'), 1, 1).toDouble() : 0.0))
                    off << QLatin1String(table) + QLatin1Char(' ') + goods + QLatin1Char(' ') + QString::number(q, 'g', 17);
            }
        }
        return off;
    }

    Dataset m_goods;
    QHash<QString, int> m_goodsRow;
};

} // namespace

// Every quantity of 1 to 300 pieces with a box of 2, 3, 6, 10, 12, 24 or 48: received in boxes
// (typed in pieces, the line then changed to boxes; or typed in boxes) and delivered by the piece,
// and received by the piece and delivered in boxes. Each receipt leaves a stock of exactly the
// pieces, each delivery takes it all with negative stock off, leaving exactly 0.
TEST_P(LineUnitQuantities, EveryQuantityInBoxesIsReceivedAndDeliveredExactly)
{
    const struct {
        const char *name;
        Entry in, out;
    } cases[] = {
        {"received in boxes, delivered by the piece", Entry::PiecesThenBoxes, Entry::Pieces},
        {"received by the piece, delivered in boxes", Entry::Pieces, Entry::PiecesThenBoxes},
        {"typed in boxes, delivered by the piece", Entry::TypedBoxes, Entry::Pieces},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool typeableOnly = c.in == Entry::TypedBoxes;
        const QString receipt = post(warehousePurchaseKind(), c.in, typeableOnly);
        expectStoredAsEntered(warehousePurchaseKind(), receipt, c.in);
        EXPECT_EQ(stockNot(true, typeableOnly), QStringList{});
        const QString delivery = post(salesDeliveryKind(), c.out, typeableOnly);
        expectStoredAsEntered(salesDeliveryKind(), delivery, c.out);
        EXPECT_EQ(stockNot(false, typeableOnly), QStringList{});
    }
}

TAVRO_INSTANTIATE_ENGINES(LineUnitQuantities);
