/*
 * Exercises ini reading and writing, the settings stored in the ini file, the resolution of hosted
 * server names and the loading of organisation settings, using real files, local web servers and
 * database engines. The fixtures share one state behind Login(): they point its ini path at a
 * temporary folder, the settings functions find the file through it, and teardown resets it
 * because it outlives a test. A hosted name passes through three stages: the ini file names a web
 * site, the XML served there names a directory database, and a row in that database names the
 * server or account set. The database tests run once per instantiated engine.
 */
#include "coretestsupport.h"
#include "centralwebsite.h"

#include "tavro/core/config.h"
#include "tavro/core/loginstate.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"

#include <gtest/gtest.h>
#include <QFile>
#include <functional>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace tavro;
using namespace tavro::core;
using tavro::coretest::fileBytes;
using tavro::coretest::CentralWebSite;

namespace {

// Writes the bytes past IniFile, so a test controls the byte order mark, line ends and spacing
// itself. The function has to return void for ASSERT_TRUE to compile, and a failed assertion
// leaves this helper but not the calling test. The file is flushed and closed when f goes out of
// scope, before the caller reads it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Returns the permission bits of the file, or -1 when stat fails, so a missing file cannot be
// taken for one with an expected mode.
int fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600.
    return int(st.st_mode & 0777);
}

// A scratch folder and an ini path in it; the login state's ini path points there.
class ConfigFileTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // folder and no ini file. A failed assertion here also keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("ConfigServer.ini"));
        Login().ConfigIniPath = path;
    }
    // Replaces the whole state and not just the path, since tests also set document defaults,
    // codes and the hosted database name in it. Otherwise the next test would inherit them, with a
    // path into a deleted folder.
    void TearDown() override { Login() = LoginState(); }

    // Removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QString path;
};

// ---------------------------------------------------------------- ini reader and writer

using IniFileTest = ConfigFileTest;

TEST_F(IniFileTest, ChineseSectionsAndKeysRoundTripAsUtf8)
{
    IniFile ini(path);
    ini.WriteString(QStringLiteral("服务器配置"), QStringLiteral("服务器名"), QStringLiteral("总部服务器"));
    ini.WriteString(QStringLiteral("服务器配置"), QStringLiteral("管理员名"), QStringLiteral("sa"));
    // The value holds an equals sign with spaces around it, so reading has to split the line at
    // the first equals sign and keep the rest as it stands.
    ini.WriteString(QStringLiteral("默认设置"), QStringLiteral("仓库"), QStringLiteral("一号仓 = 主仓"));

    // A second object on the same path shows that the values come from the file and not from the
    // memory of the writing object.
    const IniFile other(path);
    EXPECT_EQ(other.ReadString(QStringLiteral("服务器配置"), QStringLiteral("服务器名")), QStringLiteral("总部服务器"));
    EXPECT_EQ(other.ReadString(QStringLiteral("默认设置"), QStringLiteral("仓库")), QStringLiteral("一号仓 = 主仓"));
    EXPECT_EQ(other.ReadSections(), (QStringList{QStringLiteral("服务器配置"), QStringLiteral("默认设置")}));
    EXPECT_EQ(other.ReadSection(QStringLiteral("服务器配置")), (QStringList{QStringLiteral("服务器名"), QStringLiteral("管理员名")}));
    // Pins the exact layout of a new file: UTF-8 without a byte order mark, plain line feeds, no
    // spaces round the separator and one blank line between sections.
    EXPECT_EQ(fileBytes(path), QStringLiteral("[服务器配置]\n服务器名=总部服务器\n管理员名=sa\n\n[默认设置]\n仓库=一号仓 = 主仓\n").toUtf8());

    QString value;
    IniReadString(path, QStringLiteral("服务器配置"), QStringLiteral("管理员名"), value);
    EXPECT_EQ(value, QStringLiteral("sa"));
    // value still holds "sa" from the call before, so this shows that a missing key clears the
    // output argument and does not leave the old text in it.
    IniReadString(path, QStringLiteral("服务器配置"), QStringLiteral("没有"), value);
    EXPECT_TRUE(value.isEmpty());
}

TEST_F(IniFileTest, ASecondReaderSeesEveryWriteAtOnce)
{
    IniFile writer(path);
    // The reader is created before the file exists and is kept through all the writes below. It
    // passes only if reads follow the current file and not a copy taken at construction.
    const IniFile reader(path);
    EXPECT_EQ(reader.ReadString(QStringLiteral("Select"), QStringLiteral("StoreNo"), QStringLiteral("无")), QStringLiteral("无"));
    writer.WriteString(QStringLiteral("Select"), QStringLiteral("StoreNo"), QStringLiteral("001"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("Select"), QStringLiteral("StoreNo")), QStringLiteral("001"));
    // The free function writes without going through the writer object, so the reader has to
    // notice changes from there too.
    IniWriteString(path, QStringLiteral("Select"), QStringLiteral("StoreNo"), QStringLiteral("002"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("Select"), QStringLiteral("StoreNo")), QStringLiteral("002"));
    writer.DeleteKey(QStringLiteral("Select"), QStringLiteral("StoreNo"));
    EXPECT_FALSE(reader.ValueExists(QStringLiteral("Select"), QStringLiteral("StoreNo")));
}

TEST_F(IniFileTest, RewritingKeepsCommentsUnknownLinesOrderBomAndLineEnds)
{
    // The input mixes what a rewrite could lose: a byte order mark, CRLF ends, both comment
    // styles, a line without an equals sign, and blank lines, one of them at the very end.
    const QByteArray before = QByteArray("\xEF\xBB\xBF") +
        QStringLiteral("; 配置文件\r\n"
                       "[服务器配置]\r\n"
                       "# 注释\r\n"
                       "服务器名 = old\r\n"
                       "这一行不是键\r\n"
                       "管理员名=sa\r\n"
                       "\r\n"
                       "[TileColor]\r\n"
                       "BtOne=clRed\r\n"
                       "\r\n").toUtf8();
    writeBytes(path, before);
    IniFile ini(path);
    ini.WriteString(QStringLiteral("服务器配置"), QStringLiteral("服务器名"), QStringLiteral("new"));
    // A new key goes after the last key of its section but before the blank line that separates it
    // from the next one, so 端口 lands under 管理员名 and not directly above [TileColor].
    ini.WriteString(QStringLiteral("服务器配置"), QStringLiteral("端口"), QStringLiteral("5432"));
    // The section does not exist yet and is appended at the end. The file already ends in a blank
    // line, so no second one is added.
    ini.WriteString(QStringLiteral("B2C"), QStringLiteral("GoodsDowntime"), QStringLiteral("2024-01-02 03:04:05"));

    // Of the old lines just the rewritten one differs: "服务器名 = old" becomes "服务器名=new", without
    // the spaces. The added lines take over the CRLF ends of the file.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") +
        QStringLiteral("; 配置文件\r\n"
                       "[服务器配置]\r\n"
                       "# 注释\r\n"
                       "服务器名=new\r\n"
                       "这一行不是键\r\n"
                       "管理员名=sa\r\n"
                       "端口=5432\r\n"
                       "\r\n"
                       "[TileColor]\r\n"
                       "BtOne=clRed\r\n"
                       "\r\n"
                       "[B2C]\r\n"
                       "GoodsDowntime=2024-01-02 03:04:05\r\n").toUtf8();
    EXPECT_EQ(fileBytes(path), expected);

    // The lower case name has to find [TileColor]. The checks after it show that the sections
    // before and after the erased one survive, including the line that is not a key.
    ini.EraseSection(QStringLiteral("tilecolor"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("TileColor")));
    EXPECT_TRUE(fileBytes(path).contains("这一行不是键"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("B2C"), QStringLiteral("GoodsDowntime")), QStringLiteral("2024-01-02 03:04:05"));
}

