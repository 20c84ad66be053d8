// The upgrade-package maker: the set's schema versions, and the package made from it.

#include "common/adminforms.h"
#include "upgrade/packagemaker.h"

#include "tavro/core/rootform.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavro::admin {

namespace {

// The versions are the program's own schema scripts, recorded in XTUpgrade as the set was
// brought up to date; they are shown, not edited.
class TfrmCreateUpgrade : public core::TfrmRootDialog {
public:
    explicit TfrmCreateUpgrade(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("制作升级文件"));
        resize(760, 520);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(u("制作说明：制作前请先将本帐套数据全部重建；升级包含本程序的数据库升级脚本、本帐套的系统数据和帐套模板。"), this));
        auto *body = new QHBoxLayout;
        dbgVersion = new DataGrid(this);
        dbgVersion->setObjectName(QStringLiteral("dbgVersion"));
        dbgVersion->setReadOnly(true);
        dbgVersion->setRowSelect(true);
        // The grid keeps the address of dtsVersion, which is still empty here. FormShow later
        // assigns the query result to this same object.
        dbgVersion->setDataset(&dtsVersion);
        dbgVersion->setColumns({GridColumn{QStringLiteral("UpgradeDate"), u("升级日期"), 110}, GridColumn{QStringLiteral("CurrVersion"), u("版本号"), 70}});
        body->addWidget(dbgVersion, 1);
        auto *tabs = new QTabWidget(this);
        memDescription = memo(tabs, "memDescription", u("升级说明"));
        memTableSQL = memo(tabs, "memTableSQL", u("表、字段SQL"));
        memProceViewSQL = memo(tabs, "memProceViewSQL", u("存储过程、视图SQL"));
        body->addWidget(tabs, 2);
        layout->addLayout(body, 1);
        lblMsg = new QLabel(this);
        lblMsg->setObjectName(QStringLiteral("lblMsg"));
        layout->addWidget(lblMsg);
        suiButton5 = NamedButton(this, "suiButton5", u("开始制作升级程序"));
        suiButton6 = NamedButton(this, "suiButton6", u("退出"));
        AddButtonRow(layout, {suiButton5, suiButton6});
        // Moving to another version refills the three memos from the new current row.
        connect(dbgVersion->model(), &DatasetModel::datasetCurrentChanged, this, [this] { showCurrent(); });
        connect(suiButton5, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton5Click(); }); });
        connect(suiButton6, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    // Child widgets outlive the members of this class during destruction, so the grid must let go
    // of dtsVersion before that dataset is destroyed.
    ~TfrmCreateUpgrade() override { dbgVersion->setDataset(nullptr); }

    DataGrid *dbgVersion = nullptr;
    Dataset dtsVersion;
    QPlainTextEdit *memDescription = nullptr, *memTableSQL = nullptr, *memProceViewSQL = nullptr;
    QLabel *lblMsg = nullptr;
    QPushButton *suiButton5 = nullptr, *suiButton6 = nullptr;

    void suiButton5Click()
    {
        // The administrator check comes first, so other users are not even asked the question
        // below.
        if (!LoggedInAdministrator()) {
            ShowHintBox(u("只有系统管理员才拥有此功能！"));
            return;
        }
        // The answer is the only thing tested here about the state of the set. Any reply other
        // than Yes ends the method before a file is written.
        if (ShowMessageBox(u("制作前必须先将本帐套数据全部重建，\r\n是否已经全部清空？"), u("提示"), QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
        try {
            // The files go under the program's home folder, and the file of the running program
            // itself is handed over to be copied into the package.
            MakeUpgradePackage(SharedConnection(), core::Login().CurrentDBName, core::programHome(), QCoreApplication::applicationFilePath(),
                               [this](const QString &text) {
                                   lblMsg->setText(text);
                                   // The package is made inside this click handler, so the event
                                   // loop does not get to paint between stages. repaint() draws
                                   // the label at once; without it the stage texts could stay
                                   // unseen until the work is over.
                                   lblMsg->repaint();
                               });
        } catch (const std::exception &e) {
            const QString text = ErrorMessageOf(e);
            // The label gets only the part before the first "原因：", while the message box shows the
            // full text. "备份帐套数据时失败，制作失败！原因：X" leaves "备份帐套数据时失败，制作失败！" in the label. A text
            // without that marker is shown whole.
            lblMsg->setText(text.section(u("原因："), 0, 0));
            ShowMessageBox(text, QString(), QMessageBox::Critical);
            return;
        }
        ShowHintBox(u("制作升级程序完成！"));
    }

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        // Removes the stage or error text that an earlier run may have left.
        lblMsg->clear();
        RunGuarded([this] {
            dtsVersion = SharedConnection().query(QStringLiteral("SELECT UpgradeID, CurrVersion, UpgradeDate, TableSQL, ProceViewSQL, Description "
                                                                 "FROM XTUpgrade ORDER BY CurrVersion"));
            // Rows are read in CurrVersion order, so the last one is the highest version and
            // becomes the one shown first.
            dtsVersion.last();
            // Called directly so that the memos are right even if the move to the last row raises
            // no signal, as may happen with an empty table.
            showCurrent();
        });
    }

private:
    QPlainTextEdit *memo(QTabWidget *tabs, const char *name, const QString &caption)
    {
        auto *m = new QPlainTextEdit(tabs);
        m->setObjectName(QLatin1String(name));
        m->setReadOnly(true);
        tabs->addTab(m, caption);
        return m;
    }

    void showCurrent()
    {
        // An empty table has no current row to read, so the memos are blanked and do not keep old
        // text.
        const bool any = !dtsVersion.isEmpty();
        memDescription->setPlainText(any ? dtsVersion.text(QStringLiteral("Description")) : QString());
        memTableSQL->setPlainText(any ? dtsVersion.text(QStringLiteral("TableSQL")) : QString());
        memProceViewSQL->setPlainText(any ? dtsVersion.text(QStringLiteral("ProceViewSQL")) : QString());
    }
};

} // namespace

void RegisterUpgradeForm(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmCreateUpgrade>(registry, QStringLiteral("TfrmCreateUpgrade"));
}

} // namespace tavro::admin
