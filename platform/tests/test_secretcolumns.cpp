#include "tavro/platform/dberror.h"
#include "tavro/platform/passwordhash.h"
#include "tavro/platform/scrambler.h"
#include "tavro/platform/secretcolumns.h"
#include "tavro/test/programfolder.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavro;

namespace {

// The program's own sources (not its tests), as "path:line" and the line.
QList<QPair<QString, QString>> sourceLines()
{
    QList<QPair<QString, QString>> out;
    const QString root = tavro::test::besideProgram(TAVRO_SOURCE_ROOT);
    for (const char *folder : {"platform", "database", "services", "backoffice", "pos", "keyboard"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            if (rel.contains(QLatin1String("/tests/")) || rel.contains(QLatin1String("testsupport/")))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            int n = 0;
            while (!f.atEnd()) {
                ++n;
                out.append({rel + QLatin1Char(':') + QString::number(n), QString::fromUtf8(f.readLine())});
            }
        }
    }
    return out;
}

} // namespace

// Whatever the program stores through its scrambler or a password hash goes through the secret
// columns' own routines, naming its column, and that column is out of every guarded read's reach:
// a new writer of a credential cannot leave it readable by an operator's text. The settings files
// are no table, and keep their scrambled passwords as they are.
TEST(SecretColumns, EveryCredentialTheProgramWritesIsASecretColumn)
{
    static const QRegularExpression rawCall(QStringLiteral("(?<![A-Za-z_:])(?:ScrambleText|HashPassword)\\s*\\("));
    static const QRegularExpression namedCall(
        QStringLiteral("(ScrambledSecret|HashedSecret)\\s*\\(\\s*(?:QStringLiteral\\(\\s*)?\"(\\w+)\"\\s*\\)?\\s*,\\s*(?:QStringLiteral\\(\\s*)?\"(\\w+)\""));
    const QStringList routines{QStringLiteral("platform/src/scrambler.cpp"), QStringLiteral("platform/src/passwordhash.cpp"),
                               QStringLiteral("platform/src/secretcolumns.cpp"), QStringLiteral("platform/include/tavro/platform/scrambler.h"),
                               QStringLiteral("platform/include/tavro/platform/passwordhash.h")};
    int named = 0;
    for (const auto &[where, line] : sourceLines()) {
        if (routines.contains(where.section(QLatin1Char(':'), 0, 0)))
            continue;
        if (rawCall.match(line).hasMatch() && !line.contains(QLatin1String("WriteString(")))
            ADD_FAILURE() << "a credential stored without naming its column: " << where.toStdString() << ": " << line.trimmed().toStdString();
        for (auto it = namedCall.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ++named;
            EXPECT_TRUE(isSecretColumn(m.captured(2), m.captured(3))) << where.toStdString() << ": " << m.captured(2).toStdString() << "."
                                                                      << m.captured(3).toStdString() << " is not a secret column";
        }
    }
    // the operators', the cashiers', the web shop's, the gateway's, the WeChat client's and the merchant's
    EXPECT_GE(named, 6);
    // A column named at run time is checked there.
    EXPECT_THROW(ScrambledSecret(QStringLiteral("JBGoods"), QStringLiteral("GoodsName"), QStringLiteral("x")), DbError);
    EXPECT_THROW(HashedSecret(QStringLiteral("JBStore"), QStringLiteral("Password"), QStringLiteral("x")), DbError);
    EXPECT_EQ(UnscrambleText(ScrambledSecret(QStringLiteral("WXPaySet"), QStringLiteral("PartnerKey"), QStringLiteral("k1"))), QStringLiteral("k1"));
    EXPECT_TRUE(VerifyPassword(HashedSecret(QStringLiteral("qtcards"), QStringLiteral("PASSWORD"), QStringLiteral("p")), QStringLiteral("p")));
}
