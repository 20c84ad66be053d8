#pragma once

#include "tavro/widgets/datagrid.h"
#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

#include <QString>

namespace tavro::core {
class TfrmRootSet;
}

namespace tavro::masterdata {

// ---- the colour-size picker: the members of one colour group (intType 1) or size group (any
// other value); the caller sets the three inputs, shows it modally and reads strColorSizeName
// (empty: nothing picked), then strCSNo and strCode. A group without members closes at once.
class TfrmSelectColorSize : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectColorSize(const core::FormCreateArgs &args = {});

    int intType = 1;
    QString strGroupNo;
    QString strGoodsName;
    QString strCSNo;
    QString strCode;
    QString strColorSizeName;

    Dataset dtsColorSize;
    DataGrid *grdList = nullptr;

    // Double-click or Enter: the current row is picked and the dialog closes.
    void grdListDblClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUp();
};

// Runs the picker; true with the picked number, code and name.
bool PickColorSize(QWidget *owner, int type, const QString &groupNo, const QString &goodsName, QString &no, QString &code, QString &name);

// The in-use check of a colour (size empty) or size (colour empty) of a goods: false without asking
// the database for an empty goods number, empty colour and size, or a caller in view mode;
// otherwise P_CheckGoodsInUsing's answer (return value 1).
bool IsColorSizeInUse(const QString &goodsNo, const QString &colorNo, const QString &sizeNo, bool viewMode = false);

// The colour (or size) editor for a new row, owned by owner (the goods editor's "新增颜色").
core::TfrmRootSet *CreateColorSizeEditor(bool colour, QWidget *owner);

} // namespace tavro::masterdata
