/*
 * Moves the till's settings between its configuration file, the server and the program-wide state
 * behind Till(), Options() and Shift(). InitShopInfo reads the file, lets the local database
 * correct the shift, then looks up the shop and store. In net mode InitShopSysSet replaces most
 * options with the server's and writes them back to the file, where a later InitShopInfo finds
 * them. It uses the shop number InitShopInfo sets, so it belongs after it. The remaining functions
 * read or write the connection settings, or prepare the file for a new till.
 */
#include "tavro/pos/tillconfig.h"
#include "tavro/pos/shift.h"

#include "tavro/pos/posdata.h"
#include "tavro/platform/scrambler.h"

namespace tavro::pos {

namespace {

const QString kConnect = QStringLiteral("ConnectSet");
const QString kSys = QStringLiteral("SysSet");
const QString kOptions = QStringLiteral("Options");
const QString kHardware = QStringLiteral("HardWareSet");

struct SecretKeys {
    SecretKeys() { RegisterSecretIniKey(kConnect, QStringLiteral("DBAPSW")); }
};

void registerSecrets()
{
    // A function-local static is built on the first call only, so repeated calls register the key
    // once.
    static SecretKeys once;
}

QString read(const QString &section, const QString &key)
{
    return IniReadString(Till().strIniFile, section, key);
}

// A missing or blank value gives the fallback, but text that is no integer throws, naming section,
// key and value: blank BackDays gives 7, while "7a" stops the loading.
int readInt(const QString &section, const QString &key, int fallback)
{
    const QString text = read(section, key).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        throw UserError(QStringLiteral("QTSet.ini中[%1] %2的值“%3”不是有效的整数！").arg(section, key, text));
    return v;
}

double readNumber(const QString &section, const QString &key, double fallback)
{
    const QString text = read(section, key).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw UserError(QStringLiteral("QTSet.ini中[%1] %2的值“%3”不是有效的数值！").arg(section, key, text));
    return v;
}

// Anything but exactly "1" is off, an empty value included. isZero is false for an empty value
// too, so an option read as !isZero is on by default and one read as isOne is off.
bool isOne(const QString &section, const QString &key)
{
    return read(section, key) == QLatin1String("1");
}

bool isZero(const QString &section, const QString &key)
{
    return read(section, key) == QLatin1String("0");
}

} // namespace

// The password is stored scrambled and handed out in plain form; writeConnectSettings does the
// reverse, so both must keep to the same pair of functions.
ConnectSettings readConnectSettings(const QString &iniFile)
{
    ConnectSettings s;
    s.serverName = IniReadString(iniFile, kConnect, QStringLiteral("ServerName"));
    s.dbaName = IniReadString(iniFile, kConnect, QStringLiteral("DBAName"));
    s.password = UnscrambleText(IniReadString(iniFile, kConnect, QStringLiteral("DBAPSW")));
    return s;
}

void writeConnectSettings(const QString &iniFile, const ConnectSettings &s)
{
    // Registered before the write below, so the key is already known as a secret when its value
    // goes out.
    registerSecrets();
    IniFile ini(iniFile);
    ini.WriteString(kConnect, QStringLiteral("ServerName"), s.serverName);
    ini.WriteString(kConnect, QStringLiteral("DBAName"), s.dbaName);
    ini.WriteString(kConnect, QStringLiteral("DBAPSW"), ScrambleText(s.password));
}

// One instance for the whole program, built at first use and returned by reference: a change made
// through it is seen by every caller.
TillOptions &Options()
{
    static TillOptions o;
    return o;
}

ShiftState &Shift()
{
    static ShiftState s;
    return s;
}

// Till().strIniFile must be set beforehand, as each read goes through it. A malformed number or
// date throws midway, leaving the options read so far already changed and the shop not yet looked
// up.
void InitShopInfo()
{
    TillState &t = Till();
    TillOptions &o = Options();
    ShiftState &sh = Shift();
    const QString shopNo = read(kSys, QStringLiteral("ShopNo"));
    const QString storeNo = read(kSys, QStringLiteral("StoreNo"));
    o.AmountPoint = readInt(kOptions, QStringLiteral("AmountPoint"), 3);
    o.PerJFAmount = readNumber(kOptions, QStringLiteral("PerJFAmount"), 1);
    // On as their boxes are ticked: only "0" (the box left empty) lets such lines earn points.
    o.SPNotDiscount = !isZero(kOptions, QStringLiteral("SPNotDiscount"));
    o.VIPNotDiscount = !isZero(kOptions, QStringLiteral("VIPNotDiscount"));
    o.DiscountAdd = isOne(kOptions, QStringLiteral("DiscountAdd"));
    o.blnPrintTwo = isOne(kOptions, QStringLiteral("PrintTwo"));
    o.BackDays = readInt(kOptions, QStringLiteral("BackDays"), 7);
    o.LowMinStock = isOne(kOptions, QStringLiteral("LowMinStock"));
    o.HasGuid = isOne(kOptions, QStringLiteral("HasGuid"));
    o.ManuDownCX = isOne(kOptions, QStringLiteral("ManuDownCX"));

    sh.strOnOverOrderNo = read(kSys, QStringLiteral("OnOverOrderNo"));
    // With no OverFlag in the file the shift counts as closed.
    sh.intOverFlag = readInt(kSys, QStringLiteral("OverFlag"), 1);
    const QString onDate = read(kSys, QStringLiteral("OnDate")).trimmed();
    if (onDate.isEmpty()) {
        sh.dtOnDate = GetServerTime();
    } else {
        // The format must match the one writeShiftState uses in shift.cpp, or a date written there
        // would be rejected here.
        sh.dtOnDate = QDateTime::fromString(onDate, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!sh.dtOnDate.isValid())
            throw UserError(QStringLiteral("QTSet.ini中[SysSet] OnDate的值“%1”不是有效的日期时间！").arg(onDate));
    }

    o.BackFlag = isOne(kOptions, QStringLiteral("BackFlag"));
    o.XSTotal = isOne(kOptions, QStringLiteral("XSTotal"));
    o.AllChangeGF = isOne(kOptions, QStringLiteral("AllChangeGF"));
    o.blnVoucherMode = isOne(kOptions, QStringLiteral("Voucher"));
    o.pCanPointVoucher = isOne(kOptions, QStringLiteral("pCanPointVoucher"));
    o.pCanExChangeVoucher = isOne(kOptions, QStringLiteral("pCanExChangeVoucher"));
    bool ok = false;
    // Unlike readInt, text that is no integer gives 0 here and does not throw.
    o.intWXBarShow = read(kOptions, QStringLiteral("wxbarshow")).trimmed().toInt(&ok);
    if (!ok)
        o.intWXBarShow = 0;

    sh.strOnOperatorNo = read(kSys, QStringLiteral("OnOperatorNo"));
    // Must follow the reading of the shift fields above: an open row in the local file overrides
    // them, and they are what it compares with to decide whether the file needs rewriting.
    LoadShiftState();

    Connection &c = workConnection();
    const Dataset shop = c.query(QStringLiteral("SELECT ShopNo, ShopCode, ShopName FROM QTShop WHERE ShopNo=?"), Params{shopNo});
    // Taken from the row found, not from the configuration, so a number the database does not know
    // leaves the till without a shop. The store below works the same way.
    t.strShopNo = shop.isEmpty() ? QString() : shop.text(QStringLiteral("ShopNo"));
    t.strShopCode = shop.isEmpty() ? QString() : shop.text(QStringLiteral("ShopCode"));
    t.strShopName = shop.isEmpty() ? QString() : shop.text(QStringLiteral("ShopName"));
    const Dataset store = c.query(QStringLiteral("SELECT StoreNo, StoreName FROM JBStore WHERE StoreNo=?"), Params{storeNo});
    t.strStoreNo = store.isEmpty() ? QString() : store.text(QStringLiteral("StoreNo"));
    t.strStoreName = store.isEmpty() ? QString() : store.text(QStringLiteral("StoreName"));
    const Dataset organ = c.query(QStringLiteral("SELECT * FROM JBOrgan"));
    if (!organ.isEmpty()) {
        // LastLen is read on the strength of FirstLen being there; without the column both keep
        // their present values in Till().
        if (organ.hasField(QStringLiteral("FirstLen"))) {
            t.FirstLen = organ.toInt(QStringLiteral("FirstLen"));
            t.LastLen = organ.toInt(QStringLiteral("LastLen"));
        }
        if (organ.hasField(QStringLiteral("PinyinFlag")))
            t.PinyinFlag = organ.toInt(QStringLiteral("PinyinFlag"));
    }
}

void InitShopSysSet()
{
    // Off the net there is no server to ask, and the options read from the file stand.
    if (!Till().blnNetMode)
        return;
    // Needs both databases, so it is left out while the local file is not open.
    if (DMFM().conClient.isOpen())
        ClaimTillNumber(DMFM().conServer, DMFM().conClient, Till().strShopNo);
    TillOptions &o = Options();
    const Dataset s = DMFM().conServer.query(QStringLiteral("SELECT * FROM QTSysSet ORDER BY SysSetNo LIMIT 1"));
    // With no QTSysSet row, num gives 0, flag gives false and text below gives an empty string, so
    // the options are still assigned.
    const auto num = [&](const char *col) { return s.isEmpty() ? 0.0 : s.toDouble(QLatin1String(col)); };
    const auto flag = [&](const char *col) { return !s.isEmpty() && s.toInt(QLatin1String(col)) == 1; };
    o.AmountPoint = int(num("AmountPoint"));
    o.PerJFAmount = num("PerJFAmount");
    o.DiscountAdd = flag("DiscountAdd");
    o.blnPrintTwo = flag("PrintTwo");
    o.ManuDownCX = flag("ManuDownCX");
    o.LowMinStock = flag("LowMinStock");
    o.HasGuid = flag("HasGuid");
    o.BackFlag = flag("BackFlag");
    o.XSTotal = flag("XSTotal");
    o.AllChangeGF = flag("AllChangeGF");
    o.blnVoucherMode = flag("Voucher");
    o.pCanPointVoucher = flag("CanPointVoucher");
    o.pCanExChangeVoucher = flag("CanExChangeVoucher");
    o.BackDays = int(num("BackDays"));

    IniFile ini(Till().strIniFile);
    const auto text = [&](const QString &col) { return s.isEmpty() ? QString() : s.text(col); };
    // A receipt text typed at the till wins over the back office's.
    for (const char *key : {"Header", "HeaderExplain", "Footer", "FooterExplain"}) {
        const QString k = QLatin1String(key);
        if (ini.ReadString(kOptions, k).isEmpty())
            ini.WriteString(kOptions, k, text(k));
    }
    // Unlike the receipt texts, these are overwritten on each run: a value changed by hand in the
    // file lasts only until the next one in net mode.
    for (const char *key : {"PrintContent", "PrintDiscount", "PrintCardNo", "PrintOrderNo", "PrintDisAmount", "PrintPOSEmployee",
                            "AmountPoint", "PerJFAmount", "SPNotDiscount", "VIPNotDiscount", "DiscountAdd", "PrintTwo",
                            "ManuDownCX", "BackDays", "LowMinStock", "HasGuid", "BackFlag", "XSTotal", "AllChangeGF", "Voucher"}) {
        const QString k = QLatin1String(key);
        ini.WriteString(kOptions, k, text(k));
    }
    // Written apart from the loop because the file's keys carry a leading p that the server's
    // columns lack.
    ini.WriteString(kOptions, QStringLiteral("pCanPointVoucher"), text(QStringLiteral("CanPointVoucher")));
    ini.WriteString(kOptions, QStringLiteral("pCanExChangeVoucher"), text(QStringLiteral("CanExChangeVoucher")));
}

// Clears what ties the file to one till: server, password, shop, store and shift. DBAName and the
// Options section are left as they are.
void resetForNewTill(const QString &iniFile)
{
    IniFile ini(iniFile);
    ini.WriteString(kConnect, QStringLiteral("ServerName"), QString());
    ini.WriteString(kConnect, QStringLiteral("DBAPSW"), QString());
    for (const char *key : {"ShopNo", "StoreNo", "OnOverOrderNo", "OnDate", "OnOperatorNo"})
        ini.WriteString(kSys, QLatin1String(key), QString());
    // Flag 1 makes the next InitShopInfo start with a closed shift, in keeping with the emptied
    // shift number above.
    ini.WriteString(kSys, QStringLiteral("OverFlag"), QStringLiteral("1"));
    ini.WriteString(kSys, QStringLiteral("OnverBoxAmount"), QStringLiteral("0"));
    for (const char *key : {"HavePrinter", "HaveScreen", "HaveCashBox"})
        ini.WriteString(kHardware, QLatin1String(key), QStringLiteral("N"));
}

// Changes the file only; Till() takes up the new shop and store when InitShopInfo next runs.
void writeShop(const QString &iniFile, const QString &shopNo, const QString &storeNo)
{
    IniFile ini(iniFile);
    ini.WriteString(kSys, QStringLiteral("ShopNo"), shopNo);
    ini.WriteString(kSys, QStringLiteral("StoreNo"), storeNo);
}

} // namespace tavro::pos
