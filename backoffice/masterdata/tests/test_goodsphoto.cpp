#include "coretestsupport.h"
#include "goodsphoto/goodsphoto.h"
#include "mainwindowfixture.h"
#include "rightsfixture.h"
#include "setwarn/setwarn.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/printing.h"
#include "tavro/database/accountdb.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QToolButton>

using namespace tavro;
using namespace tavro::masterdata;

namespace {

// Goods G1 in colours C01, C02 and sizes Z01, Z02 with limits 2..20; G2 in one colour and size;
// G3 in groups without members. Store K1 active, K2 stopped.
class GoodsRowsTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"C01", "01", "红"}, {"C02", "02", "黑"}, {"C09", "09", "灰"}});
        exec("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?,?,?)", {{"Z01", "01", "S"}, {"Z02", "02", "M"}});
        exec("INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES (?,?)", {{"CG1", "两色"}, {"CG2", "一色"}, {"CG0", "空"}});
        exec("INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES (?,?)", {{"CG1", "C01"}, {"CG1", "C02"}, {"CG2", "C09"}});
        exec("INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES (?,?)", {{"SG1", "两码"}, {"SG2", "一码"}, {"SG0", "空"}});
        exec("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES (?,?)", {{"SG1", "Z01"}, {"SG1", "Z02"}, {"SG2", "Z02"}});
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CGroupNo, SGroupNo, MinStorage, MaxStorage) VALUES (?,?,?,?,?,?,?)",
             {{"G1", "SP001", "衬衫", "CG1", "SG1", 2.0, 20.0}, {"G2", "SP002", "袜子", "CG2", "SG2", 0.0, 5.0},
              {"G3", "SP003", "空组", "CG0", "SG0", 1.0, 1.0}});
        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,?)", {{"K1", "01", "总仓", 0}, {"K2", "02", "旧仓", 1}});
    }

    void exec(const char *sql, const QList<QVariantList> &rows = {QVariantList{}})
    {
        for (const QVariantList &r : rows)
            db().exec(QString::fromUtf8(sql), r);
    }
    int count(const char *sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }
};

// Every goods gets a row per colour of its group; a row of a deleted colour holds nothing back;
// a second run adds nothing.
TEST_P(GoodsRowsTest, PhotoCompletionAddsEachGoodsColourOnce)
{
    exec("INSERT INTO JBGoodsPhoto (GoodsNo, ColorNo, Picture) VALUES ('G1', 'CXX', NULL)");  // colour since deleted
    EXPECT_EQ(CompleteGoodsPhotos(db()), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBGoodsPhoto WHERE GoodsNo='G1' AND ColorNo IN ('C01','C02')"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBGoodsPhoto WHERE GoodsNo='G2' AND ColorNo='C09'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBGoodsPhoto WHERE GoodsNo='G3'"), 0);
    EXPECT_EQ(CompleteGoodsPhotos(db()), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBGoodsPhoto"), 4);
}

// Active stores get every variant with the goods' limits; a stopped store keeps its rows and
// gets none; orphans go; a new store gets its rows at the next completion.
TEST_P(GoodsRowsTest, WarnCompletionFollowsStoresAndVariants)
{
    exec("INSERT INTO JBWarnQty (GoodsNo, StoreNo, ColorNo, SizeNo, MinStorage, MaxStorage) VALUES (?,?,?,?,?,?)",
         {{"G1", "K2", "C01", "Z01", 7.0, 9.0}, {"G1", "K1", "CXX", "Z01", 1.0, 1.0}, {"G1", "K1", "C01", "Z01", 3.0, 30.0}});
    EXPECT_EQ(CompleteWarnQty(db()), 4);  // G1: 4 variants (one kept), G2: 1
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE StoreNo='K1'"), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE ColorNo='CXX'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE StoreNo='K2'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE GoodsNo='G3'"), 0);
    // Seeded from the goods; a limit set earlier stays.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE GoodsNo='G1' AND StoreNo='K1' AND MinStorage=2 AND MaxStorage=20"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE GoodsNo='G1' AND ColorNo='C01' AND SizeNo='Z01' AND StoreNo='K1' AND MaxStorage=30"), 1);

    EXPECT_EQ(CompleteWarnQty(db()), 0);
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K3', '03', '新仓', 0)");
    EXPECT_EQ(CompleteWarnQty(db()), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE StoreNo='K3'"), 5);

    exec("DELETE FROM JBColor WHERE ColorNo='C02'");
    CompleteWarnQty(db());
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE ColorNo='C02'"), 0);
}

