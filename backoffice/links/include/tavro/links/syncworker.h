#pragma once

// The web-shop sync worker: the scheduled goods upload and order download, run silently on a
// thread of their own with connections of their own.

#include "tavro/platform/connection.h"

#include <QThread>
#include <optional>

namespace tavro::links {

class QTThread : public QThread {
    Q_OBJECT
public:
    QTThread(int goodsJob, int orderJob, ConnectParams account, QString iniPath, QString organCode);

protected:
    void run() override;

private:
    int m_goodsJob;
    int m_orderJob;
    ConnectParams m_account;
    QString m_iniPath;
    QString m_organCode;
};

// Starts a worker for the due jobs (1 = run it) and returns it; it frees itself when done.
// Login().B2CSyncBusy is set here and cleared on the user-interface thread when the worker
// ends; each job's due flag is cleared there when the job ends. The account database is the
// shared connection's unless account is given. With createSuspended the caller starts it.
QTThread *RunB2CSyncThread(bool createSuspended, int goodsJob, int orderJob,
                           const std::optional<ConnectParams> &account = std::nullopt);

} // namespace tavro::links
