#include "accounttest.h"

#include "tavro/database/layouts.h"
#include "tavro/platform/dataset.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class LayoutsTest : public MigratedTest {
protected:
    int addTemplate(const QString &name, int isDefault)
    {
        conn->exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES ('frmT', ?, ?, ?)"),
                   Params{name, QByteArray("<shipped/>"), isDefault});
        return conn->scalar(QStringLiteral("SELECT MAX(ReportNo) FROM XTReport")).toInt();
    }
    QString row(int reportNo)
    {
        const Dataset ds = conn->query(QStringLiteral("SELECT ModuleNo, ReportName, Report, IsDefault FROM XTReport WHERE ReportNo=?"),
                                       Params{reportNo});
        if (ds.isEmpty())
            return QStringLiteral("none");
        return QStringList{ds.text(QStringLiteral("ModuleNo")), ds.text(QStringLiteral("ReportName")),
                           QString::fromUtf8(ds.value(QStringLiteral("Report")).toByteArray()),
                           QString::number(ds.toInt(QStringLiteral("IsDefault")))}
            .join(QLatin1Char('|'));
    }
};

// A new template is found by the key its insert drew, not by the largest key of its module and
// name: a row of another session with a larger key is never taken for it.
// A card's points read at two places, their decimal digits rounded half away from zero: the
// hair the divisions leave never shows, the figure stored is untouched.
TEST(PointsText, PointsReadAtTwoPlacesRoundedHalfAwayFromZero)
{
    const struct {
        double points;
        const char *text;
    } cases[] = {
        {72518.9999999998, "72519"},        // 1,000 sales at 7 a point
        {999342.2500000003, "999342.25"},
        {604.0 / 7, "86.29"},
        {188.0 / 7, "26.86"},
        {-0.0000000002, "0"},             // whole points exchanged, a hair below nothing left
        {0.125, "0.13"},
        {1.005, "1.01"},                  // the binary figure is below 1.005; its digits are not
        {-2.675, "-2.68"},
        {9.995, "10"},
        {0.004999, "0"},
        {70, "70"},
        {-30.5, "-30.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::pointsText(c.points), QString::fromLatin1(c.text)) << c.points;
    // Grids and prints show the same kind at the same places; the till's own line amounts setting
    // and a points voucher's flag are no points.
    for (const char *field : {"PointTotal", "EndPoint", "Point"})
        EXPECT_EQ(db::figureFormat(QString::fromLatin1(field)), QStringLiteral("0.##")) << field;
    for (const char *field : {"AmountPoint", "CanPointVoucher", "CardsCode"})
        EXPECT_EQ(db::figureFormat(QString::fromLatin1(field)), QString()) << field;
}

TEST_P(LayoutsTest, ANewTemplateIsTheRowItsInsertMade)
{
    conn->exec(QStringLiteral("INSERT INTO XTReport (ReportNo, ModuleNo, ReportName, Report, IsDefault) VALUES (900000, 'frmT', '样式', ?, 0)"),
               Params{QByteArray("<other/>")});
    const int added = db::addUserTemplate(*conn, QStringLiteral("frmT"), QStringLiteral("样式"), QByteArray("<mine/>"));
    EXPECT_EQ(row(added), QStringLiteral("frmT|样式|<mine/>|0"));
    EXPECT_EQ(row(900000), QStringLiteral("frmT|样式|<other/>|0"));
}

TEST_P(LayoutsTest, UsersTemplatesChangeAndDefaultsStayAsShipped)
{
    const int added = db::addUserTemplate(*conn, QStringLiteral("frmT"), QStringLiteral("我的'样式"), QByteArray("<a/>"));
    EXPECT_EQ(row(added), QStringLiteral("frmT|我的'样式|<a/>|0"));
    const int shipped = addTemplate(QStringLiteral("默认"), 1);

    db::updateUserTemplate(*conn, added, QStringLiteral("frmU"), QStringLiteral("改"), QByteArray("<b/>"));
    EXPECT_EQ(row(added), QStringLiteral("frmU|改|<b/>|0"));
    db::renameUserTemplate(*conn, added, QStringLiteral("再改"));
    EXPECT_EQ(row(added), QStringLiteral("frmU|再改|<b/>|0"));

    const QString before = row(shipped);
    db::updateUserTemplate(*conn, shipped, QStringLiteral("frmU"), QStringLiteral("改"), QByteArray("<b/>"));
    db::renameUserTemplate(*conn, shipped, QStringLiteral("再改"));
    db::deleteUserTemplate(*conn, shipped);
    EXPECT_EQ(row(shipped), before);

    db::deleteUserTemplate(*conn, added);
    EXPECT_EQ(row(added), QStringLiteral("none"));
}

TAVRO_INSTANTIATE_ENGINES(LayoutsTest);

// A column's figure kind, told by its name, fixes the places it is read at: money (a partner's
// balance, a payment line's settled and written-off amounts), rates and card points at two,
// prices and quantities at three; codes and counts as they are.
TEST(FigureKinds, ByTheColumnsName)
{
    const struct {
        const char *field;
        const char *format;
    } cases[] = {
        {"Amount", "0.##"},    {"CKAmount", "0.##"},   {"NeedRecive", "0.##"},   {"NeedPay", "0.##"},   {"NowCollated", "0.##"},
        {"Adjust", "0.##"},    {"TaxRate", "0.##"},    {"Discount", "0.##"},     {"Price", "0.###"},    {"PriceLevel3", "0.###"},
        {"UnitRate", ""},      {"QuantityCS", "0.###"}, {"Storage", "0.###"},    {"OrderNo", ""},       {"RecordCount", ""},
        {"PointTotal", "0.##"}, {"EndPoint", "0.##"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::figureFormat(QLatin1String(c.field)), QLatin1String(c.format)) << c.field;
}

} // namespace
