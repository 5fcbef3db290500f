/*
 * Asks for a user name and password in a modal dialog and hands them to UserAccounts::login, which
 * makes the decision. The constructor wires OK to bOKClick and the cancel button to reject; the
 * dialog is accepted only from bOKClick, after a result of Ok.
 */
#include "desktop/TdlgUserLogin.h"

#include "core/Interaction.h"
#include "desktop/UserAccounts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgUserLogin::TdlgUserLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgUserLogin"));
    setProperty("rememberLayout", false); // sized by its fields
    setWindowTitle(QStringLiteral("Login Utente"));
    setModal(true);

    auto *title = new QLabel(QStringLiteral("Login Utente"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);

    edUserName = new QLineEdit(this);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    auto *userRow = new QHBoxLayout;
    userRow->addWidget(edUserName, 1);
    userRow->addWidget(new QLabel(QStringLiteral("(default: admin)"), this));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nome utente"), userRow);
    form->addRow(QStringLiteral("Password"), edPassword);

    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setDefault(true);
    bAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    bAnnulla->setObjectName(QStringLiteral("bAnnulla"));
    auto *buttons = new QDialogButtonBox(this);
    // The roles let the button box arrange the two buttons in the platform's usual order; what
    // they do is set by the connections below.
    buttons->addButton(bOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(bAnnulla, QDialogButtonBox::RejectRole);
    // OK is judged by bOKClick, not by the button box.
    disconnect(buttons, nullptr, this, nullptr);
    connect(bOK, &QPushButton::clicked, this, &TdlgUserLogin::bOKClick);
    connect(bAnnulla, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setMinimumWidth(380);
    edUserName->setFocus();
}

// The texts are passed exactly as typed, empty ones included, so any rule about them belongs to
// UserAccounts::login. After a refusal the warning is built from the result code, and both boxes
// keep their contents for the next attempt.
void TdlgUserLogin::bOKClick()
{
    const auto r = UserAccounts::login(edUserName->text(), edPassword->text());
    if (r == UserAccounts::LoginResult::Ok) {
        accept();
        return;
    }
    userInteraction().warning(UserAccounts::loginMessage(r));
}
