#pragma once

// A pseudo-terminal: the till writes to its terminal end as to a serial port or printer device,
// the test reads what arrived at the other end. The till writes before it returns, so what it
// wrote is there to read at once: no wait for the line to fall quiet.

#include <QByteArray>
#include <QString>

namespace tavro::test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_master >= 0 && m_terminal >= 0; }
    QString device() const { return m_device; }   // the end the till writes to
    // Everything written so far, once at least `atLeast` bytes came (or after five seconds).
    QByteArray read(int atLeast = 1);

private:
    QString m_folder, m_device;
    int m_master = -1;
    int m_terminal = -1;   // held open so that the line keeps its raw settings between the till's opens
};

// The ini file of a test till: every device switch and port written as given.
void writeHardware(const QString &iniFile, std::initializer_list<std::pair<const char *, QString>> keys);

} // namespace tavro::test
