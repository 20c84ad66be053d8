#pragma once

// Download of base data from the account database into the till's local database, by the
// change numbers (DownLogNo) every writer of a downloadable row raises. Each table is replaced in
// one local transaction together with its mark, so a failed or killed download leaves every
// table either as it was or complete, and a mark never runs ahead of its rows.

#include "tavro/platform/connection.h"

#include <QThread>
#include <QString>
#include <functional>

namespace tavro::pos {

enum class DownloadMode { Incremental = 1, Whole = 2 };

class Downloader {
public:
    // step(message) is called as each group of tables starts (progress); tableError(text) for a
    // table whose rows could not be written (the download goes on with the next table).
    using Step = std::function<void(const QString &message)>;
    using TableError = std::function<void(const QString &text)>;

    Downloader(Connection &server, Connection &local);
    void setStep(Step s) { m_step = std::move(s); }
    void setTableError(TableError e) { m_tableError = std::move(e); }

    // The whole download in its fixed table order. A copy downloaded from the set before a restore
    // replaced it is downloaded whole, whatever mode asks: the restore took rows back under
    // change numbers the copy's marks have passed. The set and its restores are recorded in the
    // copy once a download went through.
    void DownloadBaseData(DownloadMode mode, bool withPromotions);
    // One table by change number (key field: the rows the fetched ones replace).
    void DownloadTable(const QString &table, const QString &keyField, DownloadMode mode);
    // One table whose rows hang on goods (barcodes, colour and size groups).
    void DownloadGoodsChildTable(const QString &table, const QString &keyField, DownloadMode mode, const QString &goodsKey);
    // GoodsTemp := the goods changed since the JBGoods mark (incremental); empty for a whole run.
    void FillGoodsTemp(DownloadMode mode);
    // Replaces the local table by the server's.
    void DownloadWholeTable(const QString &table);
    void DownloadPromotions();

    // Rows fetched from the server so far (benchmarks, tests).
    qint64 rowsFetched() const { return m_rows; }

private:
    void downloadAll(DownloadMode mode, bool withPromotions);
    void step(const QString &message);
    void reportTableError(const QString &table, const QString &text);
    // Inserts every row of the server query into the local table; returns the last DownLogNo.
    qint64 copyRows(const QString &table, const QString &serverSql, const Params &params);

    Connection &m_server;
    Connection &m_local;
    Step m_step;
    TableError m_tableError;
    qint64 m_rows = 0;
    bool m_tableFailed = false;
};

// The download on the main thread's connections (start-up and the download options dialog).
void DownloadBaseData(DownloadMode mode, bool withPromotions, const Downloader::Step &step = {});

// The background download: its own pair of connections, opened with the settings of the main
// thread's, closed at its end. Clears blnDownloading when it ends, whatever the outcome.
class QTThread : public QThread {
    Q_OBJECT
public:
    QTThread(const ConnectParams &server, const ConnectParams &local, QObject *parent = nullptr);

signals:
    // Queued to the main thread: a table that could not be written, or the error that ended it.
    void tableFailed(const QString &text);
    void failed(const QString &text);

protected:
    void run() override;

private:
    ConnectParams m_server;
    ConnectParams m_local;
};

} // namespace tavro::pos