TEST_F(IniFileTest, AMissingFileReadsEmptyAndIsCreatedByTheFirstWrite)
{
    const QString nested = dir.filePath(QStringLiteral("sub/dir/ConfigServer.ini"));
    IniFile ini(nested);
    EXPECT_EQ(ini.ReadString(QStringLiteral("服务器配置"), QStringLiteral("服务器名")), QString());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("a"), QStringLiteral("b"), 7), 7);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    // Deleting from a file that does not exist must do nothing. Creating an empty file or its
    // folders here would break the check below.
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("b"));
    ini.EraseSection(QStringLiteral("a"));
    EXPECT_FALSE(QFile::exists(nested));

    // Neither sub nor sub/dir exists yet, so the first write has to create the folders as well as
    // the file.
    ini.WriteString(QStringLiteral("服务器配置"), QStringLiteral("服务器名"), QStringLiteral("."));
    EXPECT_EQ(fileBytes(nested), QStringLiteral("[服务器配置]\n服务器名=.\n").toUtf8());
    // No lock file may stay beside the ini file once the write has returned.
    EXPECT_FALSE(QFile::exists(nested + QStringLiteral(".lock")));
}

TEST_F(IniFileTest, NamesMatchWithoutCaseAndTypedValuesReadLikeTheWindowsFunctions)
{
    // Covers the accepted number forms and the trimming: $1F and 0x10 are hexadecimal, " 12 "
    // loses its outer spaces, and the quotes round "  padded " are removed while the spaces inside
    // them stay.
    writeBytes(path, "[Main]\nhex=$1F\nchex=0x10\nint= 12 \nbad=x12\nyes=True\nno=false\none=1\nzero=0\nword=maybe\n"
                     "float=2.5\nquoted=\"  padded \"\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("INT")), QStringLiteral("12"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("quoted")), QStringLiteral("  padded "));

    struct IntCase { const char *key; int expected; };
    // The default of -1 occurs nowhere in the file, so it marks a fallback: x12 is present but not
    // a number, and none is not there at all. $1F gives 1 * 16 + 15 = 31.
    for (const IntCase &c : {IntCase{"hex", 31}, IntCase{"chex", 16}, IntCase{"int", 12}, IntCase{"bad", -1}, IntCase{"none", -1}})
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QLatin1String(c.key), -1), c.expected) << c.key;
    struct BoolCase { const char *key; bool defaultValue; bool expected; };
    // For the readable values the default is the opposite of the expected result, so falling back
    // to it would fail the test. The unreadable word appears with both defaults and has to return
    // whichever was passed.
    for (const BoolCase &c : {BoolCase{"yes", false, true}, BoolCase{"no", true, false}, BoolCase{"one", false, true},
                              BoolCase{"zero", true, false}, BoolCase{"word", true, true}, BoolCase{"word", false, false}})
        EXPECT_EQ(ini.ReadBool(QStringLiteral("Main"), QLatin1String(c.key), c.defaultValue), c.expected) << c.key;
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Main"), QStringLiteral("float")), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Main"), QStringLiteral("word"), 9.0), 9.0);
}

TEST_F(IniFileTest, WrittenValuesReadBackExactly)
{
    IniFile ini(path);
    // Each text would be damaged by a plain write and read: an empty value, outer spaces that get
    // trimmed, quotes that get stripped, separator and comment signs, and something that looks
    // like a section header.
    const QStringList values = {QString(), QStringLiteral("  前后有空格  "), QStringLiteral("\"引号\""), QStringLiteral("a=b;c#d"),
                                QStringLiteral("[不是节]")};
    for (int i = 0; i < values.size(); ++i)
        ini.WriteString(QStringLiteral("值"), QStringLiteral("k%1").arg(i), values.at(i));
    ini.WriteInteger(QStringLiteral("值"), QStringLiteral("int"), -42);
    ini.WriteBool(QStringLiteral("值"), QStringLiteral("bool"), true);
    ini.WriteFloat(QStringLiteral("值"), QStringLiteral("float"), 0.1);

    const IniFile reader(path);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(reader.ReadString(QStringLiteral("值"), QStringLiteral("k%1").arg(i)), values.at(i)) << i;
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("值"), QStringLiteral("int")), -42);
    EXPECT_TRUE(reader.ReadBool(QStringLiteral("值"), QStringLiteral("bool")));
    // Compares exactly and not within a tolerance, so WriteFloat has to write enough digits for
    // 0.1 to read back as the same double.
    EXPECT_EQ(reader.ReadFloat(QStringLiteral("值"), QStringLiteral("float")), 0.1);
    // Five texts and three typed values make eight keys. The key with the empty value has to be
    // listed as well.
    EXPECT_EQ(reader.ReadSection(QStringLiteral("值")).size(), values.size() + 3);
}

