#pragma once

#include "tavro/database/accountdb.h"
#include "tavro/pos/posdata.h"
#include "tavro/test/engines.h"

#include <QString>

namespace tavro::test {

// A till against a fresh account set on the engine of the parameter, registered as the POS set,
// with its own settings file and local database in a scratch folder. The till's program-wide state
// starts clean and is cleaned again afterwards.
class PosTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes [ConnectSet] for the test server and connects the till (conServer on the POS set).
    bool connectTill();
    // Opens the till's local database (the file of this test).
    void openLocal();
    // A shop with its store, and cashiers (code, password hash of "pw", rights) for the tests.
    void addShop(const QString &shopNo, const QString &shopCode, const QString &storeNo);
    void addCashier(const QString &cashierNo, const QString &code, const QString &shopNo, const QString &password,
                    double premiumRate = 0, const QList<int> &rights = {});

    // A further database of the test, dropped in TearDown.
    QString track(const QString &name)
    {
        extraDatabases << name;
        return name;
    }
    QStringList extraDatabases;
    // Marks database name as the tills' set in place of the test's own, and back.
    int switchTillsSet(const QString &name);
    void switchTillsSetBack(int registered);

    Connection &server() { return pos::DMFM().conServer; }
    // The server goes away under the connected till: the till's session ends and the set can no
    // longer be opened (on SQLite its file is moved away, on PostgreSQL its schema renamed).
    // serverBack undoes it; TearDown does too.
    void loseServer();
    void serverBack();
    Connection &local() { return pos::DMFM().conClient; }

    QString home;
    bool serverAway = false;
    QString iniFile;
    QString localFile;
    int accountNo = 0;
};

// Clears the till's program-wide values and closes its connections.
void resetTill();

// The till's side of a test set: dbName registered on conn as the tills' set (returns its
// registry number), the till pointed at iniFile and the engine's test server.
int registerTillsSet(Connection &conn, const QString &dbName);
void pointTillAt(Engine engine, const QString &iniFile);
// Writes [ConnectSet] for the engine's test server into the till's settings file and connects.
bool connectTillTo(Engine engine);
// The cashier signed in at the shop (its store) with an open shift.
bool openTillShift(const QString &shop, const QString &store, const QString &cashier, const QString &cashierName);

} // namespace tavro::test
