/*
 * Builds the settings dialog in three tabs and moves values between its controls and the global
 * ActiveUser. The constructor creates the controls, wires their signals and ends with FormShow,
 * which fills them from ActiveUser. bOKClick works the other way: it tests the changed texts
 * through Tdm, writes them when none is refused, then copies the remaining values and closes. The
 * country preset just refills controls, so what it sets reaches ActiveUser through bOKClick like a
 * value typed by hand.
 */
#include "desktop/TdlgImpostazioni.h"

#include "core/Interaction.h"
#include "archive/TUser.h"
#include "archive/Tdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The parent owns the new box. The name becomes the Qt object name, by which findChild or a style
// sheet can reach the control.
QCheckBox *check(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QLineEdit *line(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Both limits are included. QSpinBox clamps what it is given: with the range 0 to 24 a stored 30
// is shown as 24, and OK then stores 24.
QSpinBox *spin(QWidget *parent, const char *name, int low, int high)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(low, high);
    return s;
}

// One string per line shown. The entry for "r" is split over two strings, so nine letters take ten
// lines.
const char *const legend[] = {"t=tempo di download", "d=data di download", "c=paese",
                              "v=numero di identificazione del veicolo", "r=numero di immatricolazione del",
                              "veicolo", "f=nome", "s=cognome", "n=numero di carta", "i=indice di carta"};
} // namespace

TdlgImpostazioni::TdlgImpostazioni(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgImpostazioni"));
    setWindowTitle(QStringLiteral("Impostazioni"));
    pages = new QTabWidget(this);

    // Azienda
    auto *azienda = new QWidget(pages);
    auto *fa = new QFormLayout(azienda);
    eRagSoc = line(azienda, "eRagSoc");
    eIndirizzo = line(azienda, "eIndirizzo");
    eCitta = line(azienda, "eCitta");
    fa->addRow(QStringLiteral("Ragione sociale:"), eRagSoc);
    fa->addRow(QStringLiteral("Indirizzo:"), eIndirizzo);
    fa->addRow(QStringLiteral("CAP-Città-Provincia:"), eCitta);
    // The tabs are numbered in the order of the addTab calls: this one is 0, the download tab 1
    // and the application tab 2. The page column of the table in bOKClick relies on those numbers,
    // so a moved or inserted tab must be followed there.
    pages->addTab(azienda, QStringLiteral("Azienda"));

    // Impostazioni del download
    auto *download = new QWidget(pages);
    auto *vu = new QGroupBox(QStringLiteral("Download dal VU"), download);
    auto *vl = new QVBoxLayout(vu);
    cbAttivita = check(vu, "cbAttivita", QStringLiteral("Attività"));
    cbEventi = check(vu, "cbEventi", QStringLiteral("Eventi e Anomalie"));
    cbSpeed = check(vu, "cbSpeed", QStringLiteral("Velocità dettagliata"));
    cbDatitecnici = check(vu, "cbDatitecnici", QStringLiteral("Dati tecnici"));
    cbDownCard = check(vu, "cbDownCard", QStringLiteral("Download della carta conducente"));
    cbDelfiles = check(vu, "cbDelfiles", QStringLiteral("Rimuovi i files dopo il download"));
    cbNoFirma = check(vu, "cbNoFirma", QStringLiteral("Disabilita controllo firma"));
    // The order of this list is the order of the boxes on screen, whatever order they were created
    // in.
    for (QCheckBox *c : {cbAttivita, cbEventi, cbSpeed, cbDatitecnici, cbDownCard, cbDelfiles, cbNoFirma})
        vl->addWidget(c);
    auto *dl = new QVBoxLayout(download);
    dl->addWidget(vu);
    dl->addStretch();
    pages->addTab(download, QStringLiteral("Impostazioni del download"));

    // Applicazione
    auto *app = new QWidget(pages);
    cbBackupDisabled = check(app, "cbBackupDisabled", QStringLiteral("Disabilita backup"));
    eBackupDir = line(app, "eBackupDir");
    bBackupDir = new QPushButton(QStringLiteral("..."), app);
    bBackupDir->setObjectName(QStringLiteral("bBackupDir"));
    // The chooser opens on the folder now in the field. An empty answer leaves the field as it
    // was, and a chosen folder is tested by bOKClick like typed text.
    connect(bBackupDir, &QPushButton::clicked, this, [this] {
        const QString dir = userInteraction().chooseFolder(QStringLiteral("Cartella di backup"), eBackupDir->text());
        if (!dir.isEmpty())
            eBackupDir->setText(dir);
    });
    auto *backupRow = new QHBoxLayout;
    backupRow->addWidget(eBackupDir, 1);
    backupRow->addWidget(bBackupDir);

    auto *night = new QGroupBox(QStringLiteral("Regolazione ore notturne"), app);
    auto *nf = new QFormLayout(night);
    seNotturnoIniz = spin(night, "seNotturnoIniz", 0, 24);
    seNotturnoFine = spin(night, "seNotturnoFine", 0, 24);
    nf->addRow(QStringLiteral("Inizio ore notturne:"), seNotturnoIniz);
    nf->addRow(QStringLiteral("Fine ore notturne:"), seNotturnoFine);

    auto *names = new QGroupBox(QStringLiteral("Nome file"), app);
    auto *nl = new QFormLayout(names);
    cbPaese1 = new QComboBox(names);
    cbPaese1->setObjectName(QStringLiteral("cbPaese1"));
    cbPaese1->addItems({QStringLiteral("Personalizzato"), QStringLiteral("Italia")});
    // activated is emitted when the user picks an entry, not when setCurrentIndex is called. That
    // lets FormShow select "Italia" without the preset overwriting the patterns and time zone
    // stored for the user.
    connect(cbPaese1, &QComboBox::activated, this, &TdlgImpostazioni::cbPaese1CloseUp);
    eFFileScheda = line(names, "eFFileScheda");
    eFFileVeicolo = line(names, "eFFileVeicolo");
    mLegenda = new QPlainTextEdit(names);
    mLegenda->setObjectName(QStringLiteral("mLegenda"));
    mLegenda->setReadOnly(true);
    QStringList legendLines;
    for (const char *l : legend)
        legendLines << QString::fromUtf8(l);
    mLegenda->setPlainText(legendLines.join(u'\n'));
    // Equal minimum and maximum pin the height, so the legend does not grow with the dialog.
    mLegenda->setMinimumHeight(165);
    mLegenda->setMaximumHeight(165);
    seFusoOrario = spin(names, "seFusoOrario", -12, 12);
    lbFusoOrario = new QLabel(names);
    lbFusoOrario->setObjectName(QStringLiteral("lbFusoOrario"));
    // valueChanged also comes from setValue, so the label follows the preset as well as the user's
    // own edits.
    connect(seFusoOrario, &QSpinBox::valueChanged, this, &TdlgImpostazioni::relabelFusoOrario);
    cbOraLegale = check(names, "cbOraLegale", QStringLiteral("Aggiorna automaticamente l'ora legale"));
    nl->addRow(QString(), cbPaese1);
    nl->addRow(QStringLiteral("Formato nome file della scheda"), eFFileScheda);
    nl->addRow(QStringLiteral("Formato nome file del veicolo"), eFFileVeicolo);
    nl->addRow(QString(), mLegenda);
    // The row takes the label widget rather than a string, because relabelFusoOrario changes its
    // text later.
    nl->addRow(lbFusoOrario, seFusoOrario);
    nl->addRow(QString(), cbOraLegale);

    eReportFooter = line(app, "eReportFooter");
    auto *al = new QFormLayout(app);
    al->addRow(QString(), cbBackupDisabled);
    al->addRow(QStringLiteral("Cartella di backup:"), backupRow);
    al->addRow(night);
    al->addRow(names);
    al->addRow(QStringLiteral("Descrizione ai piedi dei report:"), eReportFooter);
    pages->addTab(app, QStringLiteral("Applicazione"));

    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    // Enter in one of the text fields presses this button.
    bOK->setDefault(true);
    bAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    bAnnulla->setObjectName(QStringLiteral("bAnnulla"));
    connect(bOK, &QPushButton::clicked, this, &TdlgImpostazioni::bOKClick);
    connect(bAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOK);
    buttons->addWidget(bAnnulla);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(580, 700);
    // Must stay last: it writes to controls from all three tabs, and these pointers have no value
    // until they are created above.
    FormShow();
}