TEST_F(IniFileTest, LineBreaksAndBadNamesAreRefusedAndLeaveTheFileAsItWas)
{
    IniFile ini(path);
    ini.WriteString(QStringLiteral("服务器配置"), QStringLiteral("服务器名"), QStringLiteral("host"));
    const QByteArray before = fileBytes(path);
    struct Case { QString section, key, value; };
    // Each entry would change the structure of the file if written as it is. The first value would
    // add a header and a key line of its own, "a=b" would be split after the a, ";key" would read
    // back as a comment, and "a]b" would end its header early. Blank keys and empty section names
    // are refused too.
    const Case cases[] = {
        {QStringLiteral("服务器配置"), QStringLiteral("服务器名"), QStringLiteral("evil\n[服务器配置]\n管理员名=x")},
        {QStringLiteral("服务器配置"), QStringLiteral("a\rb"), QStringLiteral("v")},
        {QStringLiteral("服务器配置"), QStringLiteral("a=b"), QStringLiteral("v")},
        {QStringLiteral("服务器配置"), QStringLiteral(";key"), QStringLiteral("v")},
        {QStringLiteral("服务器配置"), QStringLiteral("  "), QStringLiteral("v")},
        {QStringLiteral("a]b"), QStringLiteral("key"), QStringLiteral("v")},
        {QString(), QStringLiteral("key"), QStringLiteral("v")},
    };
    for (const Case &c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), IniFileError) << qPrintable(c.key);
    // Comparing the bytes after the whole loop shows that a refused write stops before it touches
    // the file, and that no earlier case left a partial change.
    EXPECT_EQ(fileBytes(path), before);
}

// ---------------------------------------------------------------- scrambler and server settings

TEST(ScrambleText, RoundTripsEveryTextAndSubstitutesOnlyItsAlphabet)
{
    // Collects the printable ASCII characters from 0x20 to 0x7E, so the round trip below covers
    // the whole substitution alphabet in one text.
    QString printable;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        printable += QChar(c);
    const QStringList texts = {QString(), QStringLiteral("sa"), QStringLiteral("P@ssw0rd_2024!"), printable,
                               QStringLiteral("密码 abc 123"), QStringLiteral("\t\"'\\")};
    for (const QString &t : texts) {
        const QString scrambled = ScrambleText(t);
        // Equal length means one character in for one character out; together with the checks
        // below this describes a plain substitution.
        EXPECT_EQ(scrambled.size(), t.size());
        EXPECT_EQ(UnscrambleText(scrambled), t) << qPrintable(t);
        // The overload with an output argument has to agree with the one that returns its result.
        QString out;
        UnscrambleText(scrambled, out);
        EXPECT_EQ(out, t);
    }
    const QString letters = QStringLiteral("abcXYZ019");
    const QString scrambled = ScrambleText(letters);
    for (int i = 0; i < letters.size(); ++i)
        EXPECT_NE(scrambled.at(i), letters.at(i)) << i;
    // Characters outside the alphabet pass through unchanged, here Chinese text, the space, the
    // comma and the semicolon.
    EXPECT_EQ(ScrambleText(QStringLiteral("密码 ,;")), QStringLiteral("密码 ,;"));
}

using ServerSettingsTest = ConfigFileTest;

TEST_F(ServerSettingsTest, ThePasswordIsStoredScrambledInAFileOnlyItsOwnerCanRead)
{
    writeBytes(path, "[MainForm]\nMainShowFlag=True\n");
    // Sets the starting mode explicitly, since the mode of a newly created file depends on the
    // umask of the process. The test then shows an existing file being narrowed from 0644 to 0600.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    ASSERT_EQ(fileMode(path), 0644);

    WriteServerSettings({QStringLiteral("db.example:5432"), QStringLiteral("管理员"), QStringLiteral("s3cret!")});
    EXPECT_EQ(fileMode(path), 0600);
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("MainForm"), QStringLiteral("MainShowFlag")), QStringLiteral("True"));
    // Reads the raw entry to see what is really stored. ReadServerSettings below returns the
    // password already unscrambled, so it could not show this.
    const QString stored = ini.ReadString(ini::ServerSection, ini::AdminPasswordKey);
    EXPECT_EQ(stored, ScrambleText(QStringLiteral("s3cret!")));
    EXPECT_FALSE(fileBytes(path).contains("s3cret"));

    const ServerSettings back = ReadServerSettings();
    EXPECT_EQ(back.server, QStringLiteral("db.example:5432"));
    EXPECT_EQ(back.admin, QStringLiteral("管理员"));
    EXPECT_EQ(back.password, QStringLiteral("s3cret!"));

    // Later writes of other keys keep the file private.
    IniWriteString(path, QStringLiteral("Select"), QStringLiteral("StoreNo"), QStringLiteral("01"));
    EXPECT_EQ(fileMode(path), 0600);
}

