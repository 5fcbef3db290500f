/*
 * Lists the user accounts in a grid and adds, changes or deletes them through the data module's
 * shared transaction. Adding and changing both prepare a record and hand it to editRow, which runs
 * the form, then commits or rolls back and reloads the grid. Rows are tracked by database key,
 * kept in the nickname cell, because row numbers can shift on a reload. Key 0 means that no user
 * is selected.
 */
#include "desktop/TfrmUtenti.h"

#include "archive/db/DbRecord.h"
#include "core/Interaction.h"
#include "archive/Tdm.h"
#include "desktop/TdlgUtenti.h"
#include "desktop/UserAccounts.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Used on failure paths. An error of the rollback itself is dropped so that the caller can still
// show its own message. It uses dm without a check, so callers must have made sure that it is set.
void rollback()
{
    try {
        dm->Transaction1().rollbackRetaining();
    } catch (const DbError &) {
    }
}
} // namespace

TfrmUtenti::TfrmUtenti(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUtenti"));
    setWindowTitle(QStringLiteral("Gestione Utenti"));
    resize(640, 420);

    auto *tools = new QToolBar(this);
    actElimina = tools->addAction(QStringLiteral("Elimina"), this, &TfrmUtenti::actEliminaExecute);
    actNuovo = tools->addAction(QStringLiteral("Nuovo utente"), this, &TfrmUtenti::actNuovoExecute);
    actModifica = tools->addAction(QStringLiteral("Modifica"), this, &TfrmUtenti::actModificaExecute);
    actAggiorna = tools->addAction(QStringLiteral("Aggiorna"), this, &TfrmUtenti::actAggiornaExecute);

    grid = new QTableWidget(0, 5, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("Abilitato"), QStringLiteral("Nickname"), QStringLiteral("Cognome"), QStringLiteral("Nome"),
         QStringLiteral("Ufficio")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { actModificaExecute(); });

    form = new TdlgUtenti(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tools);
    layout->addWidget(grid, 1);
    // Comes last because it fills the grid created above and selects the first row.
    actAggiornaExecute();
}

void TfrmUtenti::actAggiornaExecute()
{
    // Remembered before the cells are replaced, so the same user can be selected again even if the
    // list now has them on another row.
    const int64_t keep = currentId();
    const auto rows = UserAccounts::list();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const UserRow &u = rows[size_t(r)];
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled); // shown, not toggled here
        check->setCheckState(u.abilitato ? Qt::Checked : Qt::Unchecked);
        grid->setItem(r, ColAbilitato, check);
        auto *name = new QTableWidgetItem(u.username);
        // currentId and selectId read the key back from this cell, so each row needs it here.
        name->setData(Qt::UserRole, qlonglong(u.id));
        grid->setItem(r, ColNickname, name);
        grid->setItem(r, ColCognome, new QTableWidgetItem(u.cognome));
        grid->setItem(r, ColNome, new QTableWidgetItem(u.nome));
        grid->setItem(r, ColUfficio, new QTableWidgetItem(u.ufficio));
    }
    selectId(keep);
    // Nothing is current on the first fill, for example, so the commands get a row to work on.
    if (currentId() == 0 && grid->rowCount() > 0)
        grid->selectRow(0);
}

int64_t TfrmUtenti::currentId() const
{
    const int r = grid->currentRow();
    if (r < 0 || r >= grid->rowCount() || !grid->item(r, ColNickname))
        return 0;
    return grid->item(r, ColNickname)->data(Qt::UserRole).toLongLong();
}

// When no row carries the key, the selection stays as it was.
void TfrmUtenti::selectId(int64_t id)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->item(r, ColNickname) && grid->item(r, ColNickname)->data(Qt::UserRole).toLongLong() == id) {
            grid->selectRow(r);
            return;
        }
    }
}

// Expects a record that the caller has already put into append or edit state. The form works on
// that record directly, and its result decides between post with commit and cancel with rollback.
// A database error in either branch is rolled back and shown, and the grid is reloaded in every
// case.
void TfrmUtenti::editRow(DbRecord &row)
{
    form->setRecord(&row);
    const bool ok = form->exec() == QDialog::Accepted;
    try {
        if (ok) {
            // A record already in Browse state is not posted again, but the transaction is still
            // committed.
            if (row.state() != DbRecord::State::Browse)
                row.post();
            dm->Transaction1().commitRetaining();
        } else {
            row.cancel(); // a new row was never written
            dm->Transaction1().rollbackRetaining();
        }
    } catch (const DbError &e) {
        rollback();
        userInteraction().warning(e.message());
    }
    // Taken from the record, not the grid, since a new user is not listed until the reload below.
    const int64_t id = row.key();
    actAggiornaExecute();
    if (ok)
        selectId(id);
}

void TfrmUtenti::actNuovoExecute()
{
    if (!dm)
        return;
    DbRecord row(dm->Transaction1(), QStringLiteral("UTENTI"));
    row.append();
    // New users start as enabled; the value is set before the form opens.
    row.setValue(QStringLiteral("ABILITATO"), QStringLiteral("S"));
    editRow(row);
}

void TfrmUtenti::actModificaExecute()
{
    const int64_t id = currentId();
    if (!dm || id == 0)
        return;
    try {
        DbRecord row(dm->Transaction1(), QStringLiteral("UTENTI"));
        // The list may be out of date. If the user no longer exists, reloading the grid is all
        // that is done.
        if (!row.locate(id)) {
            actAggiornaExecute();
            return;
        }
        // Tested before the record enters edit state, so a locked record is left untouched and the
        // form does not open.
        if (dm->RecordLocked(row))
            return;
        row.edit();
        editRow(row);
    } catch (const DbError &e) {
        rollback();
        userInteraction().warning(e.message());
    }
}

// Asks first, then reads the record again and tests it before deleting. A refused or failed
// deletion is rolled back and reported, and the list is reloaded after success and failure alike;
// the stops for the admin account and for a locked record leave the list as it is.
void TfrmUtenti::actEliminaExecute()
{
    const int64_t id = currentId();
    if (!dm || id == 0)
        return;
    if (!userInteraction().question(QStringLiteral("Si vuole eliminare l'utente selezionato ?")))
        return;
    try {
        DbRecord row(dm->Transaction1(), QStringLiteral("UTENTI"));
        if (!row.locate(id)) {
            actAggiornaExecute();
            return;
        }
        // Tests the name just read from the database, not the grid text, which may be older.
        if (UserAccounts::isAdminAccount(row.text(QStringLiteral("USERNAME")))) {
            userInteraction().warning(QStringLiteral("L'utente 'admin' non può essere eliminato"));
            return;
        }
        if (dm->RecordLocked(row))
            return;
        if (dm->deleteTableItems(QStringLiteral("UTENTI"), QStringLiteral("UTENTI_ID"), int(id))) {
            dm->Transaction1().commitRetaining();
        } else {
            rollback();
            userInteraction().warning(QStringLiteral("Impossibile eliminare l'utente selezionato."));
        }
    } catch (const DbError &e) {
        rollback();
        userInteraction().warning(e.message());
    }
    actAggiornaExecute();
}
