#pragma once
// The user form: edits one UTENTI row. The password boxes are not bound to the stored value:
// left empty they keep the row's password, filled in they replace it by the new one's hash.

#include <QDialog>

class DbRecord;
class QCheckBox;
class QLineEdit;
class QPushButton;

class TdlgUtenti : public QDialog {
    Q_OBJECT
public:
    explicit TdlgUtenti(QWidget *parent = nullptr);

    // The row to edit, already in edit or insert state; the boxes are filled from it. The
    // "admin" account's name and rights cannot be changed.
    void setRecord(DbRecord *row);

    QLineEdit *edUtente, *edPassword, *edConferma, *edCognome, *edNome, *edUfficio;
    QCheckBox *cbAbilitato, *cbAmministratore, *cbPubblicazione;
    QPushButton *bSalva, *bAnnulla;

    // "Salva": checks the boxes, writes them to the row and saves it; closes with OK only when
    // the archive took it.
    void bSalvaClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    DbRecord *m_row = nullptr;
};
