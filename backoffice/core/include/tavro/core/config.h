#pragma once

#include "tavro/core/dbadmin.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/scrambler.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>

namespace tavro::core {

// ---- "ConfigServer.ini"

namespace ini {
inline const QString ConfigFileName = QStringLiteral("ConfigServer.ini");
inline const QString ServerSection = QStringLiteral("服务器配置");
inline const QString ServerNameKey = QStringLiteral("服务器名");
inline const QString AdminNameKey = QStringLiteral("管理员名");
inline const QString AdminPasswordKey = QStringLiteral("管理员密码");
// Seconds an operator-written query (reports, user-defined reports) may read before it is
// stopped; a minute when missing.
inline const QString QueryTimeoutKey = QStringLiteral("查询超时秒");
inline const QString SelectSection = QStringLiteral("Select");
inline const QString TileColorSection = QStringLiteral("TileColor");
inline const QString NavBarColorSection = QStringLiteral("ZCDHColor");
// Where the central-parameter file of each hosted-service site is published, and how long a
// fetch may take. Nothing is fetched from anywhere else.
inline const QString CentralSection = QStringLiteral("中心参数");
inline const QString CentralSiteAKey = QStringLiteral("站点A地址");
inline const QString CentralSiteBKey = QStringLiteral("站点B地址");
inline const QString CentralTimeoutKey = QStringLiteral("超时毫秒");
} // namespace ini

// Login().ConfigIniPath, or "ConfigServer.ini" in the program's home while start-up has not set it.
QString configIniPath();

// Section "服务器配置": server name, administrator and the administrator's password (held
// unscrambled here, stored scrambled). Writing makes the file readable by its owner only.
struct ServerSettings {
    QString server;
    QString admin;
    QString password;
};
ServerSettings ReadServerSettings(const QString &iniPath = configIniPath());
void WriteServerSettings(const ServerSettings &settings, const QString &iniPath = configIniPath());

// Section "Select" into / from the login state's document defaults.
void LoadDocumentDefaults(const QString &iniPath = configIniPath());
void SaveDocumentDefaults(const QString &iniPath = configIniPath());

// ---- tile and navigation-bar colours (sections "TileColor" and "ZCDHColor"), kept as the colour
// texts of the file ("clRed", "$00FF8000"); empty means the control's default.
struct TileColors {
    QString BtOne, BtTwo, BtThree;     // normal tiles: gradient start, border, gradient end
    QString BtLOne, BtLTwo, BtLThree;  // large tiles
    QString BtFont;                    // tile text
    QString DHForm1;                   // focused tile
    QString DHForm2, DHForm3;          // background gradient of the tile control
    QString MainForm;                  // background of the home page
};
TileColors ReadTileColors(const QString &iniPath = configIniPath());
void WriteTileColors(const TileColors &colors, const QString &iniPath = configIniPath());

struct NavBarColors {
    QString TitleColor1, TitleColor2;          // group titles
    QString ButtonColor1, ButtonColor2;        // buttons
    QString HotButtonColor1, HotButtonColor2;  // hovered buttons
    QString HitButtonColor1, HitButtonColor2;  // pressed buttons
    bool ZCDHForm = false;                     // the bar starts collapsed ("True")
};
NavBarColors ReadNavBarColors(const QString &iniPath = configIniPath());
void WriteNavBarColors(const NavBarColors &colors, const QString &iniPath = configIniPath());

// Colour texts: the colour names (clBlack ... clWhite, clMoneyGreen, clSkyBlue, clCream, clMedGray)
// and numbers ("$00BBGGRR", "0x...", decimal) with red in the low byte. Empty, clNone, clDefault
// and anything unreadable give an invalid QColor: the control's default.
QColor StringToColor(const QString &text);
// A colour name when the colour has one, else "$00BBGGRR"; an invalid colour gives "".
QString ColorToString(const QColor &color);

// ---- central parameters of the hosted service
struct CentralParams {
    QString ip;        // directory database server
    QString ip2;       // alternative address of the same server
    QString dbname;    // directory database
    QString sa;        // its login
    QString password;  // and password
    // The web-shop database server (MySQL): host, database, login, password and port ("" when
    // the file names none).
    QString mysqlip, mysqldbname, mysqlsa, mysqlpsw, mysqlport;
    // The upload site (FTP) of the WeChat pages: its login and password; its host is ip2.
    QString user, userpassword;
    const QString &address(bool alternative) const { return alternative ? ip2 : ip; }
};
enum class CentralSite { A, B };

// Reads the elements of the central-parameter XML (children of the document element). Throws
// DbError when the text is not well-formed XML or names no directory database.
CentralParams ParseCentralParams(const QByteArray &xml);
// Fetches and parses the file at url (http or https only; redirects are not followed), giving up
// after timeoutMs. Throws DbError on any failure.
CentralParams FetchCentralParams(const QUrl &url, int timeoutMs);
// The file of a site at the address and with the timeout of section "中心参数" of the settings.
// Throws DbError when no address is set or the fetch fails.
CentralParams ReadCentralParams(CentralSite site, const QString &iniPath = configIniPath());

// The site-A / site-B forms: address is ip2 when alternative is set, else ip. Throw as above.
void ReadHostedDirectory(QString &address, QString &database, QString &login, QString &password, bool alternative);
void ReadHostedDirectory2(QString &address, QString &database, QString &login, QString &password, bool alternative);
// Reads site B's file and opens conn on its directory database (an open conn is closed first);
// true when it opened. Errors of reading the file reach the caller.
bool ConnectHostedDirectory(Connection &conn, bool alternative);
// The same on the directory database of either site's file.
bool ConnectCentralSite(Connection &conn, CentralSite site, bool alternative);

// The two labels that mark a hosted-service server name: "<label>.<name>" for a site's address
// ip, "<label>.<name>.<label>" for its alternative address ip2.
inline const QString HostedLabelA = QStringLiteral("tavro");
inline const QString HostedLabelB = QStringLiteral("tavro2");
// Handed out instead of the directory's password when the caller's password is wrong, so that
// the server refuses the connection.
inline const QString HostedInvalidPassword = QStringLiteral("~hosted:refused~");

// Resolves a hosted-service server name through the central-parameter file and the directory
// database. Clears Login().HostedDBName first; outServer starts as serverName. A name without a
// hosted label, or one the directory does not know, changes nothing else (false). A hosted name
// found with a database sets outServer to the directory's address, database, user and password to
// the hosted account set's (password only when the caller's matched, else HostedInvalidPassword)
// and Login().HostedDBName; found as a plain alias it sets outServer to the alias's address. A
// file that cannot be read (unreachable, malformed, timed out) or a directory database that
// cannot be reached throws DbError saying why, all settings left as they were.
bool ResolveHostedServer(const QString &serverName, QString &database, QString &user, QString &password,
                         QString &outServer);
// The resolver in the form ConnectServer / TestServerConnection take (setHostedServerResolver).
HostedServerResolver hostedServerResolver();

// ---- organisation settings of the open account set (JBOrgan), on the shared connection
// Loads FirstLen, LastLen and PinyinFlag into the login state (0 when the columns are missing).
// While Login().OrganCode is empty it takes JBOrgan's code, or creates the organisation "001"
// with code "1111", and records the code in the registry row of the open account set; errors
// reach the caller and leave the database and OrganCode unchanged.
void LoadOrganSettings();

// ---- operating system name
enum class WinPlatform { Win32s, Windows9x, WindowsNT, WindowsCE, Other };
QString WindowsVersionName(WinPlatform platform, int major, int minor);
// The name for the system the program runs on; systems other than Windows give "Windows ??".
void GetWindowsVersionName(QString &name);

} // namespace tavro::core
