#pragma once

#include "tavro/core/loginstate.h"
#include "tavro/core/printing.h"
#include "tavro/core/proandfunc.h"
#include "tavro/database/accountdb.h"
#include "tavro/test/datasets.h"
#include "tavro/test/engines.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/pdftext.h"
#include "tavro/report/engine.h"
#include "tavro/widgets/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tavro::coretest {

// One step of the test child's "work" command (another back office working in a set): it saves a
// user coded code when the flag file appears; answers the lines it reported up to "done".
inline QStringList workStep(test::ForkedChild &child, const QString &flag, const QString &code)
{
    {
        QFile f(flag + QStringLiteral(".part"));
        if (f.open(QIODevice::WriteOnly))
            f.write(code.toUtf8());
    }
    QFile::rename(flag + QStringLiteral(".part"), flag);
    QStringList lines;
    for (;;) {
        const QString line = QString::fromUtf8(child.waitForLine()).trimmed();
        if (line.isEmpty() || line == QLatin1String("done"))
            return lines;
        lines << line;
    }
}

using tavro::test::datasetOf;
using tavro::test::fileBytes;

// Runs queued calls and pending deletions.
inline void pumpEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The boxes a session's windows show, recorded in one place instead of shown. What the case reads
// of them it has seen: all of them through texts(), the last one through last(). A box of any kind
// (error, warning, hint or question) the case never read, whether still recorded or cleared away
// unread, is one nobody asked for (unread()), which the main window's fixture fails on at the end
// of a case.
class BoxRecord : public tavro::RecordingScope {
public:
    QStringList texts() const
    {
        m_seen = shown.size();
        return RecordingPresenter::texts();
    }
    const MessageBoxRequest &last() const
    {
        if (!shown.isEmpty())
            m_lastSeen.insert(shown.size() - 1);
        return RecordingPresenter::last();
    }
    void clear()
    {
        m_unread += unreadNow();
        m_seen = 0;
        m_lastSeen.clear();
        RecordingPresenter::clear();
    }
    QStringList unread() const { return m_unread + unreadNow(); }

private:
    QStringList unreadNow() const
    {
        QStringList out;
        for (qsizetype i = m_seen; i < shown.size(); ++i)
            if (!m_lastSeen.contains(i))
                out << shown.at(i).caption + QLatin1Char(' ') + shown.at(i).text;
        return out;
    }
    mutable qsizetype m_seen = 0;
    mutable QSet<qsizetype> m_lastSeen;
    QStringList m_unread;
};

// A session on an account database with the real schema on the engine under test; the shared connection DMFM
// works on it, and message boxes are recorded instead of shown.
class SessionTest : public tavro::test::EngineTest {
protected:
    void SetUp() override
    {
        // Before the connection opens: it registers the SQL functions that exist then.
        db::init();
        // Cases start from a copy of one prepared set; the schema tests migrate their own.
        // TAVRO_TEST_PREPARED=migrated: every case loads the shipped rows itself (to compare).
        m_start = qEnvironmentVariable("TAVRO_TEST_PREPARED") == QLatin1String("migrated") ? StartSet::Migrated : startSet();
        // The fixture's own tables go into the prepared set under a kind of their own.
        const QString own = fixtureTables().isEmpty() ? QString() : QLatin1Char('+') + fixtureTables();
        switch (m_start) {
        case StartSet::Migrated:
            SetUpPrepared(QStringLiteral("migrated") + own, [&](Connection &c) {
                db::migrate(c);
                makeFixtureTables(c);
            });
            break;
        case StartSet::Modules:
            SetUpPrepared(QStringLiteral("modules") + own, [&](Connection &c) {
                db::migrate(c);
                db::loadModuleStore(c);
                makeFixtureTables(c);
            });
            break;
        case StartSet::Shipped:
            SetUpPrepared(QStringLiteral("shipped") + own, [&](Connection &c) {
                db::migrate(c);
                db::loadModuleStore(c);
                db::loadDefaultReports(c);
                makeFixtureTables(c);
            });
            break;
        }
        if (IsSkipped())
            return;
        // The program's home lives in this process's scratch folder; its Data folder is the
        // embedded engine's test folder, so that routines connecting by server name find the
        // test's account sets.
        const QString home = tavro::test::scratchFolder() + QStringLiteral("/home");
        QDir().mkpath(home);
        if (!QFileInfo::exists(home + QStringLiteral("/Data")))
            QFile::link(tavro::test::paramsFor(tavro::test::Engine::SQLite).dataFolder, home + QStringLiteral("/Data"));
        qputenv("TAVRO_HOME", home.toUtf8());
        db::init();
        core::DMFM().ServerDatabase = tavro::test::paramsFor(engine()).pgDatabase;
        core::DMFM().PADOConnetion1.open(tavro::test::paramsFor(engine(), dbName));
    }

