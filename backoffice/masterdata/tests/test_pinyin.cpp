/*
 * Checks the pinyin converter and the batch dialog that writes its codes into master-data tables.
 * The converter test goes through core's MakePinyinCode, so it covers the installation as well as
 * the spelling. The dialog tests build small tables, press the dialog's own buttons and read the
 * stored codes back, so widgets and database are checked together. They share the form and the
 * connection of the fixture, whose SetUp has to finish before a test touches either.
 */
#include "tavro/masterdata/pinyin.h"

#include "rightsfixture.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/textdate.h"
#include "tavro/test/engines.h"

#include <QCheckBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::masterdata;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The converter behind core's MakePinyinCode, switched by the organisation's setting.
TEST(PinyinCode, InstalledAsCoreConverter)
{
    // The converter and the organisation's flag are global state, so the old values are kept and
    // put back at the end. The checks are EXPECT, not ASSERT, so a mismatch still reaches that
    // restoring code.
    const core::PinyinConverter previous = core::setPinyinConverter({});
    const int organFlag = core::Login().OrganPinyinFlag;
    installPinyinConverter();
    QString code = QStringLiteral("OLD");
    // With flag 0 the output argument is left alone, which the preset OLD makes visible.
    core::Login().OrganPinyinFlag = 0;
    core::MakePinyinCode(u("服装"), 0, code);
    EXPECT_EQ(code, QStringLiteral("OLD"));
    core::Login().OrganPinyinFlag = 2;
    // Flag 2 gives initials: 女 is N, 鞋 is X, A and 1 stay, and the blank and the hyphen drop out,
    // hence NXA1.
    core::MakePinyinCode(u("女鞋 A-1"), 2, code);
    EXPECT_EQ(code, QStringLiteral("NXA1"));
    core::Login().OrganPinyinFlag = 1;
    core::MakePinyinCode(u("服装"), 1, code);
    EXPECT_EQ(code, QStringLiteral("FUZHUANG"));
    core::Login().OrganPinyinFlag = organFlag;
    core::setPinyinConverter(previous);
}

// ---- the tables the dialog runs on

const QList<PinyinCodeTable> kTestTables = {
    {QStringLiteral("TPySupplier"), QStringLiteral("SupplierName"), QStringLiteral("SupplierNo")},
    {QStringLiteral("TPyClient"), QStringLiteral("ClientName"), QStringLiteral("ClientNo")},
    {QStringLiteral("TPyGoods"), QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")},
};

// Creates the test tables and fills them: rows are (key, name, stored code); a null code is NULL.
void createTable(Connection &c, const PinyinCodeTable &t, const QList<QVariantList> &rows)
{
    // Table and field names are put into the text because SQL parameters can stand only for
    // values; the row values below are bound.
    c.exec(QStringLiteral("CREATE TABLE %1 (%2 VARCHAR(20) PRIMARY KEY, %3 VARCHAR(100), PinyinCode VARCHAR(255))").arg(t.table, t.keyField, t.nameField));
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

// ---- the dialog, on an account set with operators (900 is the administrator)

class CreatePinyinDialog : public coretest::RightsFixture {
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        // A skip raised in the base SetUp returns from that function only, so this one has to stop
        // by itself.
        if (IsSkipped())
            return;
        // TPyClient is listed in kTestTables but gets no table, which the run with ticked tables
        // relies on.
        createTable(db(), kTestTables[0], {{u("S1"), u("供应商"), u("")}});
        createTable(db(), kTestTables[2], {{u("G1"), u("服装"), u("")}, {u("G2"), u("女鞋"), u("")}, {u("G3"), u("长裙"), u("")}});
        form = new TfrmCreatePinyinCode;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->CodeTables = kTestTables;
        core::Login().OrganPinyinFlag = 1;
    }
    void TearDown() override
    {
        // After a test that closed the dialog the QPointer is already null, and deleting null does
        // nothing.
        delete form.data();
        RightsFixture::TearDown();
    }

    QPointer<TfrmCreatePinyinCode> form;
};

TEST_P(CreatePinyinDialog, OpensWithNothingTicked)
{
    EXPECT_EQ(form->windowTitle(), u("批量生成拼音码"));
    const QStringList captions{u("供应商资料"), u("客户资料"), u("商品资料")};
    const QList<QCheckBox *> boxes{form->suichkSupplier, form->suichkClient, form->suichkGoods};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i]->text(), captions[i]);
        EXPECT_FALSE(boxes[i]->isChecked());
    }
    EXPECT_EQ(form->suiButton1->text(), u("开始生成"));
    registerPinyinForms(core::formRegistry());
    EXPECT_TRUE(core::formRegistry().isRegistered(QStringLiteral("TfrmCreatePinyinCode")));
}

