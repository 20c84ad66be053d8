// Editors' own rules as a user meets them: typing names with pinyin codes on, keep-and-continue.

#include "baselistsfixture.h"
#include "goodsfixture.h"

#include "mainwindowfixture.h"
#include "typing.h"
#include "tavro/core/commandregistry.h"
#include "tavro/masterdata/pinyin.h"
#include "tavro/core/select.h"
#include "tavro/database/accountdb.h"
#include "tavro/masterdata/lookup.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

using namespace tavro;
using mdtest::pumpEvents;

namespace {

// Drives the master-data editors through their real widgets and then checks the result with SQL.
// throughList opens the main window on first use, starts a list by its command and hands the
// editor to a callback; typeKeys, paste and clickSave act inside that callback, and the test reads
// the table once the call has returned. Each test grants the module before opening its list. The
// window, its MDI host and the command menu are kept for the length of one test, while the
// database and the captured messages come from the base fixture.
class EditorRulesTest : public mdtest::BaseListsFixture {
protected:
    void SetUp() override
    {
        BaseListsFixture::SetUp();
        // A skip in the base SetUp returns from that function only, so this override has to test
        // for it and stop as well.
        if (IsSkipped())
            return;
        masterdata::installPinyinConverter();
    }
    void TearDown() override
    {
        // The host goes before the window it was opened with, and both go before the base fixture
        // clears its own state. Without these resets the members would be destroyed in reverse
        // order of declaration, the window before the host, and only after the base TearDown had
        // run.
        host.reset();
        m_main.reset();
        BaseListsFixture::TearDown();
    }
    // Opens the list through its command and adds a row (key null) or edits the row of key value;
    // inEditor acts in the editor shown.
    void throughList(const char *command, const char *module, const char *key, const QString &value,
                     const std::function<void(core::TfrmRootSet &)> &inEditor)
    {
        // Built on the first call and kept, so a test that loops over several commands runs them
        // all in one main window.
        if (!m_main)
            coretest::openMainWindow(m_main, m_area, host, m_menu);
        // With a null key the value is dropped and an empty string is passed, which is how an add
        // differs from an edit. Callers read the locals their callback captured straight after
        // this call, so inEditor must have run by the time it returns.
        coretest::inEditorOf(*m_menu, *host, command, module, key, key ? value : QString(), inEditor);
    }
    void addThroughList(const char *command, const char *module, const std::function<void(core::TfrmRootSet &)> &inEditor)
    {
        throughList(command, module, nullptr, QString(), inEditor);
    }
    // Sends the text one character at a time to the line edit with that object name. It clears
    // nothing first, so a box that already holds text keeps it; callers that need a replacement
    // must use another way. The ASSERT leaves only this helper, and the calling callback carries
    // on.
    static void typeKeys(QWidget *form, const char *name, const QString &text)
    {
        auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        // Latin characters as key presses; Chinese ones as an input method commits them.
        for (const QChar ch : text) {
            // The key click takes a single char, so it can carry 'N' (0x4E) but would cut 红
            // (0x7EA2) down to its low byte. Characters from 0x80 upwards therefore go in as input
            // method commits.
            if (ch.unicode() < 0x80) {
                QTest::keyClick(edit, char(ch.unicode()));
            } else {
                // One event per character, so the box changes once for 红 and again for 色, and
                // whatever follows the name runs after each.
                QInputMethodEvent commit;
                commit.setCommitString(QString(ch));
                QApplication::sendEvent(edit, &commit);
            }
        }
    }
    static void paste(QWidget *form, const char *name, const QString &text)
    {
        auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        QGuiApplication::clipboard()->setText(text);
        edit->setFocus();
        // Moves the cursor to the end and drops any selection, so the paste appends: 红色 followed
        // by 衬衫 gives 红色衬衫.
        edit->end(false);
        // The shortcut takes the widget's own paste path, which setText would bypass.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    static void clickSave(core::TfrmRootSet &editor)
    {
        editor.suibtSave->click();
        // Lets events queued by the save run before the caller reads the boxes, types the next
        // record or leaves the callback.
        pumpEvents();
    }

    std::unique_ptr<core::MdiAreaHost> host;

private:
    std::unique_ptr<QMainWindow> m_main;
    // Filled in by openMainWindow together with m_main and host; this class does not delete them.
    QMdiArea *m_area = nullptr;
    core::CommandMenu *m_menu = nullptr;
};

// With pinyin codes on, a typed and pasted name stays in the box, its code follows, and the
// record is saved with both.
TEST_P(EditorRulesTest, NamesAreTypedAndPastedWithPinyinCodesOn)
{
    // Set before the first editor is opened, so the forms are created with the flag already in
    // place.
    core::Login().OrganPinyinFlag = 2;
    struct Case {
        // The boxes are widget object names and the fields are column names. Both are needed
        // because one box name serves different columns: suidbCode stands for SupplierCode in one
        // editor and ClientCode in another.
        const char *command, *module, *table, *codeBox, *codeField, *nameBox, *nameField, *pinyinField;
    };
    const Case cases[] = {
        {"NJBGoods", "frmGoodsInfo", "JBGoods", "suidbGoodsCode", "GoodsCode", "suidbGoodsName", "GoodsName", "PinyinCode"},
        {"NJBSupplier", "frmSupplierInfo", "JBSupplier", "suidbCode", "SupplierCode", "suidbName", "SupplierName", "PinyinCode"},
        {"NJBClient", "frmClientInfo", "JBClient", "suidbCode", "ClientCode", "suidbName", "ClientName", "PinyinCode"},
    };
    for (const Case &c : cases)
        grant(QString::fromLatin1(c.module));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        QString shownName, shownCode;
        addThroughList(c.command, c.module, [&](core::TfrmRootSet &editor) {
            typeKeys(&editor, c.codeBox, QStringLiteral("N1"));
            typeKeys(&editor, c.nameBox, QStringLiteral("红色"));
            paste(&editor, c.nameBox, QStringLiteral("衬衫"));
            // Both values are taken before the save, while the editor still shows this record. The
            // name comes from the box, the code from the editor's dataset.
            shownName = editor.findChild<QLineEdit *>(QString::fromLatin1(c.nameBox))->text();
            shownCode = editor.dtsBaseInfo.text(QString::fromLatin1(c.pinyinField));
            clickSave(editor);
        });
        EXPECT_EQ(shownName, QStringLiteral("红色衬衫"));
        // No particular letters are expected here. The code only has to exist, and the check on
        // the saved row then requires exactly the same one.
        EXPECT_FALSE(shownCode.isEmpty());
        // For goods this becomes SELECT GoodsName, PinyinCode FROM JBGoods WHERE GoodsCode='N1'.
        // The code N1 can serve all three cases because each writes to a different table.
        const Dataset row = db().query(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4='N1'").arg(QString::fromLatin1(c.nameField),
                                                                                                QString::fromLatin1(c.pinyinField),
                                                                                                QString::fromLatin1(c.table),
                                                                                                QString::fromLatin1(c.codeField)));
        // Stops before row 0 of an empty result is read, and prints the messages the editor
        // showed, which tell why a save did not go through.
        ASSERT_EQ(row.rowCount(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(row.value(0, 0).toString(), QStringLiteral("红色衬衫"));
        EXPECT_EQ(row.value(0, 1).toString(), shownCode);
    }
}

// Keep-and-continue in the goods editor: the next goods gets its own key, its own SKU barcodes
// and private groups; code, barcode and cost price start empty.
TEST_P(EditorRulesTest, GoodsKeepAndContinueSavesTheNextGoodsUnderItsOwnKey)
{
    goodstest::addColourSizeGroups(db());
    grant(QStringLiteral("frmGoodsInfo"));
    for (bool hideGroups : {false, true}) {
        SCOPED_TRACE(hideGroups ? "without group management" : "with groups");
        // The second pass types K1 and K2 again, so the rows of the first pass have to go.
        db().exec(QStringLiteral("DELETE FROM JBClothBarCode"));
        db().exec(QStringLiteral("DELETE FROM JBGoods"));
        // Details go before their groups, because the subquery finds them through JBCGroup.
        // Deleting the groups first would leave their details behind. Only groups with a GoodsNo
        // are removed; the shared ones stay for the next pass.
        db().exec(QStringLiteral("DELETE FROM JBCGroupDetail WHERE CGroupNo IN (SELECT CGroupNo FROM JBCGroup WHERE GoodsNo IS NOT NULL)"));
        db().exec(QStringLiteral("DELETE FROM JBCGroup WHERE GoodsNo IS NOT NULL"));
        core::Login().AccHideColorSizeGroups = hideGroups;
        QString codeAfter, barAfter, costAfter;
        addThroughList("NJBGoods", "frmGoodsInfo", [&](core::TfrmRootSet &editor) {
            typeKeys(&editor, "suidbGoodsCode", QStringLiteral("K1"));
            typeKeys(&editor, "suidbGoodsName", QStringLiteral("衬衫"));
            // With groups the goods takes an existing colour group; without them the colours are
            // picked by button, which leads to a group of the goods' own.
            if (!hideGroups) {
                chooseText(&editor, "cmbColorSizeOption", QStringLiteral("只需要颜色"));
                chooseText(&editor, "suicmbCGroup", QStringLiteral("常用色"));
            } else {
                auto *all = editor.findChild<QPushButton *>(QStringLiteral("CBT2"));
                ASSERT_NE(all, nullptr);
                all->click();
            }
            // Ticked before the first save so that the same editor goes on to the next goods, and
            // unticked before the second so that the run ends there.
            editor.findChild<QCheckBox *>(QStringLiteral("suichkContinue"))->setChecked(true);
            clickSave(editor);
            // Read between the two saves, since typing K2 would hide whether the code box had
            // really been emptied.
            codeAfter = editor.findChild<QLineEdit *>(QStringLiteral("suidbGoodsCode"))->text();
            barAfter = editor.dtsBaseInfo.text(QStringLiteral("BarCode"));
            costAfter = editor.dtsBaseInfo.text(QStringLiteral("CostPrice"));
            typeKeys(&editor, "suidbGoodsCode", QStringLiteral("K2"));
            editor.findChild<QCheckBox *>(QStringLiteral("suichkContinue"))->setChecked(false);
            clickSave(editor);
        });
        EXPECT_EQ(codeAfter, QString());
        EXPECT_EQ(barAfter, QString());
        // An empty text and "0" both convert to 0.0, so either passes as no cost price.
        EXPECT_EQ(costAfter.toDouble(), 0.0);
        // Ordering by code puts K1 in row 0 and K2 in row 1.
        const Dataset goods = db().query(QStringLiteral("SELECT GoodsNo, GoodsCode, CGroupNo FROM JBGoods ORDER BY GoodsCode"));
        ASSERT_EQ(goods.rowCount(), 2) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_NE(goods.value(0, 0), goods.value(1, 0));
        // With groups both goods may point to the one shared colour group, so the numbers have to
        // differ only in the pass without them.
        if (hideGroups)
            EXPECT_NE(goods.value(0, 2), goods.value(1, 2));
        int first = -1;
        for (int r = 0; r < 2; ++r) {
            const QString no = goods.value(r, 0).toString(), code = goods.value(r, 1).toString();
            SCOPED_TRACE(code.toStdString());
            // The barcode box was left empty, so SKU barcodes are built on the goods code, and
            // K2's must begin with K2. If K1's barcodes had been carried over to K2, the total
            // checked below would exceed this count.
            const int own = db().scalar(QStringLiteral("SELECT count(*) FROM JBClothBarCode WHERE GoodsNo=? AND BarCode LIKE ?"),
                                        Params{no, code + QLatin1Char('%')})
                                .toInt();
            EXPECT_GE(own, 2);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM JBClothBarCode WHERE GoodsNo=?"), Params{no}).toInt(), own);
            if (first < 0)
                first = own;
            else
                EXPECT_EQ(own, first);
        }
    }
}

// The group editor offers no keep-and-continue; a stored-value card's next card starts with no
// value or sales history.
TEST_P(EditorRulesTest, KeepAndContinueCarriesNoMembersOrValue)
{
    grant(QStringLiteral("frmCGroupInfo"));
    addThroughList("NCGroup", "frmCGroupInfo", [&](core::TfrmRootSet &editor) {
        // isHidden looks at the box's own hidden state, so a parent that is not yet shown cannot
        // make this pass by accident.
        EXPECT_TRUE(editor.suichkContinue->isHidden());
        editor.close();
    });

    grant(QStringLiteral("frmCardsInfo"));
    addThroughList("NQTCards", "frmCardsInfo", [&](core::TfrmRootSet &editor) {
        typeKeys(&editor, "suidbCardsCode", QStringLiteral("V1"));
        chooseText(&editor, "suidbCardType", QStringLiteral("储值卡"));
        chooseText(&editor, "suidbSalesType", QStringLiteral("会员价消费"));
        // A card imported with value and history, as a copy would carry it.
        editor.dtsBaseInfo.setValue(QStringLiteral("Amount"), 500);
        editor.dtsBaseInfo.setValue(QStringLiteral("TotalSaleCount"), 3);
        editor.dtsBaseInfo.setValue(QStringLiteral("TotalSaleAmount"), 900);
        editor.suichkContinue->setChecked(true);
        clickSave(editor);
        // The test does not rely on what the code box holds after the first save. An empty box
        // gives 2 and a kept V1 gives V12; either differs from V1, which is how the query below
        // finds the second card.
        typeKeys(&editor, "suidbCardsCode", QStringLiteral("2"));
        editor.suichkContinue->setChecked(false);
        clickSave(editor);
    });
    // A null and a stored 0 both mean no value or history here, so COALESCE treats them alike.
    const Dataset next = db().query(QStringLiteral("SELECT COALESCE(Amount,0), COALESCE(TotalSaleCount,0), COALESCE(TotalSaleAmount,0) "
                                                   "FROM QTCards WHERE CardsCode<>'V1'"));
    ASSERT_EQ(next.rowCount(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(next.value(0, 0).toDouble(), 0.0);
    EXPECT_EQ(next.value(0, 1).toDouble(), 0.0);
    EXPECT_EQ(next.value(0, 2).toDouble(), 0.0);
}

// The barcode order alone is saved, and the SKU barcodes follow it; a brand add cancelled in the
// goods editor keeps the goods' brand.
TEST_P(EditorRulesTest, GoodsEditorSavesTheBarcodeOrderAloneAndKeepsTheBrandOnACancelledAdd)
{
    goodstest::addColourSizeGroups(db());
    grant(QStringLiteral("frmGoodsInfo"));
    grant(QStringLiteral("frmBrandInfo"));
    db().exec(QStringLiteral("INSERT INTO JBBrand (BrandNo, BrandCode, BrandName, StopFlag) VALUES ('B1', 'B1', '品牌一', 0)"));
    // The goods starts with barcode order 1 and brand B1. The test inserts no SKU barcodes itself,
    // so the one read at the end must come from the save.
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, BarcodeType, BrandNo, StopFlag) "
                             "VALUES ('0101000001', 'K1', '衬衫', 'A1', 3, 'G1', 'H1', 1, 'B1', 0)"));
    throughList("NJBGoods", "frmGoodsInfo", "GoodsNo", QStringLiteral("0101000001"), [&](core::TfrmRootSet &editor) {
        // The only field changed on purpose, so the save has nothing else to act on.
        chooseText(&editor, "suicmbBarcodeType", QStringLiteral("货品条码+尺码+颜色"));
        editor.findChild<QPushButton *>(QStringLiteral("btStoreName"))->click();
        pumpEvents();
        clickSave(editor);
    });
    EXPECT_EQ(scalar(QStringLiteral("SELECT BarcodeType FROM JBGoods WHERE GoodsNo='0101000001'")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT BrandNo FROM JBGoods WHERE GoodsNo='0101000001'")).toString(), QStringLiteral("B1"));
    // Order 2 puts the size before the colour: A1 + 39 + 01 gives A13901. Order 1 would have given
    // A10139.
    EXPECT_EQ(scalar(QStringLiteral("SELECT BarCode FROM JBClothBarCode WHERE GoodsNo='0101000001' AND ColorNo='C1' AND SizeNo='S2'")).toString(),
              QStringLiteral("A13901"));
}

// A colour or size code already taken is refused with the editor's message; nothing is added.
TEST_P(EditorRulesTest, DuplicateColourAndSizeCodesAreRefused)
{
    db().exec(QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C1', '01', '红')"));
    db().exec(QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('S1', '38', '38码')"));
    struct Case {
        const char *command, *module, *table, *codeField, *code;
    };
    const Case cases[] = {{"N27", "frmColorInfo", "JBColor", "ColorCode", "01"}, {"N28", "frmSizeInfo", "JBSize", "SizeCode", "38"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        grant(QString::fromLatin1(c.module));
        // Both cases expect the same text, so a message left from the colour case would let the
        // size case pass.
        messages.clear();
        addThroughList(c.command, c.module, [&](core::TfrmRootSet &editor) {
            typeKeys(&editor, "suidbCode", QString::fromLatin1(c.code));
            // The name is new to both tables, so only the code can be the cause of the refusal.
            typeKeys(&editor, "suidbName", QStringLiteral("重复"));
            clickSave(editor);
            // The refused record is still in the editor, which has to be closed for the callback's
            // caller to go on.
            editor.close();
        });
        EXPECT_TRUE(messages.texts().contains(QStringLiteral("保存失败，已存在相同编号或名称"))) << messages.texts().join(QLatin1Char('|')).toStdString();
        // Table and column names cannot be bound as parameters, so they are put in with arg while
        // the code is bound. The count of 1 is the row inserted above.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2=?").arg(QString::fromLatin1(c.table), QString::fromLatin1(c.codeField)),
                         Params{QString::fromLatin1(c.code)})
                      .toInt(),
                  1);
    }
}

// What an administrator leaves at the end of a stored text (a change note, a ';', both, a block
// comment), as SQL语句编辑器 stores it on every text of the set, breaks no window that wraps the
// text: the goods and supplier lists open, their editors read the row to change (修改) and save a
// new one (新增), and their pickers list, add and edit through the same editors.
TEST_P(EditorRulesTest, AClosingNoteOrSemicolonOnTheTextsBreaksNoEditorOrPicker)
{
    // Each ending can break a text that is placed inside a larger statement. A line comment
    // without a newline swallows whatever is added behind it, such as a closing bracket, and a
    // semicolon ends the statement too early. The third ending has both, with a newline after the
    // note.
    const char *const endings[] = {"\n-- 2026-12-17 14:30 改：加条码", ";", ";\n-- 2026-12-17 14:30 改：加条码\n", "\n/* 改：加条码 */"};
    using Pick = bool (*)(const QString &, const QString &, const QString &, Dataset &);
    struct Case {
        const char *command, *module, *codeBox, *nameBox, *table, *codeField, *nameField;
        Pick pick;
        bool pickerEdits;   // the goods picker lists only
    };
    const Case cases[] = {
        {"NJBGoods", "frmGoodsInfo", "suidbGoodsCode", "suidbGoodsName", "JBGoods", "GoodsCode", "GoodsName", masterdata::LookupOrSelectGoods, false},
        {"NJBSupplier", "frmSupplierInfo", "suidbCode", "suidbName", "JBSupplier", "SupplierCode", "SupplierName", masterdata::LookupOrSelectSupplier,
         true},
    };
    for (const Case &c : cases)
        grant(QString::fromLatin1(c.module));
    const auto say = [this] { return messages.texts().join(QLatin1Char('|')).toStdString(); };
    // Replaces the box's text where typeKeys would add to it: the edits below expect 乙, not 甲乙.
    const auto typeOver = [](QWidget *form, const char *name, const QString &text) {
        coretest::keysInto(form->findChild<QLineEdit *>(QString::fromLatin1(name)), text);
    };
    for (int e = 0; e < int(std::size(endings)); ++e) {
        const QString ending = QString::fromUtf8(endings[e]);
        SCOPED_TRACE(endings[e]);
        // Loaded again for each ending, because the update appends to DataSql and the endings of
        // earlier rounds would otherwise pile up.
        db::loadModuleStore(db());
        db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql = DataSql || ?"), Params{ending});
        for (const Case &c : cases) {
            SCOPED_TRACE(c.command);
            // The ending's index and the first letter of the code column, for example E2S for the
            // supplier with the third ending. Rows of earlier rounds stay in the tables, so every
            // round needs a code of its own.
            const QString code = QStringLiteral("E%1%2").arg(e).arg(QLatin1Char(c.codeField[0]));
            // Two stages: arg fills in the names and leaves the ? for the code. The same query
            // then follows the name through add, edit and picker.
            const QString nameOf = QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(QLatin1String(c.nameField), QLatin1String(c.table), QLatin1String(c.codeField));
            messages.clear();
            addThroughList(c.command, c.module, [&](core::TfrmRootSet &editor) {
                typeKeys(&editor, c.codeBox, code);
                typeKeys(&editor, c.nameBox, QStringLiteral("甲"));
                clickSave(editor);
            });
            EXPECT_EQ(scalar(nameOf, Params{code}).toString(), QStringLiteral("甲")) << say();
            QString shown;
            throughList(c.command, c.module, c.codeField, code, [&](core::TfrmRootSet &editor) {
                // Taken before anything is typed, so it shows that the editor's text, ending
                // included, really read the row.
                shown = editor.findChild<QLineEdit *>(QString::fromLatin1(c.codeBox))->text();
                typeOver(&editor, c.nameBox, QStringLiteral("乙"));
                clickSave(editor);
            });
            EXPECT_EQ(shown, code) << say();
            EXPECT_EQ(scalar(nameOf, Params{code}).toString(), QStringLiteral("乙")) << say();

            // The picker lists the row, and edits it through its editor where it has one.
            QStringList listed;
            int edited = 0;
            // One callback serves both windows. The picker comes first, and the click on its edit
            // button brings the editor in as a nested call of the same callback, which is why the
            // form's type is checked.
            core::ScopedModalRunner runner([&](QWidget *form) {
                form->show();
                pumpEvents();
                if (auto *picker = qobject_cast<core::TfrmSelect *>(form)) {
                    // The search starts from ZZZ, so the condition is emptied to let the query
                    // list the saved row.
                    picker->suiCodeWhere->clear();
                    QTest::mouseClick(picker->siobtQuery, Qt::LeftButton);
                    for (int r = 0; r < picker->dtsSelect.rowCount(); ++r)
                        listed << picker->dtsSelect.value(r, QLatin1String(c.codeField)).toString();
                    // The row must be the current one before the edit button is clicked. The goods
                    // picker gets the click too, and its edited count must stay at 0.
                    if (picker->dtsSelect.locate(QLatin1String(c.codeField), code))
                        QTest::mouseClick(picker->suibtEdit, Qt::LeftButton);
                    pumpEvents();
                    picker->suibtQuitClick();
                } else if (auto *editor = qobject_cast<core::TfrmRootSet *>(form)) {
                    ++edited;
                    EXPECT_EQ(editor->findChild<QLineEdit *>(QString::fromLatin1(c.codeBox))->text(), code);
                    typeOver(editor, c.nameBox, QStringLiteral("丙"));
                    clickSave(*editor);
                    // A save that went through may already have closed the editor. If it is still
                    // open it is cancelled, so that the nested window ends and the picker can go
                    // on.
                    if (editor->isVisible())
                        editor->suibtCancelClick();
                }
                return 0;
            });
            Dataset picked;
            // ZZZ matches no code saved by this test, so the lookup cannot settle on a row
            // directly and has to show its picker.
            c.pick(QLatin1String(c.codeField), QStringLiteral("ZZZ"), {}, picked);
            EXPECT_TRUE(listed.contains(code)) << say();
            EXPECT_EQ(edited, c.pickerEdits ? 1 : 0) << say();
            // The supplier was renamed through the picker, so 丙 is expected; the goods keep 乙 from
            // the edit through the list.
            EXPECT_EQ(scalar(nameOf, Params{code}).toString(), c.pickerEdits ? QStringLiteral("丙") : QStringLiteral("乙")) << say();
            // Covers every message since the start of this case, so an error shown by the list,
            // editor or picker fails the test even if the stored data came out right.
            for (const QString &text : messages.texts())
                EXPECT_FALSE(text.contains(QStringLiteral("SQL语句")) || text.contains(QStringLiteral("不能为空"))) << text.toStdString();
        }
    }
}

// Tests written with TEST_P run only once they are instantiated; without this line none of the
// tests above would run.
TAVRO_INSTANTIATE_ENGINES(EditorRulesTest);

} // namespace
