#pragma once

// The devices on the till's counter. Their switches and ports are the [HardWareSet] keys of
// QTSet.ini; the named ports ("Com1".."Com4", "LPT1".."LPT3", the printer of a "USB|" entry)
// lead to device files through [Ports] of the same file (defaults: /dev/ttyS0.., /dev/lp0..).
// A device that fails tells the cashier and gives up; it never throws into the sale.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavro::pos {

// ---- ports
// A [HardWareSet] value of QTSet.ini.
QString HardwareSetting(const char *key);
// "Com1".."Com4" -> 1..4; anything else (also empty) is port 1.
int ComPortNumber(const QString &name);
// The device file behind a port name or printer name; for a printer of the machine ("USB|" +
// its name) its [Ports] entry, empty when it has none.
QString PortDevicePath(const QString &name);
// The longest a port may keep the till waiting for one write, open included: [HardWareSet]
// PortTimeOut in seconds, 5 when not set.
int PortTimeOutMs();
// Writes bytes to the device file of a port (created or replaced when it is a file; a printer's
// only when its device is there) within the time limit, so that a device that never answers (a
// pipe nobody reads, a line held by flow control) cannot hold the till. False with the reason in
// *error and the system's error number in *systemError.
bool WritePort(const QString &port, const QByteArray &bytes, QString *error, int *systemError = nullptr);
// The same; a failure is told as failure + "原因：" + the reason.
bool WritePort(const QString &port, const QByteArray &bytes, const QString &failure);
// The same; a failure is told as told(reason, system error number) makes it. A port already given
// up in the current PortWaits is not told again.
bool WritePort(const QString &port, const QByteArray &bytes, const std::function<QString(const QString &reason, int number)> &told);
// While one lives (the devices' round after a sale is saved), a port whose device did not answer
// within the limit is not waited for again: its further writes fail at once, untold, so a dead
// printer that also carries the drawer holds the till for one limit and says so once.
class PortWaits {
public:
    PortWaits();
    ~PortWaits();
    PortWaits(const PortWaits &) = delete;
    PortWaits &operator=(const PortWaits &) = delete;
    // The port's device did not answer in the round of the PortWaits living now.
    static bool givenUp(const QString &port);

private:
    friend bool WritePort(const QString &port, const QByteArray &bytes, QString *error, int *systemError);
    QStringList m_dead;   // the devices given up
    PortWaits *m_outer = nullptr;
};
// Text in the printers' and displays' code page (GB18030, of which code page 936 is a part).
QByteArray AnsiBytes(const QString &text);

// The display's serial line, as its driver offered it: reset, open at a rate, write.
class ComDriver {
public:
    void com_rest();
    bool com_init(int port, int baud);
    bool com_send(const QByteArray &bytes);
    bool isOpen() const;
    QString portName() const;   // the device open, empty when none
    ~ComDriver();

private:
    struct Impl;
    Impl *d = nullptr;
};
ComDriver &DisplayDriver();

// ---- customer pole display
// The baud rate of a model; 0 for a model whose port is never opened (unknown, "LCD-DSP430").
int DisplayBaudRate(const QString &model);
// The writes one amount makes on a model, in order (kind 1 due, 2 tendered, 3 change).
QList<QByteArray> DisplayCommands(const QString &model, int kind, double amount);
// Opens the display's port when [HardWareSet] HaveScreen is "Y"; a port that does not open is told.
void InitCustomerDisplay();
// Shows an amount when HaveScreen is "Y"; false when nothing reached the port.
bool ShowOnCustomerDisplay(int kind, double amount);

// ---- cash drawer
// "27+112+0+50+250" -> 1B 70 00 32 FA; a part that is not a number goes as its text.
QByteArray DrawerCommandBytes(const QString &command);
// Kicks the drawer by [HardWareSet]; false (after a message) when it could not.
bool OpenCashDrawer();
// Bytes unchanged to a printer as one job; false after "打开钱箱错误 " and the system's error.
bool SendRawToPrinter(const QString &printer, const QByteArray &bytes);

} // namespace tavro::pos
