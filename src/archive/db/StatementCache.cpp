#include "archive/db/StatementCache.h"

#include "archive/db/Statement.h"
#include "archive/db/Transaction.h"

#include <unordered_map>

namespace {
// Bounds for a program that builds many texts (registers, reports): the storage's own
// statements fit many times over.
constexpr int MaxKept = 256;
constexpr size_t MaxKeptPerText = 4;
} // namespace

namespace StatementCacheDetail {
struct Pool {
    std::unordered_map<QString, std::vector<std::unique_ptr<Statement>>> idle;
    int kept = 0;
};
} // namespace StatementCacheDetail

using StatementCacheDetail::Pool;

void StatementReturn::operator()(Statement *q) const
{
    std::unique_ptr<Statement> owned(q);
    const std::shared_ptr<Pool> p = pool.lock();
    if (!p || !q || q->failed() || p->kept >= MaxKept)
        return;
    auto &list = p->idle[q->sql()];
    if (list.size() >= MaxKeptPerText)
        return;
    q->close();
    q->clearParameters();
    list.push_back(std::move(owned));
    ++p->kept;
}

StatementCache::StatementCache() : m_pool(std::make_shared<Pool>()) {}

StatementCache::~StatementCache() { clear(); }

CachedStatement StatementCache::take(Transaction &transaction, const QString &sql)
{
    const auto it = m_pool->idle.find(sql);
    if (it != m_pool->idle.end() && !it->second.empty()) {
        std::unique_ptr<Statement> q = std::move(it->second.back());
        it->second.pop_back();
        --m_pool->kept;
        q->setTransaction(transaction);
        return CachedStatement(q.release(), StatementReturn{m_pool});
    }
    auto q = std::make_unique<Statement>(transaction, sql);
    ++m_prepared;
    return CachedStatement(q.release(), StatementReturn{m_pool});
}

void StatementCache::clear()
{
    // A new pool: statements on loan find the old one gone and are freed, never kept.
    m_pool = std::make_shared<Pool>();
}

int StatementCache::size() const { return m_pool->kept; }

uint64_t StatementCache::prepared() const { return m_prepared; }