// Reads ActiveUser afresh each time, so a further call drops the edits not yet confirmed.
void TdlgImpostazioni::FormShow()
{
    pages->setCurrentIndex(0);
    const TUser &u = ActiveUser;
    eRagSoc->setText(u.RagSoc);
    eIndirizzo->setText(u.Indirizzo);
    eCitta->setText(u.Citta);
    cbAttivita->setChecked(u.VU_Attivita);
    cbEventi->setChecked(u.VU_Eventi);
    cbSpeed->setChecked(u.VU_Speed);
    cbDatitecnici->setChecked(u.VU_Datitecnici);
    cbDownCard->setChecked(u.VU_DownCard);
    cbDelfiles->setChecked(u.VU_Delfiles);
    cbNoFirma->setChecked(u.VU_NoFirma);
    cbBackupDisabled->setChecked(u.BackupDisabled);
    eBackupDir->setText(u.BackupDir);
    seNotturnoIniz->setValue(u.Notturno_Iniz);
    seNotturnoFine->setValue(u.Notturno_Fine);
    // -1 (never chosen) shows no preset
    cbPaese1->setCurrentIndex(u.Paese1 >= 0 && u.Paese1 < cbPaese1->count() ? u.Paese1 : -1);
    eFFileScheda->setText(u.FFileScheda);
    eFFileVeicolo->setText(u.FFileVeicolo);
    seFusoOrario->setValue(u.FusoOrario);
    cbOraLegale->setChecked(u.oraLegaleAbilitata);
    eReportFooter->setText(u.ReportFooter);
    // Called directly because setValue emits nothing when the value stays the same. A new spin box
    // already holds 0, so a stored 0 would otherwise leave the label blank.
    relabelFusoOrario();
}