TAVRO_INSTANTIATE_ENGINES(GoodsRowsTest);

// The two windows opened through their menu commands by a plain operator with their rights.
class PhotoWarnWindows : public GoodsRowsTest {
protected:
    StartSet startSet() const override { return StartSet::Modules; }

    void SetUp() override
    {
        GoodsRowsTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedModules();
        core::Login() = core::LoginState{};
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('01', 'op1', '张三', '', 0)");
        for (const char *module : {"200101", "200102"})
            db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, '01')"),
                      Params{QString::fromLatin1(module)});
        core::Login().CurrentUserNo = QStringLiteral("01");
        core::Login().CurrentUserCode = QStringLiteral("op1");
        core::Login().CurrentUserName = QStringLiteral("张三");
        masterdata::registerForms(core::formRegistry());
        coretest::openMainWindow(main, area, host, menu);
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            main.reset();
            coretest::pumpEvents();
        }
        core::Login() = core::LoginState{};
        GoodsRowsTest::TearDown();
    }

    template <class Form> Form *open(const char *command, const char *name)
    {
        EXPECT_TRUE(menu->click(QString::fromLatin1(command)));
        coretest::pumpEvents();
        return qobject_cast<Form *>(host->findMdiForm(QString::fromLatin1(name)));
    }

    static bool moveTo(core::TfrmRootReport &r, const char *goodsCode, const char *colorField, const char *color)
    {
        for (int i = 0; i < r.dtsReport.rowCount(); ++i)
            if (r.dtsReport.value(i, QStringLiteral("GoodsCode")).toString() == QString::fromUtf8(goodsCode)
                && r.dtsReport.value(i, QString::fromLatin1(colorField)).toString() == QString::fromUtf8(color)) {
                r.dtsReport.moveTo(i);
                return true;
            }
        return false;
    }

    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
    RecordingScope messages;
};

// Opening completes the rows once; a bitmap is stored as JPEG and shown; "另存为" writes those
// bytes; "删除" clears the picture and keeps the row.
TEST_P(PhotoWarnWindows, GoodsPhotosAreCompletedStoredAsJpegAndCleared)
{
    auto *w = open<TfrmGoodsPhoto>("N30", "frmGoodsPhoto");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("服装图片管理"));
    EXPECT_EQ(w->dtsReport.rowCount(), 3);
    core::CloseForm(w);
    coretest::pumpEvents();
    w = open<TfrmGoodsPhoto>("N30", "frmGoodsPhoto");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBGoodsPhoto"), 3);

    const QString bmp = tavro::test::scratchFolder() + QStringLiteral("/photo_%1.bmp").arg(int(GetParam()));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(bmp, "BMP"));
    ASSERT_TRUE(moveTo(*w, "SP001", "ColorCode", "02"));
    {
        auto previous = core::setOpenFileDialog([&](QWidget *, const QString &, const QString &) { return bmp; });
        w->SpeedButton1->click();
        core::setOpenFileDialog(previous);
    }
    const QByteArray stored =
        db().scalar(QStringLiteral("SELECT Picture FROM JBGoodsPhoto WHERE GoodsNo='G1' AND ColorNo='C02'")).toByteArray();
    ASSERT_GT(stored.size(), 2);
    EXPECT_EQ(stored.left(2), QByteArray("\xFF\xD8", 2));  // a JPEG, not the bitmap
    EXPECT_FALSE(w->Image1->pixmap().isNull());

    const QString saved = tavro::test::scratchFolder() + QStringLiteral("/photo_%1.jpg").arg(int(GetParam()));
    {
        ScopedSaveFileDialog dialog([&](QWidget *, const QString &, const QString &) { return saved; });
        w->SpeedButton3->click();
    }
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);

    messages.answers = {QMessageBox::Yes};
    w->SpeedButton2->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("确实要删除该图片吗？"));
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT Picture FROM JBGoodsPhoto WHERE GoodsNo='G1' AND ColorNo='C02'")).isNull());
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBGoodsPhoto WHERE GoodsNo='G1' AND ColorNo='C02'"), 1);
    EXPECT_TRUE(w->Image1->pixmap().isNull());
}

