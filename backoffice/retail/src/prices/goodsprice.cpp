// The goods price editor.

#include "goodsprice.h"

#include "../retailforms.h"

#include "tavro/masterdata/masterforms.h"
#include "tavro/services/retail.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/messages.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tavro::retail {

// Shows goods in a report grid that can be edited, and writes the changed rows back to JBGoods.
// The constructor adds the two search boxes and a save button, IniForm opens or locks the grid by
// the bEdit right, and suitbSaveClick numbers and stores the modified rows of dtsReport in one
// transaction.
TfrmSetGoodsPrice::TfrmSetGoodsPrice(const core::FormCreateArgs &args) : TfrmRootReport(args)
{
    setWindowTitle(QStringLiteral("设置商品价格"));
    AddEditBox(QStringLiteral("edtGoodsCode"), QStringLiteral("GoodsCode"), core::ConditionTag::TextContains, QStringLiteral("商品编号"));
    AddEditBox(QStringLiteral("edtGoodsName"), QStringLiteral("GoodsName"), core::ConditionTag::TextContains, QStringLiteral("商品名称"));
    setMDataSQL(QStringLiteral("SqlSetGoodsPrice"));
    suitbSave = new QToolButton(suitbHead);
    suitbSave->setObjectName(QStringLiteral("suitbSave"));
    UseSaveButton(suitbSave, bSave, QStringLiteral("保 存"));
    // The button goes just before the quit button.
    if (auto *head = qobject_cast<QHBoxLayout *>(suitbHead->layout()))
        head->insertWidget(head->indexOf(suitbQuit), suitbSave);
    OnAction(bSave, this, [this] { suitbSaveClick(); });
}

void TfrmSetGoodsPrice::IniForm()
{
    TfrmRootReport::IniForm();
    const bool editing = HasRight(QStringLiteral("bEdit"));
    suitbSave->setVisible(editing);
    dbgReport->setReadOnly(!editing);
    // These columns stay locked for editors too: GoodsNo is the key applyChanges is given, and
    // DownLogNo is set by the save.
    for (const char *field : {"GoodsNo", "GoodsCode", "GoodsName", "DownLogNo"})
        dbgReport->setColumnReadOnly(QLatin1String(field), true);
}

void TfrmSetGoodsPrice::suitbSaveClick()
{
    // Hiding the button does not disable the bSave action, so the right is tested again here.
    if (!HasRight(QStringLiteral("bEdit")))
        return;
    Connection &conn = masterdata::SharedConnection();
    try {
        // A cell still being edited is posted first, so that its row is part of what the loop
        // below examines.
        if (dtsReport.state() != Dataset::State::Browse)
            dtsReport.post();
        dtsReport.setFilter(QStringLiteral("GoodsNo<>Null And GoodsCode<>Null"));
        dtsReport.setFiltered(true);
        Transaction t(conn);
        // Each changed goods gets the next change number, so the tills download its new prices.
        qint64 logNo = services::NextDownLogNo(conn, QStringLiteral("JBGoods"));
        // If the next number is 501 and only rows 2 and 5 are modified, they get 501 and 502; the
        // other rows keep their numbers.
        for (int r = 0; r < dtsReport.rowCount(); ++r)
            if (dtsReport.rowStatus(r) == Dataset::RowStatus::Modified)
                dtsReport.setValue(r, QStringLiteral("DownLogNo"), logNo++);
        dtsReport.applyChanges(conn, QStringLiteral("JBGoods"), {QStringLiteral("GoodsNo")});
        t.commit();
        dtsReport.setFiltered(false);
    } catch (const std::exception &) {
        // The filter is lifted on both paths, or the grid would stay filtered after a failed save.
        dtsReport.setFiltered(false);
        ShowHintBox(QStringLiteral("保存失败！"));
        return;
    }
    ShowHintBox(QStringLiteral("保存成功！"));
}

void RegisterGoodsPriceForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmSetGoodsPrice>(registry, QStringLiteral("TfrmSetGoodsPrice"));
}

} // namespace tavro::retail

#include "moc_goodsprice.cpp"
