#pragma once

// A pseudo-terminal: the till writes to its terminal end as to a serial port or printer device,
// the test reads what arrived at the other end. The till writes before it returns, so what it
// wrote is there to read at once: no wait for the line to fall quiet.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tavro::test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_master >= 0 && m_terminal >= 0; }
    QString device() const { return m_device; }   // the end the till writes to
    // Output held as a device holds it by flow control (XOFF, a busy line): a write to the
    // terminal end waits until it is let go again.
    void holdOutput(bool held);
    // Everything written so far, once at least `atLeast` bytes came.
    QByteArray read(int atLeast = 1);

private:
    QString m_folder, m_device;
    int m_master = -1;
    int m_terminal = -1;   // held open so that the line keeps its raw settings between the till's opens
};

// A device that never answers: a pipe nobody opens to read (an open for writing waits for a
// reader), or a line whose output is held (a write waits). A case that asserts the till's own
// limit on a write passes a multiple of it as rescueAfterMs: after that the device answers after
// all (a reader comes, the line is let go), so a till that overstays its limit fails the bound
// instead of hanging, and rescued() says whether that was needed. Without it the device answers
// only when told.
class SilentDevice {
public:
    enum Kind { UnreadPipe, HeldLine };
    explicit SilentDevice(Kind kind, int rescueAfterMs = -1);
    ~SilentDevice();
    SilentDevice(const SilentDevice &) = delete;
    SilentDevice &operator=(const SilentDevice &) = delete;
    bool ok() const;
    QString device() const;
    bool rescued() const { return m_rescued.load(); }
    // Answers from now on, as a printer that comes back (the test's own rescue, not counted by
    // rescued()).
    void answer();
    // What the device took since it answers; nothing when it never did.
    QByteArray arrived();
    static const char *name(Kind kind) { return kind == UnreadPipe ? "a pipe nobody reads" : "a line held by flow control"; }

private:
    void rescue();
    void letGo();
    std::unique_ptr<PtyPair> m_line;
    QString m_folder, m_pipe;
    int m_reader = -1;
    std::atomic<bool> m_rescued{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_rescuer;
};

// The ini file of a test till: every device switch and port written as given.
void writeHardware(const QString &iniFile, std::initializer_list<std::pair<const char *, QString>> keys);

} // namespace tavro::test
