#pragma once

#include "tavro/platform/usererror.h"

#include <QString>

namespace tavro {

// The one exception type of data access. text() is what the user is shown; detail() carries the
// engine's own message for logs and tests.
class DbError : public UserError {
public:
    enum class Kind {
        General,      // any statement failure
        Connection,   // server unreachable, file missing or corrupt, connection lost
        DuplicateKey, // unique or primary key violated
        Conflict,     // optimistic write found no row matching the values it read
        Refused,      // a procedure refused; text() is the user message
        TimedOut,     // stopped by the time limit of a guarded read
        Faulted,      // a guarded read's text failed while it ran; text() is the user message
        Cancelled,    // a guarded read another session cancelled; text() is the user message
        Unavailable,  // a guarded read's own session could not be made or was lost; text() is the user message
    };

    explicit DbError(const QString &text, Kind kind = Kind::General, const QString &detail = {});

    const QString &detail() const { return m_detail; }
    Kind kind() const { return m_kind; }
    bool isDuplicateKey() const { return m_kind == Kind::DuplicateKey; }
    bool isConflict() const { return m_kind == Kind::Conflict; }
    // A read that did not run as written for a reason of its own (the guard refused or stopped it,
    // another session cancelled it, its session failed, a fault met as it ran, the connection):
    // text() says what happened. Only a text the engine could not compile is told otherwise.
    bool saysWhatHappened() const
    {
        return m_kind == Kind::Refused || m_kind == Kind::TimedOut || m_kind == Kind::Faulted || m_kind == Kind::Cancelled
            || m_kind == Kind::Unavailable || m_kind == Kind::Connection;
    }

private:
    QString m_detail;
    Kind m_kind;
};

} // namespace tavro