// Works in two passes, testing first and writing after. If the fifth text is refused, the four
// before it have not been written either, nor has any check box or spin box.
void TdlgImpostazioni::bOKClick()
{
    // The texts are checked as the command line checks them, each only when it was changed (an
    // older value, or one that suits another seat's machine, does not block the rest). A refused
    // one keeps the dialog open on it.
    struct TextField {
        QLineEdit *edit;
        int page;
        const char *key;
        const char *caption;
    };
    // The rows are tested in this order and the first refusal ends the method, so the user hears
    // of one problem at a time. key is the name Tdm knows the setting by, page the tab that holds
    // the field.
    const TextField texts[] = {
        {eRagSoc, 0, "RAGSOC", "Ragione sociale"},
        {eIndirizzo, 0, "INDIRIZZO", "Indirizzo"},
        {eCitta, 0, "CITTA", "CAP-Città-Provincia"},
        {eBackupDir, 2, "BACKUPDIR", "Cartella di backup"},
        {eFFileScheda, 2, "NF_SCHEDA", "Formato nome file della scheda"},
        {eFFileVeicolo, 2, "NF_VEICOLO", "Formato nome file del veicolo"},
        {eReportFooter, 2, "REPORTFOOTER", "Descrizione ai piedi dei report"},
    };
    // Holds pointers into texts, which lives until the method returns, so they stay valid for the
    // writing loop.
    QList<const TextField *> changed;
    for (const TextField &t : texts) {
        const QString key = QLatin1String(t.key);
        // The comparison is with the text Tdm gives for the setting. An equal text is neither
        // tested nor written.
        if (t.edit->text() == Tdm::settingText(key))
            continue;
        // An empty reason means the text is accepted; otherwise it is shown after the field's
        // caption.
        if (const QString why = Tdm::settingProblem(key, t.edit->text()); !why.isEmpty()) {
            // The tab comes to the front before the focus is set, since a field on a hidden page
            // cannot take the keyboard. The warning comes last, so that closing it leaves the user
            // on the field.
            pages->setCurrentIndex(t.page);
            t.edit->setFocus();
            userInteraction().warning(QString::fromUtf8(t.caption) + QStringLiteral(": ") + why);
            return;
        }
        changed << &t;
    }
    // Reached when no changed text was refused.
    for (const TextField *t : changed)
        Tdm::setSettingText(QLatin1String(t->key), t->edit->text());

    // These values need no test: a check box gives true or false and the spin boxes keep to their
    // ranges. They are copied whether changed or not.
    TUser &u = ActiveUser;
    u.VU_Attivita = cbAttivita->isChecked();
    u.VU_Eventi = cbEventi->isChecked();
    u.VU_Speed = cbSpeed->isChecked();
    u.VU_Datitecnici = cbDatitecnici->isChecked();
    u.VU_DownCard = cbDownCard->isChecked();
    u.VU_Delfiles = cbDelfiles->isChecked();
    u.VU_NoFirma = cbNoFirma->isChecked();
    u.BackupDisabled = cbBackupDisabled->isChecked();
    u.Notturno_Iniz = seNotturnoIniz->value();
    u.Notturno_Fine = seNotturnoFine->value();
    // With no preset selected currentIndex is -1, so "never chosen" survives an OK. A stored index
    // outside the list, say 5, was shown as no selection and is also written back as -1.
    u.Paese1 = cbPaese1->currentIndex();
    u.FusoOrario = seFusoOrario->value();
    u.oraLegaleAbilitata = cbOraLegale->isChecked();
    // Comes after the writes, so whoever sees the dialog accepted finds the new values in
    // ActiveUser.
    accept();
}

void TdlgImpostazioni::cbPaese1CloseUp(int index)
{
    // The numbers follow the addItems call: 0 is "Personalizzato", 1 is "Italia". Changing the
    // order of the entries means changing this test.
    if (index != 1) // "Personalizzato"
        return;
    // Replaces whatever the two fields held. Editing them afterwards leaves the list on "Italia",
    // as nothing leads from the fields back to it.
    eFFileScheda->setText(QStringLiteral("C_d_t_f1_s_n.DDD"));
    eFFileVeicolo->setText(QStringLiteral("M_d_t_r_v.DDD"));
    seFusoOrario->setValue(1);
    cbOraLegale->setChecked(true);
}

// At 0 the label reads "Fuso Orario (UTC)"; at 1 or -1 it is plain "Fuso Orario".
void TdlgImpostazioni::relabelFusoOrario()
{
    lbFusoOrario->setText(seFusoOrario->value() == 0 ? QStringLiteral("Fuso Orario (UTC)") : QStringLiteral("Fuso Orario"));
}