TEST_F(ServerSettingsTest, WritingThePasswordKeyAloneAlsoRestrictsTheFile)
{
    IniWriteString(path, QStringLiteral("TileColor"), QStringLiteral("BtOne"), QStringLiteral("clRed"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    // Goes past WriteServerSettings, so the narrowing has to be triggered by writing this section
    // and key. The file starts at 0604 here.
    IniWriteString(path, ini::ServerSection, ini::AdminPasswordKey, ScrambleText(QStringLiteral("pw")));
    EXPECT_EQ(fileMode(path), 0600);

    const QString fresh = dir.filePath(QStringLiteral("new.ini"));
    IniFile ini(fresh);
    // With this flag a file is private from its creation, even though no password key is written
    // to it. It has to be set before the write that creates the file.
    ini.setOwnerOnly(true);
    ini.WriteString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    EXPECT_EQ(fileMode(fresh), 0600);
}

TEST_F(ServerSettingsTest, DocumentDefaultsGoThroughSectionSelect)
{
    Login().DefaultStoreNo = QStringLiteral("001");
    Login().DefaultClientNo = QStringLiteral("K01");
    Login().DefaultSupplierNo = QStringLiteral("G01");
    Login().DefaultRePayTypeNo = QStringLiteral("03");
    SaveDocumentDefaults();
    EXPECT_EQ(IniReadString(path, QStringLiteral("Select"), QStringLiteral("ClientNo")), QStringLiteral("K01"));

    // Wipes the defaults, so the values checked below can have come only from the file. That also
    // clears the ini path, which has to be set again before loading.
    Login() = LoginState();
    Login().ConfigIniPath = path;
    LoadDocumentDefaults();
    EXPECT_EQ(Login().DefaultStoreNo, QStringLiteral("001"));
    EXPECT_EQ(Login().DefaultClientNo, QStringLiteral("K01"));
    EXPECT_EQ(Login().DefaultSupplierNo, QStringLiteral("G01"));
    EXPECT_EQ(Login().DefaultRePayTypeNo, QStringLiteral("03"));
}

// ---------------------------------------------------------------- colours

TEST(ColorText, ReadsNamesAndNumbersWithRedInTheLowByte)
{
    struct Case { const char *text; QColor expected; };
    // Numbers hold blue, green and red from the high byte to the low one. $00FF8000 is blue FF,
    // green 80, red 00, so QColor(0, 128, 255); decimal 65280 is 0xFF00, pure green. A value with
    // the top byte set gives an invalid colour: -16777201 is $FF00000F read as a signed 32-bit
    // number. Names match without case, and unknown or empty text is invalid as well.
    const Case cases[] = {
        {"clRed", QColor(255, 0, 0)},       {"clblue", QColor(0, 0, 255)},      {"clMoneyGreen", QColor(192, 220, 192)},
        {"$00FF8000", QColor(0, 128, 255)}, {"0x000080", QColor(128, 0, 0)},    {"65280", QColor(0, 255, 0)},
        {"", QColor()},                     {"clNone", QColor()},               {"clBtnFace", QColor()},
        {"$FF00000F", QColor()},            {"-16777201", QColor()},            {"purpleish", QColor()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StringToColor(QLatin1String(c.text)), c.expected) << c.text;

    // A colour with a known name is written as that name, others as $00 followed by blue, green
    // and red. An invalid colour becomes empty text, which StringToColor turns back into an
    // invalid colour.
    EXPECT_EQ(ColorToString(QColor(255, 0, 0)), QStringLiteral("clRed"));
    EXPECT_EQ(ColorToString(QColor(192, 192, 192)), QStringLiteral("clSilver"));
    EXPECT_EQ(ColorToString(QColor(0, 128, 255)), QStringLiteral("$00FF8000"));
    EXPECT_EQ(ColorToString(QColor()), QString());
    // QColor(250, 128, 7) has red FA, green 80 and blue 07, so by the number format it stands for
    // $000780FA and has to come back with red and blue in their places.
    for (const QColor &c : {QColor(1, 2, 3), QColor(250, 128, 7), QColor(255, 255, 255)})
        EXPECT_EQ(StringToColor(ColorToString(c)), c);
}

using ColorSettingsTest = ConfigFileTest;

TEST_F(ColorSettingsTest, TileAndNavigationColoursRoundTripThroughTheirSections)
{
    // Sets a few fields and leaves the others empty, so the test also shows that an unset colour
    // reads back as empty text and not as some default.
    TileColors tiles;
    tiles.BtOne = QStringLiteral("clRed");
    tiles.BtLThree = QStringLiteral("$00FF8000");
    tiles.BtFont = QStringLiteral("clWhite");
    tiles.DHForm2 = QStringLiteral("clSkyBlue");
    tiles.MainForm = QStringLiteral("clCream");
    WriteTileColors(tiles);
    NavBarColors nav;
    nav.TitleColor1 = QStringLiteral("clNavy");
    nav.HitButtonColor2 = QStringLiteral("$00123456");
    nav.ZCDHForm = true;
    WriteNavBarColors(nav);

    // Reads the entries by section and key, because a round trip alone would also pass if both
    // directions used the same wrong name.
    EXPECT_EQ(IniReadString(path, QStringLiteral("TileColor"), QStringLiteral("BtLThree")), QStringLiteral("$00FF8000"));
    EXPECT_EQ(IniReadString(path, QStringLiteral("ZCDHColor"), QStringLiteral("ZCDHForm")), QStringLiteral("True"));
    const TileColors t = ReadTileColors();
    EXPECT_EQ(t.BtOne, tiles.BtOne);
    EXPECT_EQ(t.BtLThree, tiles.BtLThree);
    EXPECT_EQ(t.BtFont, tiles.BtFont);
    EXPECT_EQ(t.DHForm2, tiles.DHForm2);
    EXPECT_EQ(t.MainForm, tiles.MainForm);
    EXPECT_TRUE(t.BtTwo.isEmpty());
    const NavBarColors n = ReadNavBarColors();
    EXPECT_EQ(n.TitleColor1, nav.TitleColor1);
    EXPECT_EQ(n.HitButtonColor2, nav.HitButtonColor2);
    EXPECT_TRUE(n.ZCDHForm);

    // Only the exact text "True" collapses the bar.
    IniWriteString(path, QStringLiteral("ZCDHColor"), QStringLiteral("ZCDHForm"), QStringLiteral("1"));
    // This is stricter than IniFile::ReadBool, which takes 1 as true. Switching this field to
    // ReadBool would change the result for files that hold 1.
    EXPECT_FALSE(ReadNavBarColors().ZCDHForm);
}

// ---------------------------------------------------------------- operating system name

TEST(WindowsVersionName, FollowsThePlatformAndTheDecimalVersion)
{
    struct Case { WinPlatform platform; int major, minor; const char *name; };
    const Case cases[] = {
        {WinPlatform::Win32s, 3, 1, "Windows 32"},          {WinPlatform::Windows9x, 4, 0, "Windows 95"},
        {WinPlatform::Windows9x, 4, 10, "Windows 98"},      {WinPlatform::Windows9x, 4, 90, "Windows Me"},
        {WinPlatform::Windows9x, 4, 3, "Windows 9x"},       {WinPlatform::WindowsNT, 3, 51, "Windows NT 3.51"},
        {WinPlatform::WindowsNT, 4, 0, "Windows NT 4.0"},   {WinPlatform::WindowsNT, 5, 0, "Windows 2000"},
        {WinPlatform::WindowsNT, 5, 1, "Windows Xp"},       {WinPlatform::WindowsNT, 5, 2, "Windows 2003"},
        {WinPlatform::WindowsNT, 6, 0, "Windows vista"},    {WinPlatform::WindowsNT, 6, 1, "Windows"},
        {WinPlatform::WindowsNT, 10, 0, "Windows"},         {WinPlatform::WindowsCE, 5, 0, "Windows CE"},
        {WinPlatform::Other, 5, 1, "Windows ??"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowsVersionName(c.platform, c.major, c.minor), QLatin1String(c.name)) << c.name;
    QString name;
    // The result depends on the machine that runs the test, so the test can say just what it must
    // not be.
    GetWindowsVersionName(name);
    EXPECT_NE(name, QStringLiteral("Windows Xp"));
}

// ---------------------------------------------------------------- central parameters

QByteArray centralXml(const QString &ip, const QString &ip2, const QString &db, const QString &sa, const QString &pw)
{
    // Escapes the values so that a password with & or < still gives well-formed XML. Passing all
    // five to one arg call replaces the markers in a single pass, so a value that itself contains
    // %3 is not expanded again.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><ip>%1</ip><ip2>%2</ip2>"
                          "<dbname>%3</dbname><sa>%4</sa><password>%5</password></config>")
        .arg(ip.toHtmlEscaped(), ip2.toHtmlEscaped(), db.toHtmlEscaped(), sa.toHtmlEscaped(), pw.toHtmlEscaped())
        .toUtf8();
}

TEST(CentralParams, ParsesTheChildElementsAndRefusesBrokenFiles)
{
    // The first ip sits inside note and has to be ignored, since just the direct children of the
    // root count. Spaces round the address are trimmed, but those round the password belong to it
    // and stay, and &amp; is decoded.
    const CentralParams p = ParseCentralParams(
        "<root><note><ip>nested, ignored</ip></note><ip> 10.0.0.1 </ip><ip2>10.0.0.2:5433</ip2><dbname>dir_db</dbname>"
        "<sa>dir</sa><password> p&amp;w </password></root>");
    EXPECT_EQ(p.ip, QStringLiteral("10.0.0.1"));
    // Passing true selects ip2, and its port stays part of the address.
    EXPECT_EQ(p.address(true), QStringLiteral("10.0.0.2:5433"));
    EXPECT_EQ(p.dbname, QStringLiteral("dir_db"));
    EXPECT_EQ(p.sa, QStringLiteral("dir"));
    EXPECT_EQ(p.password, QStringLiteral(" p&w "));

    // Besides broken XML the list holds well-formed documents that must be refused too: one
    // without a dbname, an HTML error page, a database name that is not a plain name, and a second
    // root element.
    for (const char *bad : {"", "not xml", "<root><ip>1.2.3.4</ip><dbname>d</dbname>", "<root><ip>1.2.3.4</ip></root>",
                            "<html><body>404</body></html>", "<root><dbname>x; drop</dbname></root>",
                            "<root><dbname>d</dbname></root><second/>"})
        EXPECT_THROW(ParseCentralParams(bad), DbError) << bad;
}

// The settings name the two sites; the caller's own settings are what the resolution may change.
class HostedResolutionTest : public ConfigFileTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, because it sets the path that the ini file below is
        // written to.
        ConfigFileTest::SetUp();
        IniFile ini(path);
        ini.WriteString(ini::CentralSection, ini::CentralSiteAKey, siteA.url());
        ini.WriteString(ini::CentralSection, ini::CentralSiteBKey, siteB.url());
        // The case with a site that does not answer ends by running into this limit, so the value
        // decides how long that case takes.
        ini.WriteInteger(ini::CentralSection, ini::CentralTimeoutKey, 300);
        // A leftover from an earlier connection. Resolving any name has to replace or clear it,
        // which the checks for an empty name rely on.
        Login().HostedDBName = QStringLiteral("from before");
    }

    // Resolves name with the local settings below; true when resolved.
    bool resolve(const QString &name, const QString &givenPassword = QStringLiteral("localpw"))
    {
        // Resets the in and out arguments on each call, so a change made by an earlier name cannot
        // pass for a result of this one. False has two meanings that error tells apart: it is
        // empty for a name that is not hosted and filled when the resolution failed.
        database = QStringLiteral("localdb");
        user = QStringLiteral("localuser");
        password = givenPassword;
        error.clear();
        try {
            return ResolveHostedServer(name, database, user, password, server);
        } catch (const DbError &e) {
            error = e.text();
            return false;
        }
    }
    void expectLocalSettingsKept(const QString &name, const QString &givenPassword = QStringLiteral("localpw"))
    {
        // server is a pure output and was not set beforehand. The resolver has to store the given
        // name in it even when it goes on to throw.
        EXPECT_EQ(server, name);
        EXPECT_EQ(database, QStringLiteral("localdb"));
        EXPECT_EQ(user, QStringLiteral("localuser"));
        EXPECT_EQ(password, givenPassword);
        EXPECT_TRUE(Login().HostedDBName.isEmpty());
    }

    CentralWebSite siteA;
    CentralWebSite siteB;
    QString server, database, user, password, error;
};

TEST_F(HostedResolutionTest, ANameWithoutAHostedLabelIsUsedUnchangedWithoutAnyFetch)
{
    // A hosted name needs the whole label followed by a dot and something after it. So "tavro" and
    // "tavro2" alone do not count, nor does "xtavro.shop", where the label is just the end of a
    // longer word.
    for (const QString name : {QStringLiteral("db.example.com"), QStringLiteral("."), QString(), QStringLiteral("tavro"),
                               QStringLiteral("xtavro.shop"), QStringLiteral("tavro2")}) {
        // Set again in each pass, because the pass before it has cleared the value.
        Login().HostedDBName = QStringLiteral("from before");
        EXPECT_FALSE(resolve(name));
        expectLocalSettingsKept(name);
        EXPECT_TRUE(error.isEmpty());
    }
    EXPECT_EQ(siteA.requests + siteB.requests, 0);
}

// A file or directory that cannot be read is told to the caller, with the settings left as given.
TEST_F(HostedResolutionTest, FailuresOfTheCentralFileReachTheCallerAndLeaveTheLocalSettings)
{
    // arrange gets the site and the ini path, so a case can spoil either the answer of the server
    // or the configured address.
    struct Case {
        const char *what;
        std::function<void(CentralWebSite &site, const QString &ini)> arrange;
    };
    const Case cases[] = {
        {"site never answers", [](CentralWebSite &site, const QString &ini) { site.mode = CentralWebSite::Mode::Silent; }},
        {"malformed XML", [](CentralWebSite &site, const QString &ini) { site.body = "<config><ip>127.0.0.1</ip><dbname>dir"; }},
        {"not found", [](CentralWebSite &site, const QString &ini) { site.status = 404; }},
        {"no address in the file",
         [](CentralWebSite &site, const QString &ini) { site.body = centralXml({}, {}, QStringLiteral("dir"), {}, {}); }},
        {"no site address set",
         [](CentralWebSite &site, const QString &ini) { IniFile(ini).WriteString(ini::CentralSection, ini::CentralSiteAKey, {}); }},
        {"not an http address",
         [](CentralWebSite &site, const QString &ini) {
             IniFile(ini).WriteString(ini::CentralSection, ini::CentralSiteAKey, QStringLiteral("file:///etc/passwd"));
         }},
        {"directory database unreachable",
         [](CentralWebSite &site, const QString &ini) {
             site.body = centralXml(QStringLiteral("127.0.0.1:1"), {}, QStringLiteral("dir"), QStringLiteral("sa"), {});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the previous case changed. The address is written again too, because two of
        // the cases overwrite it in the ini file.
        siteA.mode = CentralWebSite::Mode::Answer;
        siteA.status = 200;
        siteA.body = centralXml(QStringLiteral("127.0.0.1:1"), {}, QStringLiteral("dir"), QStringLiteral("sa"), {});
        IniFile(path).WriteString(ini::CentralSection, ini::CentralSiteAKey, siteA.url());
        c.arrange(siteA, path);
        Login().HostedDBName = QStringLiteral("from before");
        // This name belongs to site A, which is why the cases change just that site.
        EXPECT_FALSE(resolve(QStringLiteral("tavro.shop1")));
        expectLocalSettingsKept(QStringLiteral("tavro.shop1"));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(HostedResolutionTest, TheFileIsFetchedOnlyFromTheConfiguredAddressOfTheRightSite)
{
    // A third server that no setting mentions. Site A redirects to it, and its request count of
    // zero shows that the redirect is not followed.
    CentralWebSite elsewhere;
    siteA.status = 302;
    siteA.extraHeaders = "Location: " + elsewhere.url().toUtf8() + "\r\n";
    EXPECT_FALSE(resolve(QStringLiteral("tavro.shop1")));
    expectLocalSettingsKept(QStringLiteral("tavro.shop1"));
    EXPECT_EQ(siteA.requests, 1);
    EXPECT_TRUE(siteA.lastRequest.startsWith("GET /central.xml "));
    EXPECT_EQ(elsewhere.requests, 0);

    // Label B asks site B, with or without the trailing label.
    siteB.status = 404;
    EXPECT_FALSE(resolve(QStringLiteral("tavro2.shop2")));
    EXPECT_FALSE(resolve(QStringLiteral("tavro2.shop2.tavro2")));
    // Two resolutions make two requests, so the file is fetched afresh for each name and not
    // remembered. The count of site A stays at the one request from before.
    EXPECT_EQ(siteB.requests, 2);
    EXPECT_EQ(siteA.requests, 1);
}

// With a directory database on the engine under test; the hosted account set is the test's own.
class HostedDirectoryTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skip in the base class returns just from its own SetUp, so the check has to be
        // repeated here before the connection is used.
        if (IsSkipped())
            return;
        ASSERT_TRUE(home.isValid());
        iniPath = home.filePath(QStringLiteral("ConfigServer.ini"));
        Login().ConfigIniPath = iniPath;
        IniFile ini(iniPath);
        ini.WriteString(ini::CentralSection, ini::CentralSiteAKey, siteA.url());
        ini.WriteString(ini::CentralSection, ini::CentralSiteBKey, siteB.url());

        // The directory lives in a database of its own, apart from the account set dbName that its
        // rows point to.
        Connection &dir = otherDatabase(true);
        directoryDb = dir.currentDatabase();
        dir.exec(QStringLiteral("CREATE TABLE JBUser (DnsName VARCHAR(60), IP VARCHAR(60), DBName VARCHAR(60), DBPSW VARCHAR(60))"));
        // The rows cover the kinds of entry: with a DBName the name leads to a hosted account set,
        // with just an IP it is an alias for another server, and "x;drop" is not acceptable as a
        // database name. An empty IP next to a DBName means the server that holds the directory.
        const QList<QVariantList> rows = {
            {QStringLiteral("tavro.shop1"), QString(), dbName, QStringLiteral("secret")},
            {QStringLiteral("tavro.alias"), QStringLiteral("10.9.8.7"), QString(), QString()},
            {QStringLiteral("tavro.broken"), QString(), QStringLiteral("x;drop"), QString()},
            {QStringLiteral("tavro2.shop2"), QString(), dbName, QStringLiteral("pw2")},
        };
        for (const QVariantList &r : rows)
            dir.exec(QStringLiteral("INSERT INTO JBUser (DnsName, IP, DBName, DBPSW) VALUES (?, ?, ?, ?)"), r);
        // Has to come after directoryDb is set, because serve copies that name into the XML.
        serve(siteA, false);
        serve(siteB, false);
    }
    void TearDown() override
    {
        // The resolver is installed outside the fixture and would otherwise stay in place for the
        // tests that follow.
        setHostedServerResolver({});
        Login() = LoginState();
        SessionTest::TearDown();
    }

    // The engine's address and one where nothing listens.
    QString goodAddress() const
    {
        // An empty server in the test parameters is replaced by ".", because a central file
        // without an address is refused.
        const QString s = tavro::test::paramsFor(engine()).server;
        return s.isEmpty() ? QStringLiteral(".") : s;
    }
    static QString badAddress() { return QStringLiteral("127.0.0.1:1"); }
    void serve(CentralWebSite &site, bool onlyAlternativeWorks)
    {
        const ConnectParams p = tavro::test::paramsFor(engine());
        // The two addresses simply swap places. Names without the trailing label use ip and names
        // with it use ip2, so this decides which form of a name can reach the directory.
        site.body = onlyAlternativeWorks ? centralXml(badAddress(), goodAddress(), directoryDb, p.user, p.password)
                                         : centralXml(goodAddress(), badAddress(), directoryDb, p.user, p.password);
    }

    QTemporaryDir home;
    QString iniPath;
    QString directoryDb;
    CentralWebSite siteA;
    CentralWebSite siteB;
};

TEST_P(HostedDirectoryTest, HostedNamesResolveThroughTheDirectory)
{
    const ConnectParams login = tavro::test::paramsFor(engine());
    struct Case {
        const char *name;
        const char *givenPassword;
        bool onlyAlternativeWorks;
        bool resolved;
        // Hosted and HostedRefused both count as resolved; they differ in the password that comes
        // back. An alias changes just the server, while Unchanged and Raised leave all the
        // settings as given.
        enum { Unchanged, Alias, Hosted, HostedRefused, Raised } outcome;
    };
    // For example, "tavro.shop1" with "wrong" finds its row through ip and still returns true,
    // with the server, database and user replaced, but the password becomes HostedInvalidPassword.
    // "tavro.nobody" has no row and returns false without an error. "tavro2.shop2" is refused with
    // "secret", because its own row holds "pw2".
    const Case cases[] = {
        {"tavro.shop1", "secret", false, true, Case::Hosted},
        {"tavro.shop1", "wrong", false, true, Case::HostedRefused},
        {"tavro.shop1.tavro", "secret", true, true, Case::Hosted},
        {"tavro.shop1.tavro", "secret", false, false, Case::Raised},  // ip2 of the file is dead
        {"tavro.shop1", "secret", true, false, Case::Raised},         // ip of the file is dead
        {"tavro.alias", "x", false, true, Case::Alias},
        {"tavro.nobody", "secret", false, false, Case::Unchanged},
        {"tavro.broken", "", false, false, Case::Raised},
        {"tavro2.shop2", "pw2", false, true, Case::Hosted},
        {"tavro2.shop2.tavro2", "pw2", true, true, Case::Hosted},
        {"tavro2.shop2", "secret", false, true, Case::HostedRefused},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(std::string(c.name) + " / " + c.givenPassword);
        serve(siteA, c.onlyAlternativeWorks);
        serve(siteB, c.onlyAlternativeWorks);
        Login().HostedDBName = QStringLiteral("from before");
        QString database = QStringLiteral("localdb"), user = QStringLiteral("localuser");
        QString password = QString::fromLatin1(c.givenPassword), server, error;
        bool resolved = false;
        try {
            resolved = ResolveHostedServer(name, database, user, password, server);
        } catch (const DbError &e) {
            error = e.text();
        }
        EXPECT_EQ(resolved, c.resolved) << qPrintable(error);
        EXPECT_EQ(!error.isEmpty(), c.outcome == Case::Raised) << qPrintable(error);
        const bool hosted = c.outcome == Case::Hosted || c.outcome == Case::HostedRefused;
        // For a hosted name this is the address through which the directory was reached, whether
        // that was ip or ip2. After an error or without a row it is the name as given.
        EXPECT_EQ(server, hosted ? goodAddress() : c.outcome == Case::Alias ? QStringLiteral("10.9.8.7") : name);
        EXPECT_EQ(database, hosted ? dbName : QStringLiteral("localdb"));
        EXPECT_EQ(user, hosted ? login.user : QStringLiteral("localuser"));
        EXPECT_EQ(password, c.outcome == Case::Hosted          ? login.password
                            : c.outcome == Case::HostedRefused ? HostedInvalidPassword
                                                               : QString::fromLatin1(c.givenPassword));
        // An alias clears the name as well, since it leads to another server and not to a hosted
        // account set.
        EXPECT_EQ(Login().HostedDBName, hosted ? dbName : QString());
    }
}

TEST_P(HostedDirectoryTest, ConnectServerOpensTheHostedAccountSetThroughTheResolver)
{
    setHostedServerResolver(hostedServerResolver());
    Connection c;
    // The user "someone" and the database MSDB do not exist for the hosted set; the resolver
    // replaces both, which is why the connection ends up in dbName.
    ASSERT_TRUE(ConnectServer(c, QStringLiteral("tavro.shop1"), QStringLiteral("someone"), QStringLiteral("secret"),
                              QStringLiteral("MSDB")));
    EXPECT_EQ(c.currentDatabase(), dbName);
    EXPECT_EQ(Login().HostedDBName, dbName);
    EXPECT_TRUE(TestServerConnection(QStringLiteral("tavro.shop1"), QStringLiteral("someone"), QStringLiteral("secret"), {}));

    // Plain server names pass the resolver untouched.
    const ConnectParams p = tavro::test::paramsFor(engine());
    // Uses the same Connection again, so this also shows that a plain login clears the hosted
    // database name left by the one before.
    ASSERT_TRUE(ConnectServer(c, p.server, p.user, p.password, dbName));
    EXPECT_TRUE(Login().HostedDBName.isEmpty());

    // A file or a directory that cannot be read reaches the caller as an error saying why, not as
    // a connection that merely failed; the open connection is left as it was.
    const struct {
        const char *what;
        std::function<void()> arrange;
        // Just the start of the message is compared, since the text after it can carry details
        // that depend on the engine.
        const char *says;
    } failures[] = {
        {"file not there", [&] { siteA.status = 404; }, "读取中心参数失败：服务器应答 HTTP 404"},
        {"directory not answering", [&] { serve(siteA, true); }, "无法读取中心服务器的目录数据库："},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.what);
        siteA.status = 200;
        serve(siteA, false);
        f.arrange();
        const QString says = QString::fromUtf8(f.says);
        try {
            ConnectServer(c, QStringLiteral("tavro.shop1"), QStringLiteral("someone"), QStringLiteral("secret"), QStringLiteral("MSDB"));
            // Reached only when no exception came. It records the failure without leaving the
            // loop, so the remaining checks and cases still run.
            ADD_FAILURE() << "connected";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().startsWith(says)) << e.text().toStdString();
        }
        // The connection opened with the plain server name above is still in place, so the name
        // has to be resolved before the old connection is closed.
        EXPECT_EQ(c.currentDatabase(), dbName);
        EXPECT_THROW(TestServerConnection(QStringLiteral("tavro.shop1"), QStringLiteral("someone"), QStringLiteral("secret"), {}), DbError);
    }
}

TEST_P(HostedDirectoryTest, TheDirectoryIsReadAndOpenedFromEitherSite)
{
    const ConnectParams login = tavro::test::paramsFor(engine());
    QString address, database, user, password;
    // True asks for ip2, which SetUp made the dead address. Getting it back without an error shows
    // that this call just reads the file and does not try to connect.
    ReadHostedDirectory(address, database, user, password, true);
    EXPECT_EQ(address, badAddress());
    EXPECT_EQ(database, directoryDb);
    EXPECT_EQ(user, login.user);
    EXPECT_EQ(password, login.password);
    serve(siteB, true);
    ReadHostedDirectory2(address, database, user, password, true);
    EXPECT_EQ(address, goodAddress());

    Connection c;
    ASSERT_TRUE(ConnectHostedDirectory(c, true));
    // The four rows inserted by SetUp show that the connection is in the directory database and
    // not in the account set.
    EXPECT_EQ(c.scalar(QStringLiteral("Select count(*) From JBUser")).toInt(), 4);
    // With false the file comes from site B, whose ip is the dead address after the serve call
    // above. The result is false and not an exception, and the connection that was open before
    // ends up closed.
    EXPECT_FALSE(ConnectHostedDirectory(c, false));
    EXPECT_FALSE(c.isOpen());

    siteB.status = 500;
    // A file that cannot be fetched throws, unlike a directory database that cannot be reached,
    // which makes the same call return false.
    EXPECT_THROW(ConnectHostedDirectory(c, false), DbError);
    EXPECT_THROW(ReadHostedDirectory2(address, database, user, password, false), DbError);
}

TAVRO_INSTANTIATE_ENGINES(HostedDirectoryTest);

// ---------------------------------------------------------------- organisation settings

class OrganSettingsTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        db::ensureRegistry(db());
        db::AccountInfo info;
        info.accountName = dbName;
        info.dbName = dbName;
        // The starting value in the registry. Tests compare against it to see whether
        // LoadOrganSettings wrote there.
        info.orgDptNo = QStringLiteral("0000");
        accountNo = db::registerAccountSet(db(), info);
        // Clears the state after the registration and then sets just the account number, by which
        // the registry row is found. OrganCode therefore starts out empty.
        Login() = LoginState();
        Login().CurrentAccountNo = accountNo;
    }
    void TearDown() override
    {
        // The number is still 0 when SetUp stopped before the registration, and then there is no
        // row to remove. This has to happen before the base class teardown, while the connection
        // is still usable.
        if (accountNo)
            db::unregisterAccountSet(*conn, accountNo);
        Login() = LoginState();
        SessionTest::TearDown();
    }
    QString registryFlag()
    {
        // Asks the registry table directly, so a test can tell a value that was written from one
        // that just changed in Login().
        return conn->scalar(QStringLiteral("Select OrgDptNo From msdb.AccountInfo Where AccountNo=?"), {accountNo}).toString();
    }
    void addOrgan(const QString &no, const QString &code, int firstLen, int lastLen, int pinyin)
    {
        db().exec(QStringLiteral("Insert Into JBOrgan (OrganNO, OrganCode, OrganName, FirstLen, LastLen, PinyinFlag) "
                                 "Values (?, ?, 'Org', ?, ?, ?)"),
                  {no, code, firstLen, lastLen, pinyin});
    }

    int accountNo = 0;
};

