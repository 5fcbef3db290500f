#pragma once
// Prepared statements of one attachment kept for reuse, keyed by their text. Preparing costs
// the engine far more than running a small statement, and a storage step runs the same few
// dozen statements for every file it imports: they are prepared once per attachment.
//
// A statement is lent out (CachedStatement) and comes back when the borrower lets it go:
// closed, its parameters null again, ready for the next borrower. One lent out and asked for
// again (a query nested in another of the same text) makes a second one. A statement the
// engine refused to run is not taken back. The attachment's owner clears the cache before it
// detaches or changes the schema; a statement out on loan then is freed by its borrower and
// never comes back.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class Statement;
class Transaction;

namespace StatementCacheDetail {
struct Pool;
}

// Gives a lent statement back to the cache it came from (or frees it when that cache was cleared).
struct StatementReturn {
    std::weak_ptr<StatementCacheDetail::Pool> pool;
    void operator()(Statement *q) const;
};
using CachedStatement = std::unique_ptr<Statement, StatementReturn>;

class StatementCache {
public:
    StatementCache();
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The statement of that text, prepared now or kept from an earlier use, running under
    // transaction (which must belong to the attachment the cache serves). Throws DbError.
    CachedStatement take(Transaction &transaction, const QString &sql);
    // Frees every kept statement; those out on loan are freed when given back.
    void clear();

    // Kept statements and preparations made since the cache started (tests, benchmarks).
    int size() const;
    uint64_t prepared() const;

private:
    std::shared_ptr<StatementCacheDetail::Pool> m_pool;
    uint64_t m_prepared = 0;
};
