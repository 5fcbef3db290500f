#pragma once
// The one error type of the database layer: the engine's message and the error codes of its
// status vector, so callers can test duplicate keys and lock conflicts exactly.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace Firebird {
class IStatus;
}

class DbError : public std::runtime_error {
public:
    // Engine codes callers test for.
    static constexpr intptr_t NoDup = 335544349;            // duplicate value in a unique index
    static constexpr intptr_t UniqueKeyViolation = 335544665; // primary or unique key violation
    static constexpr intptr_t LockConflict = 335544345;
    static constexpr intptr_t Deadlock = 335544336;
    static constexpr intptr_t UpdateConflict = 335544451;
    static constexpr intptr_t LockTimeout = 335544510;           // waited for a lock in vain
    static constexpr intptr_t ConcurrentTransaction = 335544878; // the transaction that holds the row
    static constexpr intptr_t ArithExcept = 335544321;
    static constexpr intptr_t StringTruncation = 335544914;

    explicit DbError(const QString &message, std::vector<intptr_t> codes = {}, int sqlCode = 0);

    // The engine's error status as an exception; context (e.g. the statement) is appended.
    static DbError fromStatus(const Firebird::IStatus *status, const QString &context = QString());

    const QString &message() const { return m_message; }
    // The engine's reason on one line, without the statement: what a user is told.
    QString reason() const;
    const std::vector<intptr_t> &codes() const { return m_codes; }
    // First engine code, 0 when the error did not come from the engine.
    intptr_t code() const { return m_codes.empty() ? 0 : m_codes.front(); }
    int sqlCode() const { return m_sqlCode; }
    bool hasCode(intptr_t c) const;
    bool hasAnyCode(std::initializer_list<intptr_t> list) const;
    bool isDuplicateKey() const { return hasAnyCode({NoDup, UniqueKeyViolation}); }
    // Another connection holds or has just changed the row: the unit of work may be run again.
    bool isLockConflict() const
    {
        return hasAnyCode({LockConflict, Deadlock, UpdateConflict, LockTimeout, ConcurrentTransaction});
    }

private:
    QString m_message;
    std::vector<intptr_t> m_codes;
    int m_sqlCode = 0;
};
