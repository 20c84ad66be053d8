// The base-data import wizard: choose a source, pick its table, map its columns to the
// destination's fields (captions in the source's header map themselves), import and read the report.

#include "backup/backuppath.h"
#include "common/adminforms.h"
#include "import/baseimport.h"

#include "tavro/core/rootform.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/radiogroup.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavro::admin {

namespace {

// Keeps one stacked widget whose page numbers steer everything: 0 chooses the kind of source, 1 to
// 3 each describe one kind, 4 maps and imports. Control runs from suibtSourceNextClick through
// ValidateSourcePage and ConnectImportSource to page 4, where picking a table fills the rows that
// suibtBeginImportClick sends to ImportBaseRows. The members source, table and choices carry the
// state between these steps.
class TfrmImportBaseInfo : public core::TfrmRootSui {
public:
    explicit TfrmImportBaseInfo(const core::FormCreateArgs &args) : TfrmRootSui(args)
    {
        setWindowTitle(u("基础资料导入"));
        resize(760, 560);
        auto *layout = new QVBoxLayout(this);
        pgcMain = new QStackedWidget(this);
        pgcMain->setObjectName(QStringLiteral("pgcMain"));
        layout->addWidget(pgcMain, 1);

        // Page 0: the kind of source.
        auto *p0 = page(u("选择数据源"));
        // The order of these three captions must match the order of pages 1 to 3, since the page
        // is computed from the item index.
        rgSource = new TsuiRadioGroup(QStringLiteral("rgSource"), u("选择数据源类型"),
                                      {u("Excel 表格"), u("数据库文件"), u("其他帐套数据库")}, p0);
        rgSource->setItemIndex(0);
        p0->layout()->addWidget(rgSource);
        buttons(p0, false, u("下一步"));
        // Pages 1 to 3: where the source is.
        auto *p1 = page(u("从Excel导入"));
        edtXlsPath = pathRow(p1, "edtXlsPath", u("EXCEL文件(*.xls)"));
        buttons(p1, true, u("下一步"));
        auto *p2 = page(u("从数据库文件导入"));
        edtDbPath = pathRow(p2, "edtDbPath", u("数据库文件(*.mdb *.db)"));
        buttons(p2, true, u("下一步"));
        auto *p3 = page(u("从其他帐套导入"));
        auto *server = new QFormLayout;
        edtServer = box(p3, "edtServer", QStringLiteral("."));
        edtUser = box(p3, "edtUser", QString());
        edtPassword = box(p3, "edtPassword", QString());
        edtPassword->setEchoMode(QLineEdit::Password);
        edtDatabase = box(p3, "edtDatabase", QString());
        server->addRow(u("服务器名："), edtServer);
        server->addRow(u("用户名："), edtUser);
        server->addRow(u("密码："), edtPassword);
        server->addRow(u("数据库名："), edtDatabase);
        // The cast holds because page() gives every page a QVBoxLayout; QLayout itself has no
        // addLayout.
        static_cast<QVBoxLayout *>(p3->layout())->addLayout(server);
        buttons(p3, true, u("下一步"));
        // Page 4: tables, mapping, report.
        auto *p4 = page(u("选择字段"));
        auto *tables = new QFormLayout;
        cmbOrignTable = new QComboBox(p4);
        cmbOrignTable->setObjectName(QStringLiteral("cmbOrignTable"));
        cmAimbable = new QComboBox(p4);
        cmAimbable->setObjectName(QStringLiteral("cmAimbable"));
        // Items go in without sorting, so an index in this box is also the index into
        // ImportTargets(), which both cmAimbableChange and the import rely on.
        for (const ImportTarget &t : ImportTargets())
            cmAimbable->addItem(t.caption);
        tables->addRow(u("源数据表："), cmbOrignTable);
        tables->addRow(u("目的数据表："), cmAimbable);
        static_cast<QVBoxLayout *>(p4->layout())->addLayout(tables);
        dbgMap = new QTableWidget(0, 2, p4);
        dbgMap->setObjectName(QStringLiteral("dbgMap"));
        dbgMap->setHorizontalHeaderLabels({u("源字段名"), u("目的字段名")});
        dbgMap->horizontalHeader()->setStretchLastSection(true);
        p4->layout()->addWidget(dbgMap);
        pgbImport = new QProgressBar(p4);
        pgbImport->setObjectName(QStringLiteral("pgbImport"));
        pgbImport->hide();
        p4->layout()->addWidget(pgbImport);
        auto *result = new QGroupBox(u("导入结果"), p4);
        memResult = new QPlainTextEdit(result);
        memResult->setObjectName(QStringLiteral("memResult"));
        memResult->setReadOnly(true);
        (new QVBoxLayout(result))->addWidget(memResult);
        p4->layout()->addWidget(result);
        buttons(p4, true, u("开始导入"));

        // Connected after the box is filled: the first addItem makes that item current and would
        // otherwise query the destination fields while the form is still being built.
        connect(cmAimbable, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cmAimbableChange(); }); });
        // textActivated fires only on a choice by the operator, so filling or clearing the box in
        // ConnectImportSource reads no table. Picking the same table again does read it again.
        connect(cmbOrignTable, &QComboBox::textActivated, this, [this] { RunGuarded([this] { cmbOrignTableChange(); }); });
    }

    QStackedWidget *pgcMain = nullptr;
    TsuiRadioGroup *rgSource = nullptr;
    QLineEdit *edtXlsPath = nullptr, *edtDbPath = nullptr, *edtServer = nullptr, *edtUser = nullptr, *edtPassword = nullptr, *edtDatabase = nullptr;
    QComboBox *cmbOrignTable = nullptr, *cmAimbable = nullptr;
    QTableWidget *dbgMap = nullptr;
    QProgressBar *pgbImport = nullptr;
    QPlainTextEdit *memResult = nullptr;
    // Null until a connection succeeds, and null again when opening another source fails.
    std::unique_ptr<ImportSource> source;
    // The rows are held in memory from the moment a table is picked; the import uses this copy and
    // does not read the source again.
    SourceTable table;
    // Must be loaded for the current target before any mapping row is filled, because fillChoices
    // and MatchFieldCaptions both work from it.
    QList<FieldChoice> choices;

    // "下一步": from the choice to its page; from a source page, connect and go to the mapping.
    void suibtSourceNextClick()
    {
        const int page = pgcMain->currentIndex();
        if (page == 0) {
            // The third item has index 2 and leads to page 3. With nothing selected the index is
            // -1, which qMax turns into 0, so page 1 opens.
            pgcMain->setCurrentIndex(1 + qMax(0, rgSource->ItemIndex()));
            return;
        }
        if (!ValidateSourcePage(page))
            return;
        // A source that cannot be opened or listed leaves the operator on its page with the
        // entries intact, so that they can be corrected and tried again.
        try {
            ConnectImportSource(page);
        } catch (const std::exception &e) {
            ShowErrorBox(ErrorMessageOf(e));
            return;
        }
        pgcMain->setCurrentIndex(4);
        // The mapping has no rows yet at this point, so this call only loads choices. Without it
        // the first table picked would find no fields to match when the target box was never
        // touched.
        cmAimbableChange();
    }

    // Returns false after showing one hint, for the first entry that fails. It checks only that
    // the entries are present and that a file exists; whether the source can be read shows in
    // ConnectImportSource.
    bool ValidateSourcePage(int page)
    {
        const auto fileGiven = [](QLineEdit *box, const QString &empty) {
            const QString path = box->text().trimmed();
            if (path.isEmpty()) {
                ShowHintBox(empty);
                return false;
            }
            // A folder is refused as well as a missing path, since isFile accepts neither.
            if (!QFileInfo(path).isFile()) {
                ShowHintBox(u("文件'") + path + u("'并不存在！请检查。"));
                return false;
            }
            return true;
        };
        if (page == 1)
            return fileGiven(edtXlsPath, u("请选择Execl文件！"));
        if (page == 2)
            return fileGiven(edtDbPath, u("请选择数据库文件！"));
        if (page == 3) {
            // Server and database are required, in that order; user name and password may stay
            // empty. With the server left at "." and a blank database, only the database hint
            // appears.
            for (const auto &[box, text] : {std::pair{edtServer, "请选择服务器名！"}, std::pair{edtDatabase, "请输入数据库名！"}})
                if (box->text().trimmed().isEmpty()) {
                    ShowHintBox(u(text));
                    return false;
                }
        }
        return true;
    }

    void ConnectImportSource(int page)
    {
        // The old source is released before the new one is opened, so two are never held at once.
        source.reset();
        if (page == 1)
            source = OpenSpreadsheetSource(edtXlsPath->text().trimmed());
        else if (page == 2)
            source = OpenDatabaseFileSource(edtDbPath->text().trimmed());
        else
            source = OpenServerSource(edtServer->text().trimmed(), edtUser->text().trimmed(), edtPassword->text(), edtDatabase->text().trimmed());
        cmbOrignTable->clear();
        cmbOrignTable->addItems(source->tables());
        // No table is preselected: addItems makes the first one current, and resetting to -1
        // leaves the choice to the operator.
        cmbOrignTable->setCurrentIndex(-1);
        // Rows and mapping of the previous source must go together. With no mapping rows
        // CollectFieldMap returns an empty list, and the import button then does nothing until a
        // table is picked.
        table = {};
        dbgMap->setRowCount(0);
    }

    // The destination's fields become the choices of every mapping row; chosen ones stay.
    void cmAimbableChange()
    {
        const ImportTarget &target = ImportTargets().at(qMax(0, cmAimbable->currentIndex()));
        choices = DestinationFields(SharedConnection(), target);
        for (int r = 0; r < dbgMap->rowCount(); ++r) {
            auto *combo = qobject_cast<QComboBox *>(dbgMap->cellWidget(r, 1));
            // The choice is read before fillChoices replaces the box that holds it. A field the
            // new target also offers is selected again by its field name; one it lacks falls back
            // to the empty entry.
            const QString field = combo ? combo->currentData().toString() : QString();
            fillChoices(r, field);
        }
    }

    void cmbOrignTableChange()
    {
        if (!source || cmbOrignTable->currentText().isEmpty())
            return;
        table = source->read(cmbOrignTable->currentText());
        dbgMap->setRowCount(int(table.columns.size()));
        // One entry per source column, empty where no caption matches, so matched.at(r) is valid
        // for each row. Columns "A", "商品名称" with only the second known give an empty choice and
        // then that field.
        const QStringList matched = MatchFieldCaptions(table.columns, choices);
        for (int r = 0; r < table.columns.size(); ++r) {
            auto *name = new QTableWidgetItem(table.columns.at(r));
            // The column name is fixed because CollectFieldMap reads it back from the cell as the
            // key into the source columns.
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            dbgMap->setItem(r, 0, name);
            fillChoices(r, matched.at(r));
        }
    }

    // The field chosen for each source column (empty where none).
    QList<QPair<QString, QString>> CollectFieldMap() const
    {
        QList<QPair<QString, QString>> out;
        for (int r = 0; r < dbgMap->rowCount(); ++r) {
            auto *combo = qobject_cast<QComboBox *>(dbgMap->cellWidget(r, 1));
            out << qMakePair(dbgMap->item(r, 0)->text(), combo ? combo->currentData().toString() : QString());
        }
        return out;
    }

    void suibtBeginImportClick()
    {
        const auto mapping = CollectFieldMap();
        bool any = false;
        for (const auto &m : mapping)
            any = any || !m.second.isEmpty();
        // With no column mapped the import is not started and an earlier report stays on screen.
        if (!any)
            return;
        memResult->clear();
        // The upper end is at least 1, because a QProgressBar with the range 0 to 0 shows a busy
        // indicator instead of a value.
        pgbImport->setRange(0, qMax(1, int(table.rows.size())));
        pgbImport->show();
        ImportReport report;
        try {
            report = ImportBaseRows(SharedConnection(), ImportTargets().at(cmAimbable->currentIndex()), table, mapping, core::Login().OrganCode,
                                    [this](int done, int) {
                                        pgbImport->setValue(done);
                                        // True lets the import go on; this form offers no way to
                                        // cancel a running import.
                                        return true;
                                    });
        } catch (const std::exception &e) {
            pgbImport->hide();
            memResult->appendPlainText(ErrorMessageOf(e));
            ShowMessageBox(ErrorMessageOf(e), QString(), QMessageBox::Information);
            return;
        }
        pgbImport->hide();
        memResult->setPlainText(report.lines.join(QLatin1Char('\n')));
    }