TEST_P(OrganSettingsTest, LoadsTheLengthsAndTakesTheOrganisationsCodeIntoTheRegistry)
{
    // OrganCode is empty at this point, so the "1234" of this row is taken into Login() and
    // replaces "0000" in the registry.
    addOrgan(QStringLiteral("002"), QStringLiteral("1234"), 2, 3, 1);
    LoadOrganSettings();
    EXPECT_EQ(Login().OrganFirstLen, 2);
    EXPECT_EQ(Login().OrganLastLen, 3);
    EXPECT_EQ(Login().OrganPinyinFlag, 1);
    EXPECT_EQ(Login().OrganCode, QStringLiteral("1234"));
    EXPECT_EQ(registryFlag(), QStringLiteral("1234"));
    // With an organisation present, no default row may be added beside it.
    EXPECT_EQ(count(db(), QStringLiteral("JBOrgan")), 1);
}

TEST_P(OrganSettingsTest, AKnownCodeIsKeptAndTheRegistryLeftAlone)
{
    addOrgan(QStringLiteral("002"), QStringLiteral("1234"), 1, 0, 2);
    // A code that is already set wins over the "1234" in the table and suppresses the registry
    // update, while the lengths and the flag are still loaded from the row.
    Login().OrganCode = QStringLiteral("1500");
    LoadOrganSettings();
    EXPECT_EQ(Login().OrganCode, QStringLiteral("1500"));
    EXPECT_EQ(Login().OrganPinyinFlag, 2);
    EXPECT_EQ(registryFlag(), QStringLiteral("0000"));
}