// A photo list an operator changed reads through the guard: a photo is a value as stored, never
// cut by the cap on values a text builds, however large (within the read's size limit).
TEST_P(PhotoWarnWindows, AnOperatorsPhotoListShowsAPhotoLargerThanTheValueCap)
{
    QString shipped;
    for (const db::ModuleSql &m : db::shippedModules())
        if (m.dataNo == QLatin1String("SQLGoodsPhoto"))
            shipped = m.sql;
    ASSERT_FALSE(shipped.isEmpty());
    db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLGoodsPhoto'"), Params{shipped + QLatin1Char(' ')});
    CompleteGoodsPhotos(db());
    // past the largest value a guarded read builds on either engine (8 MB)
    QByteArray large(9'000'000, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7919) >> 3);
    const QByteArray small("\xFF\xD8small", 7);
    db().exec(QStringLiteral("UPDATE JBGoodsPhoto SET Picture=? WHERE GoodsNo=? AND ColorNo=?"), Params{large, QStringLiteral("G1"), QStringLiteral("C01")});
    db().exec(QStringLiteral("UPDATE JBGoodsPhoto SET Picture=? WHERE GoodsNo=? AND ColorNo=?"), Params{small, QStringLiteral("G1"), QStringLiteral("C02")});

    auto *w = open<TfrmGoodsPhoto>("N30", "frmGoodsPhoto");
    ASSERT_NE(w, nullptr);
    for (const MessageBoxRequest &m : messages.shown)
        ADD_FAILURE() << m.text.toStdString();
    ASSERT_EQ(w->dtsReport.rowCount(), 3);
    ASSERT_TRUE(moveTo(*w, "SP001", "ColorCode", "01"));
    EXPECT_TRUE(w->dtsReport.value(QStringLiteral("Picture")).toByteArray() == large);
    ASSERT_TRUE(moveTo(*w, "SP001", "ColorCode", "02"));
    EXPECT_EQ(w->dtsReport.value(QStringLiteral("Picture")).toByteArray(), small);
}

// The window opens empty; a query completes the table and shows the rows; changed limits are
// saved; a new store has rows after the next query.
TEST_P(PhotoWarnWindows, WarnLevelsAreCompletedByTheQueryAndSaved)
{
    auto *w = open<TfrmSetWarn>("N71", "frmSetWarn");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dtsReport.rowCount(), 0);
    w->suiBtQuery->click();
    EXPECT_EQ(w->dtsReport.rowCount(), 5);

    ASSERT_TRUE(moveTo(*w, "SP001", "ColorName", "黑"));
    w->dtsReport.setValue(QStringLiteral("MaxStorage"), 99.0);
    w->dtsReport.post();
    ASSERT_FALSE(w->tbCSave->isHidden());
    w->tbCSave->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("保存成功！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE GoodsNo='G1' AND ColorNo='C02' AND MaxStorage=99"), 1);

    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K3', '03', '新仓', 0)");
    w->findChild<QLineEdit *>(QStringLiteral("suiEdtStore"))->setText(QStringLiteral("新仓"));
    w->suiBtQuery->click();
    EXPECT_EQ(w->dtsReport.rowCount(), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBWarnQty WHERE StoreNo='K3'"), 5);
}

TAVRO_INSTANTIATE_ENGINES(PhotoWarnWindows);

} // namespace