private:
    // Adds the page to pgcMain at once, so the order of the calls in the constructor fixes the
    // page numbers used by the handlers.
    QWidget *page(const QString &caption)
    {
        auto *w = new QWidget(pgcMain);
        auto *l = new QVBoxLayout(w);
        l->addWidget(new QLabel(caption, w));
        pgcMain->addWidget(w);
        return w;
    }

    QLineEdit *box(QWidget *parent, const char *name, const QString &text)
    {
        auto *e = new QLineEdit(text, parent);
        e->setObjectName(QLatin1String(name));
        return e;
    }

    QLineEdit *pathRow(QWidget *page, const char *name, const QString &filter)
    {
        auto *row = new QHBoxLayout;
        QLineEdit *edit = box(page, name, QString());
        auto *choose = new QPushButton(QStringLiteral("......."), page);
        row->addWidget(new QLabel(u("路径："), page));
        row->addWidget(edit, 1);
        row->addWidget(choose);
        static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
        connect(choose, &QPushButton::clicked, this, [this, edit, filter] {
            const QString file = AskBackupFile(this, false, u("打开"), filter);
            // An empty answer from the file dialog leaves the path already entered.
            if (!file.isEmpty())
                edit->setText(file);
        });
        return edit;
    }

    // "上一步" back to the first page, the page's forward button, "取消".
    void buttons(QWidget *page, bool back, const QString &forward)
    {
        auto *row = new QHBoxLayout;
        row->addStretch();
        if (back) {
            auto *b = new QPushButton(u("上一步"), page);
            b->setObjectName(QStringLiteral("btBack"));
            connect(b, &QPushButton::clicked, this, [this] { pgcMain->setCurrentIndex(0); });
            row->addWidget(b);
        }
        auto *f = new QPushButton(forward, page);
        f->setObjectName(QStringLiteral("btForward"));
        // The caption decides what the button does, so this text and the one passed for page 4
        // must change together; any other caption leads to suibtSourceNextClick.
        const bool import = forward == u("开始导入");
        connect(f, &QPushButton::clicked, this, [this, import] { RunGuarded([this, import] { import ? suibtBeginImportClick() : suibtSourceNextClick(); }); });
        row->addWidget(f);
        auto *c = new QPushButton(u("取消"), page);
        c->setObjectName(QStringLiteral("btCancel"));
        connect(c, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
        row->addWidget(c);
        static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    }

    void fillChoices(int row, const QString &field)
    {
        // Builds a new box each time; setCellWidget hands it to the table, which deletes the one
        // it replaces. Pointers to an earlier box of the row must not be kept.
        auto *combo = new QComboBox(dbgMap);
        combo->addItem(QString(), QString());
        for (const FieldChoice &c : choices)
            combo->addItem(c.first, c.second);
        // Entry 0 is the empty choice, so choices[2] sits at index 3. An unknown field gives -1
        // from findData, which becomes 0 and leaves the column unmapped.
        combo->setCurrentIndex(qMax(0, combo->findData(field)));
        dbgMap->setCellWidget(row, 1, combo);
    }
};

} // namespace

void RegisterImportForm(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmImportBaseInfo>(registry, QStringLiteral("TfrmImportBaseInfo"));
}

} // namespace tavro::admin