    void TearDown() override
    {
        for (auto &c : m_extra)
            c->close();
        core::DMFM().PADOConnetion1.close();
        for (const QString &name : m_extraNames) {
            try {
                conn->dropDatabase(name);
            } catch (const DbError &) {
            }
        }
        tavro::test::EngineTest::TearDown();
    }

    Connection &db() { return core::DMFM().PADOConnetion1; }

    // What a case's set holds when it starts: the migrated schema, plus the shipped module SQL
    // texts, plus the default print templates. A fixture whose every case loads them says so
    // here, and its cases copy a set that the shipped loaders made once instead of loading their
    // own (the loaders' own tests still load into a migrated set).
    enum class StartSet { Migrated, Modules, Shipped };
    virtual StartSet startSet() const { return StartSet::Migrated; }
    // Tables of the fixture's own (not the product's) that every case needs, made once in the
    // prepared set: a table made per case changes the set's shape, which makes the next case's
    // database afresh on PostgreSQL. fixtureTables names them (it names the prepared kind too);
    // makeFixtureTables makes them, on either engine.
    virtual QString fixtureTables() const { return QString(); }
    virtual void makeFixtureTables(Connection &c) { Q_UNUSED(c); }

    // The shipped module SQL texts in the case's set: loaded here unless the set started with them.
    void loadShippedModules()
    {
        if (m_start == StartSet::Migrated)
            db::loadModuleStore(db());
    }
    // The shipped print templates likewise.
    void loadShippedReports()
    {
        if (m_start != StartSet::Shipped)
            db::loadDefaultReports(db());
    }

    // Another account database on the same server, with the schema unless bare; dropped at the end.
    Connection &otherDatabase(bool bare = false)
    {
        const QString name = tavro::test::uniqueDatabaseName(QStringLiteral("o"));
        conn->createDatabase(name);
        m_extraNames << name;
        auto c = std::make_unique<Connection>();
        c->open(tavro::test::paramsFor(engine(), name));
        if (!bare)
            db::migrate(*c);
        m_extra.push_back(std::move(c));
        return *m_extra.back();
    }
    // Names a database for the test to create itself; dropped at the end.
    QString scratchDatabaseName()
    {
        const QString name = tavro::test::uniqueDatabaseName(QStringLiteral("s"));
        m_extraNames << name;
        return name;
    }

    static int count(Connection &c, const QString &table)
    {
        return c.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }

    BoxRecord messages;

private:
    StartSet m_start = StartSet::Migrated;
    std::vector<std::unique_ptr<Connection>> m_extra;
    QStringList m_extraNames;
};

// The text of the PDF a print makes through the program's printer (one copy and no preview) as
// pdftotext lays it out, and its words.
inline QString printedPdfText(const std::function<void()> &print, const QString &file)
{
    QFile::remove(file);
    core::Login().AccPrintPreview = false;
    auto previous = core::setDirectPrinter([&](const report::RenderedReport &r) { r.writePdf(file); });
    print();
    core::setDirectPrinter(previous);
    return QFile::exists(file) ? test::pdfText(file) : QString();
}
inline QStringList printedPdfWords(const std::function<void()> &print, const QString &file)
{
    return printedPdfText(print, file).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// 查看成本价 and 查看进货价 for an operator: the figures read for him come whole.
inline void grantPriceViews(Connection &c, const QString &userNo)
{
    for (const char *pseudoModule : {"CostPriceView", "BPriceView"})
        c.exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT ?, ModuleId, '01' FROM XTModule WHERE ModuleNo=?"),
               Params{userNo, QString::fromLatin1(pseudoModule)});
}

// The texts of every page that print sends to the printer (no printer involved).
inline QStringList printedPageTexts(const std::function<void()> &print)
{
    QStringList printed;
    auto previous = core::setDirectPrinter([&](const report::RenderedReport &rendered) {
        for (int page = 0; page < rendered.pageCount(); ++page)
            printed += rendered.pageTexts(page);
    });
    print();
    core::setDirectPrinter(previous);
    return printed;
}

} // namespace tavro::coretest
