#pragma once

// Stock warning levels: a lower and an upper limit per store and colour x size variant of every
// goods (JBWarnQty), read by the stock shortage and overstock alarms, kept by "库存上下限设置".

#include "tavro/core/rootreport.h"

namespace tavro {
class Connection;
}

namespace tavro::masterdata {

// Removes rows whose goods, store, colour or size no longer exists, then adds a row for every
// colour x size variant (colour group x size group) of every goods in every store that is not
// stopped, limits taken from the goods' MinStorage and MaxStorage. Returns the rows added.
int CompleteWarnQty(Connection &conn);

class TfrmSetWarn : public core::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmSetWarn(const core::FormCreateArgs &args);

    QToolButton *tbCSave = nullptr;  // the base's tbC, captioned "保存"

    // "查 询": the table completed first, so that the rows read include the variants it gained.
    void suiBtQueryClick() override;
    // "保存": the changed limits written back in one batch; "保存成功！" or "保存失败！".
    void tbCClick();

protected:
    void IniForm() override;
};

} // namespace tavro::masterdata
