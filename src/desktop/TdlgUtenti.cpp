/*
 * Edits one user row through boxes that are not bound to it. setRecord copies the row into the
 * boxes and keeps the pointer; bSalvaClick checks the boxes, copies them back and lets
 * CheckUniqueIndex decide whether the dialog closes. The row belongs to the caller and has to
 * outlive the dialog's use of it. Until Salva passes its checks the row is untouched.
 */
#include "desktop/TdlgUtenti.h"

#include "core/Interaction.h"
#include "archive/Tdm.h"
#include "desktop/UserAccounts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// QLineEdit applies the length limit to text set by code too: with the default of 50, a stored
// value of 60 characters would appear as its first 50.
QLineEdit *box(QWidget *parent, const char *name, int maxLength = 50)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

// Counterpart of the comparisons with "S" in setRecord. Whatever is not "S" there, an empty field
// included, shows as unchecked and is written back as "N".
QString flag(bool on) { return on ? QStringLiteral("S") : QStringLiteral("N"); }
} // namespace

TdlgUtenti::TdlgUtenti(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgUtenti"));
    setWindowTitle(QStringLiteral("Scheda Utente"));
    setModal(true);

    edUtente = box(this, "edUtente");
    edPassword = box(this, "edPassword", 128);
    edPassword->setEchoMode(QLineEdit::Password);
    edConferma = box(this, "edConferma", 128);
    edConferma->setEchoMode(QLineEdit::Password);
    edCognome = box(this, "edCognome");
    edNome = box(this, "edNome");
    edUfficio = box(this, "edUfficio");
    cbAbilitato = new QCheckBox(QStringLiteral("Abilitato"), this);
    cbAbilitato->setObjectName(QStringLiteral("cbAbilitato"));
    cbAmministratore = new QCheckBox(QStringLiteral("Amministratore"), this);
    cbAmministratore->setObjectName(QStringLiteral("cbAmministratore"));
    cbPubblicazione = new QCheckBox(QStringLiteral("Pubblicazione dati"), this);
    cbPubblicazione->setObjectName(QStringLiteral("cbPubblicazione"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Utente *:"), edUtente);
    form->addRow(QStringLiteral("Password *:"), edPassword);
    form->addRow(QStringLiteral("Conferma Password *:"), edConferma);
    form->addRow(QStringLiteral("Cognome:"), edCognome);
    form->addRow(QStringLiteral("Nome:"), edNome);
    form->addRow(QStringLiteral("Ufficio *:"), edUfficio);
    form->addRow(QString(), cbAbilitato);
    form->addRow(QString(), cbAmministratore);
    form->addRow(QString(), cbPubblicazione);

    bSalva = new QPushButton(QStringLiteral("Salva"), this);
    bSalva->setObjectName(QStringLiteral("bSalva"));
    bAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    bAnnulla->setObjectName(QStringLiteral("bAnnulla"));
    // Enter moves between the boxes; only a click saves.
    for (QPushButton *b : {bSalva, bAnnulla}) {
        // A push button with either property on clicks itself when Enter is pressed while it has
        // the focus. With both off the key travels up to keyPressEvent, which moves the focus on.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(bSalva, &QPushButton::clicked, this, &TdlgUtenti::bSalvaClick);
    connect(bAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("* Il campo è obbligatorio."), this));
    buttons->addStretch();
    buttons->addWidget(bSalva);
    buttons->addWidget(bAnnulla);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void TdlgUtenti::setRecord(DbRecord *row)
{
    m_row = row;
    edUtente->setText(row->text(QStringLiteral("USERNAME")));
    // The stored password is never shown. Empty boxes mean "keep it", so text left from an earlier
    // row would replace this row's password on saving.
    edPassword->clear();
    edConferma->clear();
    edCognome->setText(row->text(QStringLiteral("COGNOME")));
    edNome->setText(row->text(QStringLiteral("NOME")));
    edUfficio->setText(row->text(QStringLiteral("UFFICIO")));
    cbAbilitato->setChecked(row->text(QStringLiteral("ABILITATO")) == u"S");
    cbAmministratore->setChecked(row->text(QStringLiteral("ISADMIN")) == u"S");
    cbPubblicazione->setChecked(row->text(QStringLiteral("CANPUBLISH")) == u"S");
    // The lock follows the name stored in the row, not the text in the box. Password, surname,
    // name and office stay editable, and the disabled boxes still hold their values, so
    // bSalvaClick writes those back unchanged.
    const bool locked = UserAccounts::isAdminAccount(row->text(QStringLiteral("USERNAME")));
    for (QWidget *w : std::initializer_list<QWidget *>{edUtente, cbAbilitato, cbAmministratore, cbPubblicazione})
        w->setEnabled(!locked);
    edUtente->setFocus();
}

void TdlgUtenti::bSalvaClick()
{
    if (!m_row || !dm)
        return;
    // A row without a stored password, such as a new user's, cannot leave the boxes empty; one
    // that has a password can.
    const bool passwordRequired = m_row->text(QStringLiteral("PASSWD")).isEmpty();
    const QStringList problems = UserAccounts::formProblems(edUtente->text(), edPassword->text(), edConferma->text(),
                                                            edUfficio->text(), passwordRequired);
    if (!problems.isEmpty()) {
        userInteraction().warning(QStringLiteral("Sono state rilevate le seguenti segnalazioni:\n") +
                                  problems.join(u'\n'));
        return;
    }
    // Any white space counts, tabs and a trailing blank included: "mario rossi" and "mario " are
    // both refused.
    static const QRegularExpression blank(QStringLiteral("\\s"));
    if (edUtente->text().contains(blank)) {
        userInteraction().warning(QStringLiteral("Utente non valido.\nEliminare eventuali spazi."));
        edUtente->setFocus();
        return;
    }
    // From here on the row itself changes. If a later step fails the dialog stays open with the
    // new values already in the row; another Salva overwrites them, but after Annulla the caller
    // must not take the row for unchanged.
    try {
        m_row->setValue(QStringLiteral("USERNAME"), edUtente->text());
        m_row->setValue(QStringLiteral("COGNOME"), edCognome->text());
        m_row->setValue(QStringLiteral("NOME"), edNome->text());
        m_row->setValue(QStringLiteral("UFFICIO"), edUfficio->text());
        m_row->setValue(QStringLiteral("ABILITATO"), flag(cbAbilitato->isChecked()));
        m_row->setValue(QStringLiteral("ISADMIN"), flag(cbAmministratore->isChecked()));
        m_row->setValue(QStringLiteral("CANPUBLISH"), flag(cbPubblicazione->isChecked()));
        // The short-circuit matters: with an empty box setPassword is not called and the old hash
        // survives. A failed hash stops here, before a key is drawn or anything is saved.
        if (!edPassword->text().isEmpty() && !UserAccounts::setPassword(*m_row, edPassword->text())) {
            userInteraction().warning(QStringLiteral("Impossibile calcolare l'impronta della password."));
            return;
        }
        // The key comes from its generator before the insert, as for every user row.
        if (m_row->state() == DbRecord::State::Insert && m_row->key() == 0) {
            const int64_t id = dm->GetGenerator(QStringLiteral("GEN_UTENTI_ID"), 1);
            if (id > 0) // else the before-insert trigger gives it
                m_row->setValue(QStringLiteral("UTENTI_ID"), id);
        }
    } catch (const DbError &e) {
        userInteraction().warning(e.message());
        return;
    }
    // A refusal leaves the dialog open with its boxes as they were, ready for a correction.
    if (dm->CheckUniqueIndex(*m_row, true))
        accept();
}

void TdlgUtenti::keyPressEvent(QKeyEvent *e)
{
    // Both the main Enter and the keypad one are consumed here, so QDialog's own handling of them
    // does not run. Other keys go to the base class, which keeps Esc closing the dialog.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}