TEST_P(OrganSettingsTest, WithoutACodeTheDefaultOrganisationIsCreatedOrCompleted)
{
    // JBOrgan is empty here, so a default organisation 001 with the code 1111 is inserted, and
    // that code also goes into Login() and the registry.
    LoadOrganSettings();
    EXPECT_EQ(Login().OrganCode, QStringLiteral("1111"));
    EXPECT_EQ(registryFlag(), QStringLiteral("1111"));
    const Dataset organ = db().query(QStringLiteral("Select OrganNO, OrganCode, OrganName From JBOrgan"));
    ASSERT_EQ(organ.rowCount(), 1);
    EXPECT_EQ(organ.text(QStringLiteral("OrganNO")), QStringLiteral("001"));
    EXPECT_EQ(organ.text(QStringLiteral("OrganCode")), QStringLiteral("1111"));
    EXPECT_EQ(organ.text(QStringLiteral("OrganName")), QStringLiteral("Tavro"));

    // An organisation row without a code gets the code instead of a second row beside it.
    db().exec(QStringLiteral("Update JBOrgan Set OrganCode='', FirstLen=4"));
    // Without this the code 1111 from the first load would count as known, and the row would not
    // be completed.
    Login().OrganCode.clear();
    LoadOrganSettings();
    EXPECT_EQ(Login().OrganCode, QStringLiteral("1111"));
    // The 4 set by the update above shows that the existing row was read and kept, not replaced by
    // a new default one.
    EXPECT_EQ(Login().OrganFirstLen, 4);
    EXPECT_EQ(count(db(), QStringLiteral("JBOrgan")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("Select OrganCode From JBOrgan")).toString(), QStringLiteral("1111"));
}