TEST_P(CreatePinyinDialog, OnlyAdministratorsMayRun)
{
    loginOp1();
    form->suichkGoods->setChecked(true);
    form->suiButton1->click();
    // The refusal has to come before any write, so the ticked table is compared as well as the
    // message.
    EXPECT_EQ(messages.texts(), QStringList{u("只有系统管理员才拥有此功能！")});
    EXPECT_EQ(codes(db(), kTestTables[2]), (QStringList{u("G1="), u("G2="), u("G3=")}));
}

TEST_P(CreatePinyinDialog, RunsTheTickedTablesWithTheOrganisationSetting)
{
    loginAdmin();
    form->suichkGoods->setChecked(true);
    form->suichkClient->setChecked(true);  // no such table here: skipped
    form->suiButton1->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    // The ü of 女 is spelled V, and 长, which can be read zhang or chang, comes out as ZHANG.
    EXPECT_EQ(codes(db(), kTestTables[2]), (QStringList{u("G1=FUZHUANG"), u("G2=NVXIE"), u("G3=ZHANGQUN")}));
    EXPECT_EQ(codes(db(), kTestTables[0]), QStringList{u("S1=")});  // not ticked
    EXPECT_EQ(form->lastResult().skipped, QStringList{QStringLiteral("TPyClient")});
    // The bar ends at the three goods rows; the skipped table adds nothing to it.
    EXPECT_EQ(form->ProgressBar1->value(), 3);
    EXPECT_TRUE(form->suiButton1->isEnabled());
    EXPECT_FALSE(form->suiBtnCancel->isEnabled());
}

// Cancelling by the button, or closing the dialog, while the batch runs leaves every code as it
// was; a close request closes the dialog once the batch has stopped.
TEST_P(CreatePinyinDialog, StoppedWhileRunningChangesNothing)
{
    loginAdmin();
    // Closing comes second because it destroys the form, while the cancelled form is used again.
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "closed" : "cancel button");
        form->suichkGoods->setChecked(true);
        bool stopped = false;
        // The batch is interrupted from inside its own progress signal, the one moment when it is
        // surely running. Values below 1 are passed over, and stopped keeps later signals from
        // interrupting again.
        QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, form, [&](int value) {
            if (value < 1 || stopped)
                return;
            stopped = true;
            EXPECT_TRUE(form->running());
            EXPECT_FALSE(form->suiButton1->isEnabled());
            if (byClose)
                EXPECT_FALSE(form->close());
            else
                form->suiBtnCancel->click();
        });
        form->suiButton1->click();
        ASSERT_TRUE(stopped);
        EXPECT_EQ(codes(db(), kTestTables[2]), (QStringList{u("G1="), u("G2="), u("G3=")}));
        EXPECT_FALSE(db().inTransaction());
        // WA_DeleteOnClose deletes through the event loop, so the form can be seen to vanish only
        // after events are pumped.
        coretest::pumpEvents();
        if (byClose) {
            EXPECT_TRUE(form.isNull());
        } else {
            ASSERT_FALSE(form.isNull());
            EXPECT_TRUE(form->lastResult().cancelled);
            // The lambda refers to this round's local variables, so it must not stay connected
            // into the next round.
            form->ProgressBar1->disconnect(form);
        }
    }
}

TAVRO_INSTANTIATE_ENGINES(CreatePinyinDialog);

} // namespace
