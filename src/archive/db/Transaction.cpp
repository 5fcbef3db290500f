/*
 * Wraps one Firebird transaction that starts lazily: the constructor only stores its arguments,
 * and start(), called directly or through handle(), builds the parameter block and opens it. m_tra
 * is null while nothing is active. commit() and rollback() clear it, so the next handle() opens a
 * new transaction, while the retaining forms keep the current one.
 */
#include "archive/db/Transaction.h"

#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "archive/db/FbApi.h"

using namespace Firebird;

Transaction::Transaction(Database &db, Mode mode) : m_db(db), m_mode(mode) {}

Transaction::~Transaction()
{
    if (m_tra) {
        FbStatus st;
        m_tra->rollback(st.w());
        // After a failed rollback the interface is still held, so it is released here. The status
        // is read by hand because an exception leaving a destructor would end the program.
        if (st.w()->getState() & IStatus::STATE_ERRORS)
            m_tra->release();
    }
}

void Transaction::start()
{
    if (m_tra)
        return;
    if (!m_db.handle())
        throw DbError(QStringLiteral("Archivio non aperto."));
    FbStatus st;
    FbRef<IXpbBuilder> tpb(fbMaster()->getUtilInterface()->getXpbBuilder(st.w(), IXpbBuilder::TPB, nullptr, 0));
    st.check("TPB");
    tpb->insertTag(st.w(), isc_tpb_write);
    if (m_mode == Mode::ReadCommittedNoWait || m_mode == Mode::ReadCommittedWait) {
        tpb->insertTag(st.w(), isc_tpb_read_committed);
        tpb->insertTag(st.w(), isc_tpb_rec_version);
        if (m_mode == Mode::ReadCommittedNoWait) {
            tpb->insertTag(st.w(), isc_tpb_nowait);
        } else {
            tpb->insertTag(st.w(), isc_tpb_wait);
            tpb->insertInt(st.w(), isc_tpb_lock_timeout, m_db.lockTimeout());
        }
    } else {
        tpb->insertTag(st.w(), isc_tpb_concurrency);
        tpb->insertTag(st.w(), isc_tpb_wait);
    }
    st.check("TPB");
    ITransaction *t = m_db.handle()->startTransaction(st.w(), tpb->getBufferLength(st.w()), tpb->getBuffer(st.w()));
    st.check("start transaction");
    m_tra = t;
}

ITransaction *Transaction::handle()
{
    start();
    return m_tra;
}

void Transaction::commit()
{
    if (!m_tra)
        return;
    FbStatus st;
    m_tra->commit(st.w()); // releases the interface on success
    st.check("commit");
    // Cleared only once the commit has succeeded: after a failure m_tra stays set, so rollback()
    // or the destructor can still end the transaction.
    m_tra = nullptr;
}

void Transaction::rollback()
{
    if (!m_tra)
        return;
    FbStatus st;
    m_tra->rollback(st.w());
    st.check("rollback");
    m_tra = nullptr;
}

void Transaction::commitRetaining()
{
    FbStatus st;
    // Unlike commit(), this starts a transaction when none is active.
    handle()->commitRetaining(st.w());
    st.check("commit retaining");
}

void Transaction::rollbackRetaining()
{
    FbStatus st;
    handle()->rollbackRetaining(st.w());
    st.check("rollback retaining");
}
