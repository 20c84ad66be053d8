// The mobile client's display defaults: the one MB_SysSet row the phone application reads.

#include "common/linkforms.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/rootform.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

namespace tavro::links {

namespace {

// A radio group over "0" and "1": the column, the group's caption and the captions of 0 and 1.
struct ChartChoice {
    const char *name = nullptr, *column = nullptr, *caption = nullptr, *zero = nullptr, *one = nullptr;
};
// The order of these rows is part of the save: row i fills m_groups[i], and suibtSaveClick appends
// the groups' values in that order to match ChartMonth, ChartQuantityTotal, ChartBar in its SQL.
// Swapping two rows here without the SQL would store one choice in the other's column.
const std::array<ChartChoice, 3> kChartChoices = {{
    {"suiDBChartMonth", "ChartMonth", "默认日期汇总方式", "按日期汇总", "按月汇总"},
    {"suiDBChartQuantityTotal", "ChartQuantityTotal", "图表默认汇总方式", "按金额汇总", "按数量汇总"},
    {"suiDBChartBar", "ChartBar", "图表默认显示方式", "线状图", "柱状图"},
}};

// The constructor builds the controls empty, FormShow then fills them from the row, and
// suibtSaveClick writes them back and closes the window. Cancel closes without touching the table.
class TfrmMobileSet : public core::TfrmRootDialog {
public:
    explicit TfrmMobileSet(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("手机端参数设置"));
        auto *layout = new QVBoxLayout(this);
        auto *reports = new QGroupBox(u("手机报表默认设置"), this);
        auto *reportForm = new QFormLayout(reports);
        suidbRptLines = spin("suidbRptLines");
        suidbAddGoodsCount = spin("suidbAddGoodsCount");
        reportForm->addRow(u("报表显示查询行数"), suidbRptLines);
        reportForm->addRow(u("添加商品查询行数"), suidbAddGoodsCount);
        layout->addWidget(reports);

        auto *charts = new QGroupBox(u("手机图表统计设置"), this);
        auto *chartLayout = new QVBoxLayout(charts);
        suiDBChart3D = new QCheckBox(u("图表默认2D"), charts);
        suiDBChart3D->setObjectName(QStringLiteral("suiDBChart3D"));
        chartLayout->addWidget(suiDBChart3D);
        for (std::size_t i = 0; i < kChartChoices.size(); ++i) {
            auto *box = new QGroupBox(u(kChartChoices[i].caption), charts);
            box->setObjectName(QLatin1String(kChartChoices[i].name));
            auto *row = new QHBoxLayout(box);
            m_groups[i] = new QButtonGroup(box);
            int id = 0;
            for (const char *caption : {kChartChoices[i].zero, kChartChoices[i].one}) {
                auto *b = new QRadioButton(u(caption), box);
                row->addWidget(b);
                // The explicit ids 0 and 1 are the values kept in the column, so loading can ask
                // for button(0) or button(1) and saving can test checkedId(). Ids assigned by Qt
                // itself would be negative and match neither.
                m_groups[i]->addButton(b, id++);
            }
            chartLayout->addWidget(box);
        }
        layout->addWidget(charts);

        auto *save = LinkButton(this, "suibtSave", u("确定"));
        auto *cancel = LinkButton(this, "suibtCancel", u("取消"));
        AddLinkButtons(layout, {save, cancel});
        connect(save, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtSaveClick(); }); });
        connect(cancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QSpinBox *suidbRptLines = nullptr, *suidbAddGoodsCount = nullptr;
    QCheckBox *suiDBChart3D = nullptr;

    void suibtSaveClick()
    {
        Connection &db = core::DMFM().PADOConnetion1;
        // One list serves both the UPDATE and the INSERT, so its order must be that of the six
        // placeholders in both. With 20 lines, 50 goods, the box ticked and only the last group on
        // its second button, it holds 20, 50, "1", "0", "0", "1".
        Params values{suidbRptLines->value(), suidbAddGoodsCount->value(), flag(suiDBChart3D->isChecked())};
        // A group without a chosen button reports checkedId() -1 and is therefore stored as "0",
        // the same as its first button.
        for (QButtonGroup *g : m_groups)
            values << flag(g->checkedId() == 1);
        try {
            // The count and the write that depends on it share this transaction; an exception in
            // either skips the commit.
            Transaction t(db);
            // The table's only row; an empty table gets it now.
            const bool exists = db.scalar(QStringLiteral("SELECT COUNT(*) FROM MB_SysSet")).toInt() > 0;
            // The UPDATE has no WHERE because the table is meant to hold a single row.
            db.exec(exists ? QStringLiteral("UPDATE MB_SysSet SET RptLines=?, AddGoodsCount=?, Chart3D=?, ChartMonth=?, "
                                            "ChartQuantityTotal=?, ChartBar=?")
                           : QStringLiteral("INSERT INTO MB_SysSet (RptLines, AddGoodsCount, Chart3D, ChartMonth, "
                                            "ChartQuantityTotal, ChartBar) VALUES (?, ?, ?, ?, ?, ?)"),
                    values);
            t.commit();
        } catch (const std::exception &) {
            // Returning before CloseForm leaves the window open with the entered values, so the
            // operator can try again.
            ShowErrorBox(u("保存失败"));
            return;
        }
        core::CloseForm(this);
    }

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        RunGuarded([this] {
            const Dataset row = core::DMFM().PADOConnetion1.query(QStringLiteral("SELECT * FROM MB_SysSet"));
            // With no row the controls stay as constructed: both numbers 0, the box clear and no
            // radio button chosen. The first save then inserts the row.
            if (row.rowCount() == 0)
                return;
            // setValue clamps to the range set in spin(), so a stored 200000 would show as 100000
            // and be saved back as that.
            suidbRptLines->setValue(row.value(0, QStringLiteral("RptLines")).toInt());
            suidbAddGoodsCount->setValue(row.value(0, QStringLiteral("AddGoodsCount")).toInt());
            suiDBChart3D->setChecked(row.text(QStringLiteral("Chart3D")) == QLatin1String("1"));
            for (std::size_t i = 0; i < kChartChoices.size(); ++i) {
                const QString v = row.text(QLatin1String(kChartChoices[i].column));
                // An empty column leaves its group without a choice. Any other text but "1"
                // selects button 0, so "0" and "2" look alike here.
                if (QAbstractButton *b = m_groups[i]->button(v == QLatin1String("1") ? 1 : 0); b && !v.isEmpty())
                    b->setChecked(true);
            }
        });
    }

private:
    static QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
    QSpinBox *spin(const char *name)
    {
        auto *s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        // A QSpinBox stops at 99 by default; without the wider range a stored 150 would be shown,
        // and saved again, as 99.
        s->setRange(0, 100000);
        return s;
    }

    // Parallel to kChartChoices: the size has to grow with that array, as both loops index the two
    // together.
    std::array<QButtonGroup *, 3> m_groups{};
};

} // namespace

void RegisterMobileForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmMobileSet>(registry, QStringLiteral("TfrmMobileSet"));
}

} // namespace tavro::links
