#pragma once

// The till's settings file SysFile/QTSet.ini: the server of the connected mode ([ConnectSet]),
// the till's shop and current shift ([SysSet]), the shop options copied from the back office and
// the receipt texts ([Options]), and the devices ([HardWareSet]). Every value is read and written
// key by key, so a value written is seen by the next read at once.

#include "tavro/platform/connection.h"
#include "tavro/platform/inifile.h"

#include <QDateTime>
#include <QString>

namespace tavro::pos {

// [ConnectSet]; the password is kept scrambled in the file and plain here.
struct ConnectSettings {
    QString serverName;
    QString dbaName;
    QString password;
};
ConnectSettings readConnectSettings(const QString &iniFile);
void writeConnectSettings(const QString &iniFile, const ConnectSettings &s);

// [Options] as held in memory; defaults are what a missing key means.
struct TillOptions {
    int AmountPoint = 3;
    double PerJFAmount = 1;
    bool SPNotDiscount = true;     // "促销商品不积分": special-price and promotion lines earn no points; off only for "0"
    bool VIPNotDiscount = true;    // "会员价销售不积分": member-price lines earn no points; off only for "0"
    bool DiscountAdd = false;
    bool blnPrintTwo = false;
    bool ManuDownCX = false;
    int BackDays = 7;
    bool LowMinStock = false;
    bool HasGuid = false;
    bool BackFlag = false;
    bool XSTotal = false;
    bool AllChangeGF = false;
    bool blnVoucherMode = false;
    bool pCanPointVoucher = false;
    bool pCanExChangeVoucher = false;
    int intWXBarShow = 0;
};

// [SysSet] shift values mirrored in memory.
struct ShiftState {
    QString strOnOverOrderNo;
    int intOverFlag = 1;          // 0 while a shift is open
    QDateTime dtOnDate;
    QString strOnOperatorNo;
    bool shiftOpen() const { return intOverFlag == 0; }
};

TillOptions &Options();
ShiftState &Shift();

// Reads [SysSet] and [Options] into memory, then loads the shop, store and organisation values
// on the work-mode connection. A non-numeric integer or number key raises UserError naming it.
void InitShopInfo();
// Connected only: copies the back office's till settings (QTSysSet) into memory and [Options].
void InitShopSysSet();
// Resets the file to a new till's: no server password or name, no shop, no shift, no devices.
void resetForNewTill(const QString &iniFile);
// Writes the chosen shop and its store into [SysSet].
void writeShop(const QString &iniFile, const QString &shopNo, const QString &storeNo);

} // namespace tavro::pos
