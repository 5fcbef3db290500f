#pragma once
// The general settings: every control edits one field of ActiveUser. "OK" copies the controls
// back (the main window then saves those that changed in the archive); "Annulla" changes nothing.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TdlgImpostazioni : public QDialog {
    Q_OBJECT
public:
    explicit TdlgImpostazioni(QWidget *parent = nullptr);

    QTabWidget *pages;
    // "Azienda"
    QLineEdit *eRagSoc, *eIndirizzo, *eCitta;
    // "Impostazioni del download"
    QCheckBox *cbAttivita, *cbEventi, *cbSpeed, *cbDatitecnici, *cbDownCard, *cbDelfiles, *cbNoFirma;
    // "Applicazione"
    QCheckBox *cbBackupDisabled;
    QLineEdit *eBackupDir;
    QPushButton *bBackupDir;
    QSpinBox *seNotturnoIniz, *seNotturnoFine, *seFusoOrario;
    QComboBox *cbPaese1;
    QLineEdit *eFFileScheda, *eFFileVeicolo;
    QPlainTextEdit *mLegenda;
    QLabel *lbFusoOrario;
    QCheckBox *cbOraLegale;
    QLineEdit *eReportFooter;
    QPushButton *bOK, *bAnnulla;

    // Controls from ActiveUser, first page in front.
    void FormShow();
    // Controls into ActiveUser, then close with OK; a changed text the setting refuses is
    // shown ("Cartella di backup: serve un percorso assoluto, che inizi con /") and the dialog
    // stays open on it.
    void bOKClick();
    // The country preset chosen in the list: "Italia" fills the name patterns, the time zone
    // and summer time; "Personalizzato" changes nothing.
    void cbPaese1CloseUp(int index);
    void relabelFusoOrario();
};
