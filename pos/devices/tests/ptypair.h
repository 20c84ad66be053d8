#pragma once

// A pair of connected pseudo-terminals (socat): the till writes to one end as to a serial port or
// printer device, the test reads what arrived at the other.

#include <QByteArray>
#include <QString>

namespace tavro::test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_pid > 0 && m_fd >= 0; }
    QString device() const { return m_device; }   // the end the till writes to
    // Everything that arrived, once at least `atLeast` bytes came or the line stayed quiet.
    QByteArray read(int atLeast = 1, int quietMs = 300);

private:
    QString m_folder, m_device, m_peer;
    long m_pid = -1;
    int m_fd = -1;
};

// The ini file of a test till: every device switch and port written as given.
void writeHardware(const QString &iniFile, std::initializer_list<std::pair<const char *, QString>> keys);

} // namespace tavro::test
