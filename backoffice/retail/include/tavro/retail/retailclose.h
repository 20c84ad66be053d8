#pragma once

#include "tavro/platform/connection.h"
#include "tavro/services/numbering.h"

#include <QString>
#include <functional>

namespace tavro::retail {

// The retail day close without widgets: the till sales not yet closed become, per sign (sales or
// returns) x day x store x shop assistant, one approved warehouse delivery of the reserved retail
// client "0" with its lines and colour x size rows, its stock posting, one customer receipt into
// the retail account "003" and that account's balance; the sales are then closed (TotalFlag 1).
// One transaction: any failure leaves nothing behind, not even the numbers drawn.
//
// Only the sales marked at the start (open, empty Memo) are taken; a sale uploaded meanwhile
// waits for the next close, and a second workstation's close running at the same time finds
// the marked sales taken (its marking waits for this one's rows on PostgreSQL; the embedded engine
// serialises the writers), so no sale is posted twice. Lines and colour x size rows of all
// groups are written by one statement each.
struct DayCloseOptions {
    services::BillNumbering numbering;
    QString checkMan;            // CurrentUserName
    bool allowNegative = true;   // AccMinusStorage
    std::function<void(int)> progress;   // 0..100; may be empty
};

struct DayCloseResult {
    bool nothingOpen = false;    // no open sale: nothing written
    int deliveries = 0;          // documents written (sales and return groups)
};

DayCloseResult RunRetailDayClose(Connection &conn, const DayCloseOptions &options);

} // namespace tavro::retail