TEST_P(OrganSettingsTest, AnOlderTableWithoutTheLengthsLeavesThemAtZero)
{
    Connection &old = otherDatabase(true);
    old.exec(QStringLiteral("CREATE TABLE JBOrgan (OrganNO VARCHAR(20), OrganCode VARCHAR(10), OrganName VARCHAR(100))"));
    old.exec(QStringLiteral("Insert Into JBOrgan Values ('001', '1300', 'Old')"));
    // Moves the connection that LoadOrganSettings reads from to the old database. The registry row
    // is still found, because it goes by the account number and not by the open database.
    DMFM().PADOConnetion1.open(tavro::test::paramsFor(engine(), old.currentDatabase()));
    Login().OrganFirstLen = 5;  // left from the account set opened before
    Login().OrganLastLen = 6;
    Login().OrganPinyinFlag = 1;
    LoadOrganSettings();
    // The missing columns have to reset the three values to zero; keeping the 5, 6 and 1 would
    // apply the settings of another account set to this one.
    EXPECT_EQ(Login().OrganFirstLen, 0);
    EXPECT_EQ(Login().OrganLastLen, 0);
    EXPECT_EQ(Login().OrganPinyinFlag, 0);
    EXPECT_EQ(Login().OrganCode, QStringLiteral("1300"));
    EXPECT_EQ(registryFlag(), QStringLiteral("1300"));
}

TEST_P(OrganSettingsTest, AFailureLeavesTheCodeEmptyAndNothingWritten)
{
    // This database has no JBOrgan table at all, so the load fails with an error, unlike the older
    // table above, which just lacks some columns.
    Connection &bare = otherDatabase(true);
    DMFM().PADOConnetion1.open(tavro::test::paramsFor(engine(), bare.currentDatabase()));
    EXPECT_THROW(LoadOrganSettings(), DbError);
    EXPECT_TRUE(Login().OrganCode.isEmpty());
    // The registry still holds its starting value, so nothing may be written there before the
    // organisation has been read successfully.
    EXPECT_EQ(registryFlag(), QStringLiteral("0000"));
}

TAVRO_INSTANTIATE_ENGINES(OrganSettingsTest);

} // namespace
