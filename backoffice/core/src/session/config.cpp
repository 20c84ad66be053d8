/*
 * Reads and writes the settings kept in ini files, converts colours to and from text, loads the
 * organisation's settings after an account set is opened, and names the Windows version. Fixed
 * tables pair each ini key with a member, and readKeys and writeKeys walk them, so both directions
 * use the same keys. Document defaults and organisation settings go straight into the shared
 * Login() state, while servers and colours travel as values. LoadOrganSettings also writes to the
 * database when the organisation has no code.
 */
#include "tavro/core/config.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/scrambler.h"

#include <QOperatingSystemVersion>
#include <array>
#include <utility>

namespace tavro::core {

namespace {

// The administrator's password is secret wherever it is written from.
const bool kAdminPasswordIsSecret = [] {
    // Called from a constant's initialiser, so the key is registered during static initialisation
    // without any function here having to ask for it.
    RegisterSecretIniKey(QStringLiteral("服务器配置"), QStringLiteral("管理员密码"));
    return true;
}();

// The document defaults of section "Select" and where they live in the login state.
const std::array<std::pair<const char *, QString LoginState::*>, 4> kSelectKeys = {{
    {"StoreNo", &LoginState::DefaultStoreNo},
    {"ClientNo", &LoginState::DefaultClientNo},
    {"SupplierNo", &LoginState::DefaultSupplierNo},
    {"RePayTypeNo", &LoginState::DefaultRePayTypeNo},
}};

// A new colour needs a row here and a larger array size; reading and writing then both pick it up.
const std::array<std::pair<const char *, QString TileColors::*>, 11> kTileKeys = {{
    {"BtOne", &TileColors::BtOne},
    {"BtTwo", &TileColors::BtTwo},
    {"BtThree", &TileColors::BtThree},
    {"BtLOne", &TileColors::BtLOne},
    {"BtLTwo", &TileColors::BtLTwo},
    {"BtLThree", &TileColors::BtLThree},
    {"BtFont", &TileColors::BtFont},
    {"DHForm1", &TileColors::DHForm1},
    {"DHForm2", &TileColors::DHForm2},
    {"DHForm3", &TileColors::DHForm3},
    {"MainForm", &TileColors::MainForm},
}};

const std::array<std::pair<const char *, QString NavBarColors::*>, 8> kNavBarKeys = {{
    {"TitleColor1", &NavBarColors::TitleColor1},
    {"TitleColor2", &NavBarColors::TitleColor2},
    {"ButtonColor1", &NavBarColors::ButtonColor1},
    {"ButtonColor2", &NavBarColors::ButtonColor2},
    {"HotButtonColor1", &NavBarColors::HotButtonColor1},
    {"HotButtonColor2", &NavBarColors::HotButtonColor2},
    {"HitButtonColor1", &NavBarColors::HitButtonColor1},
    {"HitButtonColor2", &NavBarColors::HitButtonColor2},
}};
// Kept out of the table above because ZCDHForm is a flag, while the table can only point to text
// members.
const QString kNavBarCollapsedKey = QStringLiteral("ZCDHForm");

template <class Object, std::size_t N>
void readKeys(const IniFile &file, const QString &section,
              const std::array<std::pair<const char *, QString Object::*>, N> &keys, Object &into)
{
    // Every listed member is assigned, so what it held before is lost even when the file lacks the
    // key.
    for (const auto &[key, member] : keys)
        into.*member = file.ReadString(section, QString::fromLatin1(key));
}

template <class Object, std::size_t N>
void writeKeys(IniFile &file, const QString &section,
               const std::array<std::pair<const char *, QString Object::*>, N> &keys, const Object &from)
{
    for (const auto &[key, member] : keys)
        file.WriteString(section, QString::fromLatin1(key), from.*member);
}

// Colour names with their values (red in the low byte); the first name of a value is the one
// written.
struct NamedColor {
    const char *name = nullptr;
    quint32 value;
};
// The order matters where values repeat: 0xC0C0C0 is written as clSilver and 0x808080 as clGray,
// so clLtGray and clDkGray are understood when read but never written.
constexpr NamedColor kColorNames[] = {
    {"clBlack", 0x000000},     {"clMaroon", 0x000080}, {"clGreen", 0x008000},   {"clOlive", 0x008080},
    {"clNavy", 0x800000},      {"clPurple", 0x800080}, {"clTeal", 0x808000},    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},    {"clRed", 0x0000FF},    {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},    {"clDkGray", 0x808080},
};

QColor fromBgr(quint32 v)
{
    // The low byte is red: 0x000080, clMaroon, gives red 128 with green and blue 0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace

QString configIniPath()
{
    // A path set in the login state takes precedence over the file in the program's home
    // directory.
    const QString &set = Login().ConfigIniPath;
    return set.isEmpty() ? programHome() + QLatin1Char('/') + ini::ConfigFileName : set;
}

ServerSettings ReadServerSettings(const QString &iniPath)
{
    const IniFile file(iniPath);
    ServerSettings s;
    s.server = file.ReadString(ini::ServerSection, ini::ServerNameKey);
    s.admin = file.ReadString(ini::ServerSection, ini::AdminNameKey);
    // The file holds the password in scrambled form; this must stay the counterpart of the
    // ScrambleText call in WriteServerSettings.
    s.password = UnscrambleText(file.ReadString(ini::ServerSection, ini::AdminPasswordKey));
    return s;
}

void WriteServerSettings(const ServerSettings &settings, const QString &iniPath)
{
    IniFile file(iniPath);
    // Set before the first value is written, because the password is among them.
    file.setOwnerOnly(true);
    file.WriteString(ini::ServerSection, ini::ServerNameKey, settings.server);
    file.WriteString(ini::ServerSection, ini::AdminNameKey, settings.admin);
    file.WriteString(ini::ServerSection, ini::AdminPasswordKey, ScrambleText(settings.password));
}

void LoadDocumentDefaults(const QString &iniPath)
{
    // The values land directly in the login state and replace the defaults held there.
    readKeys(IniFile(iniPath), ini::SelectSection, kSelectKeys, Login());
}

void SaveDocumentDefaults(const QString &iniPath)
{
    IniFile file(iniPath);
    writeKeys(file, ini::SelectSection, kSelectKeys, Login());
}

TileColors ReadTileColors(const QString &iniPath)
{
    TileColors c;
    readKeys(IniFile(iniPath), ini::TileColorSection, kTileKeys, c);
    return c;
}

void WriteTileColors(const TileColors &colors, const QString &iniPath)
{
    IniFile file(iniPath);
    writeKeys(file, ini::TileColorSection, kTileKeys, colors);
}

NavBarColors ReadNavBarColors(const QString &iniPath)
{
    const IniFile file(iniPath);
    NavBarColors c;
    readKeys(file, ini::NavBarColorSection, kNavBarKeys, c);
    // Only the exact text "True" sets the flag; "true", "1" or any other text reads as false.
    c.ZCDHForm = file.ReadString(ini::NavBarColorSection, kNavBarCollapsedKey) == QLatin1String("True");
    return c;
}

void WriteNavBarColors(const NavBarColors &colors, const QString &iniPath)
{
    IniFile file(iniPath);
    writeKeys(file, ini::NavBarColorSection, kNavBarKeys, colors);
    file.WriteString(ini::NavBarColorSection, kNavBarCollapsedKey,
                     colors.ZCDHForm ? QStringLiteral("True") : QStringLiteral("False"));
}

// Tries the colour names first, ignoring case, then reads the text as a number. Text that is
// neither, or a number outside 0 to 0xFFFFFF, gives an invalid QColor, which callers must test
// for.
QColor StringToColor(const QString &text)
{
    const QString t = text.trimmed();
    for (const NamedColor &n : kColorNames) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return fromBgr(n.value);
    }
    qint64 v = 0;
    const bool ok = ParseIniInteger(t, v);
    // The high byte marks system and special colours (clNone, clDefault, clBtnFace...), which
    // leave the control's own colour.
    if (!ok || v < 0 || v > 0xFFFFFF)
        return {};
    return fromBgr(quint32(v));
}

QString ColorToString(const QColor &color)
{
    if (!color.isValid())
        return {};
    // Packs the colour with red in the low byte, the reverse of fromBgr; transparency is lost. Red
    // 255, green 128, blue 0 gives 0x0080FF, which has no name and is written as "$000080FF".
    const quint32 v = quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
    for (const NamedColor &n : kColorNames) {
        if (n.value == v)
            return QString::fromLatin1(n.name);
    }
    return QStringLiteral("$") + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

// Takes the lengths and the pinyin flag from the organisation with the lowest OrganNO, then makes
// sure the login state has an organisation code. When the login state already has one, the
// function ends after the settings and writes nothing to the database.
void LoadOrganSettings()
{
    Connection &conn = DMFM().PADOConnetion1;
    LoginState &login = Login();
    const Dataset organ = conn.query(QStringLiteral("Select * From JBOrgan Order By OrganNO"));

    // Never carry the lengths of the account set opened before over to this one.
    login.OrganFirstLen = 0;
    login.OrganLastLen = 0;
    login.OrganPinyinFlag = 0;
    if (!organ.isEmpty()) {
        // A field the schema lacks leaves its setting at 0. LastLen is looked at only when
        // FirstLen exists.
        if (organ.hasField(QStringLiteral("FirstLen"))) {
            login.OrganFirstLen = organ.toInt(QStringLiteral("FirstLen"));
            if (organ.hasField(QStringLiteral("LastLen")))
                login.OrganLastLen = organ.toInt(QStringLiteral("LastLen"));
        }
        if (organ.hasField(QStringLiteral("PinyinFlag")))
            login.OrganPinyinFlag = organ.toInt(QStringLiteral("PinyinFlag"));
    }

    if (!login.OrganCode.isEmpty())
        return;
    QString code = organ.isEmpty() ? QString() : organ.text(QStringLiteral("OrganCode")).trimmed();
    // The organisation's code and the one recorded for the current account are written in one
    // transaction, so that the two cannot end up different if the second write fails.
    Transaction tx(conn);
    // A missing or blank code is replaced by a fixed one, stored in a new organisation row or in
    // the existing one.
    if (code.isEmpty()) {
        code = QStringLiteral("1111");
        if (organ.isEmpty()) {
            conn.exec(QStringLiteral("Insert Into JBOrgan(OrganNO,OrganCode,OrganName) Values('001',?,'Tavro')"), {code});
        } else {
            // The organisation exists without a code: give it the code rather than adding a
            // second organisation under a number that may already be taken.
            conn.exec(QStringLiteral("Update JBOrgan Set OrganCode=? Where COALESCE(OrganNO,'')=?"),
                      {code, organ.text(QStringLiteral("OrganNO"))});
        }
    }
    db::setAccountOrgDptNo(conn, login.CurrentAccountNo, code);
    tx.commit();
    // Assigned only after the commit: if a write fails the login state still has no code, and the
    // next call tries again.
    login.OrganCode = code;
}

QString WindowsVersionName(WinPlatform platform, int major, int minor)
{
    // version 0 stands for any version of the platform; it ends each platform's rows.
    struct Row {
        WinPlatform platform;
        double version;
        const char *name = nullptr;
    };
    static constexpr Row rows[] = {
        {WinPlatform::Win32s, 0, "Windows 32"},
        {WinPlatform::Windows9x, 4.0, "Windows 95"},      {WinPlatform::Windows9x, 4.1, "Windows 98"},
        {WinPlatform::Windows9x, 4.9, "Windows Me"},      {WinPlatform::Windows9x, 0, "Windows 9x"},
        {WinPlatform::WindowsNT, 3.51, "Windows NT 3.51"}, {WinPlatform::WindowsNT, 4.0, "Windows NT 4.0"},
        {WinPlatform::WindowsNT, 5.0, "Windows 2000"},    {WinPlatform::WindowsNT, 5.1, "Windows Xp"},
        {WinPlatform::WindowsNT, 5.2, "Windows 2003"},    {WinPlatform::WindowsNT, 6.0, "Windows vista"},
        {WinPlatform::WindowsNT, 0, "Windows"},
        {WinPlatform::WindowsCE, 0, "Windows CE"},
    };
    // The version is read as the decimal number "major.minor", so 4.10 is 4.1.
    const double version = QStringLiteral("%1.%2").arg(major).arg(minor).toDouble();
    for (const Row &r : rows) {
        // Zero is tested apart because qFuzzyCompare works relative to its arguments and does not
        // suit a comparison with 0.
        if (r.platform == platform && (r.version == 0 || qFuzzyCompare(r.version, version)))
            return QString::fromLatin1(r.name);
    }
    return QStringLiteral("Windows ??");
}

void GetWindowsVersionName(QString &name)
{
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    const WinPlatform platform = os.type() == QOperatingSystemVersion::Windows ? WinPlatform::WindowsNT : WinPlatform::Other;
    name = WindowsVersionName(platform, os.majorVersion(), os.minorVersion());
}

} // namespace tavro::core
