/*
 * Lets the user pick a driver and a period, runs the infringement analysis with its review, and
 * shows the result as one row per section plus a line of totals. The driver list is read at
 * construction, and each entry carries the card data a run needs. Esegui is the centre: it checks
 * the input, clears the old result, fills m_tables through reportViolazioni and hands it the
 * engine frxRep1() for the report. The preview shows that same engine, so the output buttons are
 * enabled only after a run that prepared a report.
 */
#include "desktop/TdlgViolazioniConducente.h"

#include "analysis/AnalysisEngine.h"
#include "archive/Tdm.h"
#include "core/AppPaths.h"
#include "core/Interaction.h"
#include "core/UserSettings.h"
#include "desktop/PeriodBox.h"
#include "desktop/TdlgSelectItemsViolazioni.h"
#include "desktop/TfrmPreview.h"
#include "reports/ReportOutputs.h"
#include "reports/ReportViolazioni.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Amounts stay whole cents until they are displayed, so sums carry no rounding error; 12345 gives
// "123,45 €".
QString euro(int64_t cents)
{
    return QStringLiteral("%1 €").arg(QLocale(QLocale::Italian).toString(double(cents) / 100.0, 'f', 2));
}
} // namespace

TdlgViolazioniConducente::TdlgViolazioniConducente(AnalysisEngine &engine, QWidget *parent)
    : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("dlgViolazioniConducente"));
    setWindowTitle(QStringLiteral("Violazioni conducente"));
    resize(820, 560);

    cbDriver = new QComboBox(this);
    cbDriver->setObjectName(QStringLiteral("cbDriver"));
    cbDriver->setMinimumWidth(420);
    period = new PeriodBox(this);
    // Both fields belong to the PeriodBox; these members are second names for them, kept so that
    // callers can reach the dates directly.
    edDal = period->eDal;
    edAl = period->eAl;
    edDal->setObjectName(QStringLiteral("edDal"));
    edAl->setObjectName(QStringLiteral("edAl"));
    edAl->edit->setPlaceholderText(QStringLiteral("vuoto: fino all'ultimo scarico"));
    // The minimum width is measured from the hint in the current font, so the note about the empty
    // end date is not cut off.
    edAl->edit->setMinimumWidth(edAl->edit->fontMetrics().horizontalAdvance(edAl->edit->placeholderText()) + 16);
    btnEsegui = new QPushButton(QStringLiteral("Esegui"), this);
    btnEsegui->setObjectName(QStringLiteral("btnEsegui"));
    btnEsegui->setDefault(true);
    connect(btnEsegui, &QPushButton::clicked, this, [this] { Esegui(); });

    btnAnteprima = new QPushButton(QStringLiteral("Anteprima"), this);
    btnAnteprima->setObjectName(QStringLiteral("btnAnteprima"));
    btnSalvaPdf = new QPushButton(QStringLiteral("Salva PDF"), this);
    btnSalvaPdf->setObjectName(QStringLiteral("btnSalvaPdf"));
    btnSalvaExcel = new QPushButton(QStringLiteral("Salva Excel"), this);
    btnSalvaExcel->setObjectName(QStringLiteral("btnSalvaExcel"));
    connect(btnAnteprima, &QPushButton::clicked, this, [this] { Anteprima(); });
    connect(btnSalvaPdf, &QPushButton::clicked, this, [this] { SalvaPdf(); });
    connect(btnSalvaExcel, &QPushButton::clicked, this, [this] { SalvaExcel(); });
    // Nothing can be previewed or saved until Esegui has prepared a report.
    enableOutputs(false);

    gridRiepilogo = new QTableWidget(0, 4, this);
    gridRiepilogo->setObjectName(QStringLiteral("gridRiepilogo"));
    gridRiepilogo->setHorizontalHeaderLabels(
        {QStringLiteral("Sezione"), QStringLiteral("Violazioni"), QStringLiteral("Sanzioni"), QStringLiteral("Punti")});
    gridRiepilogo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridRiepilogo->verticalHeader()->hide();
    gridRiepilogo->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    gridRiepilogo->setWordWrap(true);
    lblTotali = new QLabel(this);
    lblTotali->setObjectName(QStringLiteral("lblTotali"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Conducente:"), cbDriver);
    auto *run = new QHBoxLayout;
    run->addWidget(period);
    run->addStretch(1);
    run->addWidget(btnEsegui, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(run);
    layout->addWidget(gridRiepilogo, 1);
    layout->addWidget(lblTotali);
    auto *outputs = new QHBoxLayout;
    outputs->addStretch(1);
    outputs->addWidget(btnAnteprima);
    outputs->addWidget(btnSalvaPdf);
    outputs->addWidget(btnSalvaExcel);
    layout->addLayout(outputs);
    loadDrivers();
}

void TdlgViolazioniConducente::loadDrivers()
{
    // Emptying the list first lets it be loaded again without doubling the drivers.
    cbDriver->clear();
    // Without an open archive the list stays empty, and Esegui then answers that a driver must be
    // selected.
    if (!dm || !dm->isOpen())
        return;
    try {
        // The LEFT JOIN keeps drivers who have no row in V_VALID_CARDS; their card number and
        // expiry come back null. The loop below reads the columns by position, 0 to 6, so the
        // order of the SELECT list must not change on its own.
        auto q = dm->creaQuery(QStringLiteral(
            "SELECT D.DRIVERS_ID, D.SURNAME, D.FIRST_NAME, D.DRIVER_IDENTIFICATION, D.ULTIMO_DOWNLOAD, V.CARD_NUMBER, "
            "V.CARD_VALIDITY_EXPIRE FROM DRIVERS D LEFT JOIN V_VALID_CARDS V ON V.DRIVERS_ID = D.DRIVERS_ID "
            "ORDER BY D.SURNAME, D.FIRST_NAME, D.DRIVERS_ID"));
        q->execute();
        // Each entry carries four values that Esegui reads by position and counts, so a value
        // added here needs the same change there. Null dates travel as 0 seconds and a null card
        // number as an empty string.
        while (q->next()) {
            const QString text = QStringLiteral("%1 %2 (%3)").arg(q->asText(1).trimmed(), q->asText(2).trimmed(), q->asText(3).trimmed());
            // id, last download, card expiry (seconds) and the card number
            cbDriver->addItem(text, QVariantList{q->asInt(0), qint64(q->isNull(4) ? 0 : q->asDateTime(4).seconds()),
                                                 qint64(q->isNull(6) ? 0 : q->asDateTime(6).seconds()),
                                                 q->isNull(5) ? QString() : q->asText(5).trimmed()});
        }
    } catch (const DbError &e) {
        // Entries added before the error stay in the list and can still be chosen.
        userInteraction().warning(QStringLiteral("Impossibile leggere l'elenco dei conducenti.\n%1").arg(e.message()));
    }
}

bool TdlgViolazioniConducente::Esegui()
{
    // With no current entry the data is an invalid variant, which becomes an empty list, so the
    // size test catches both an empty archive and a missing choice.
    const QVariantList driver = cbDriver->currentData().toList();
    if (driver.size() != 4) {
        userInteraction().information(QStringLiteral("Selezionare un conducente."));
        return false;
    }
    TDateTime dal, al;
    if (!period->readPeriod(dal, al))
        return false;
    // The start date is required, while an empty end date is accepted and passed on as it is.
    if (dal.isZero()) {
        userInteraction().information(QStringLiteral("Indicare la data di inizio del periodo (gg/mm/aaaa)."));
        return false;
    }
    ReportViolazioniInput in;
    in.drvId = driver[0].toInt();
    in.ldown = TDateTime::fromSeconds(driver[1].toLongLong());
    in.cardExpire = TDateTime::fromSeconds(driver[2].toLongLong());
    in.cardId = driver[3].toString();
    in.driver = dm->getDriverName(in.drvId); // first name and surname, as the reports print it
    in.dal = dal;
    in.al = al;
    // The old result goes before the new run starts. Otherwise a run that fails or is cancelled
    // would leave the previous driver's figures and active output buttons beside the new choice.
    gridRiepilogo->setRowCount(0);
    lblTotali->clear();
    enableOutputs(false);
    m_tables.initMT();

    // reportViolazioni calls this back with the tables, and the review dialog opens over this one.
    const auto review = [this](TabelleViolazioni &tables, const QString &name) {
        return TdlgSelectItemsViolazioni::revisione(tables, name, this);
    };
    // A run that prepares no report ends in one of three ways, tested in this order: an error text
    // in failure, stop set by a closed review, or neither, when only the template is missing.
    bool stop = false;
    QString failure;
    const bool prepared = reportViolazioni(m_engine, m_tables, m_eventi, in, stop, review, frxRep1(), &failure);
    if (!prepared && !failure.isEmpty()) {
        // "Terminate!" ends the run without a warning; other texts are shown to the user.
        if (failure != u"Terminate!")
            userInteraction().warning(QStringLiteral("L'analisi delle attività non è stata completata.\n%1").arg(failure));
        // Partly filled tables are emptied so that tabelle() does not hand out an incomplete
        // analysis.
        m_tables.initMT();
        return false;
    }
    if (!prepared && stop) { // the review was closed
        lblTotali->setText(QStringLiteral("Revisione annullata: il rapporto non è stato preparato. Premere Esegui per ripetere l'analisi."));
        return false;
    }
    // Without the template (the user was told) the summary is still worth showing.
    showSummary();
    // Without a prepared report the summary is shown with the outputs off, and the run still
    // counts as successful.
    enableOutputs(prepared);
    return true;
}

void TdlgViolazioniConducente::enableOutputs(bool on)
{
    for (QPushButton *b : {btnAnteprima, btnSalvaPdf, btnSalvaExcel})
        b->setEnabled(on);
}

void TdlgViolazioniConducente::Anteprima() { showReportPreview(frxRep1(), this); }

namespace {
// A name for the report in the folder last used for reports; the extension added when missing.
QString chooseReportFile(const QString &caption, const QString &filter, const QString &extension)
{
    QString file = userInteraction().chooseSaveFile(caption, lastFolder(FolderPurpose::Report), filter);
    if (file.isEmpty())
        return file;
    // The folder is remembered as soon as a name is chosen, even if the save then fails.
    rememberFolder(FolderPurpose::Report, file);
    // "rapporto" becomes "rapporto.pdf", while "Rapporto.PDF" is kept because letter case is
    // ignored.
    return file.endsWith(extension, Qt::CaseInsensitive) ? file : file + extension;
}
} // namespace

bool TdlgViolazioniConducente::SalvaPdf()
{
    // An empty name means the user cancelled. The test order matters: nothing is written without a
    // name, and opening is offered only after a successful save.
    const QString file = chooseReportFile(QStringLiteral("Salva PDF"), QStringLiteral("File PDF (*.pdf)"), QStringLiteral(".pdf"));
    if (file.isEmpty() || !mySaveReport(file))
        return false;
    offerToOpenSaved(file);
    return true;
}

bool TdlgViolazioniConducente::SalvaExcel()
{
    const QString file =
        chooseReportFile(QStringLiteral("Salva Excel"), QStringLiteral("File di excel (*.xlsx)"), QStringLiteral(".xlsx"));
    if (file.isEmpty() || !mySaveReportExcel(file))
        return false;
    offerToOpenSaved(file);
    return true;
}

void TdlgViolazioniConducente::showSummary()
{
    for (const SezioneViolazioni &s : m_tables.sezioni()) {
        const MemTable &t = *s.table;
        // Sections without infringements get no row, so an empty grid is a normal result.
        if (t.rowCount() == 0)
            continue;
        int64_t cents = 0;
        int points = 0;
        // The fine is in "Sanzione" in some tables and in "Importo" in others. If neither column
        // exists f stays negative and the section counts 0 cents; a missing "Punti" counts 0
        // points in the same way.
        int f = t.fieldIndex(QStringLiteral("Sanzione"));
        if (f < 0)
            f = t.fieldIndex(QStringLiteral("Importo"));
        const int p = t.fieldIndex(QStringLiteral("Punti"));
        for (int r = 0; r < t.rowCount(); ++r) {
            // Each row is rounded to cents before it is added. A fine of 19.99 times 100 is
            // slightly below 1999 in floating point, and cutting it off would lose a cent.
            cents += f >= 0 ? std::llround(t.asDouble(r, f) * 100) : 0;
            points += p >= 0 ? t.asInt(r, p) : 0;
        }
        const int row = gridRiepilogo->rowCount();
        gridRiepilogo->insertRow(row);
        gridRiepilogo->setItem(row, 0, new QTableWidgetItem(s.title));
        for (const auto &[col, text] : {std::pair{1, QString::number(t.rowCount())}, std::pair{2, euro(cents)},
                                        std::pair{3, QString::number(points)}}) {
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            gridRiepilogo->setItem(row, col, item);
        }
    }
    // Section titles can wrap, so the heights are set once the rows are in.
    gridRiepilogo->resizeRowsToContents();
    // The totals come from m_tables, not from the sums of the loop above.
    const QString totali = QStringLiteral("Totale violazioni: %1    Totale sanzioni: %2    Totale punti: %3")
                               .arg(m_tables.totale())
                               .arg(euro(m_tables.totaleSanzioni()))
                               .arg(m_tables.totalePunti());
    // A period without data is no clean record: it is said before any count.
    if (!m_tables.attivitaRegistrata())
        lblTotali->setText(m_tables.totale() == 0 ? nessunaAttivitaNelPeriodo() : nessunaAttivitaNelPeriodo() + u'\n' + totali);
    else
        lblTotali->setText(m_tables.totale() == 0 ? QStringLiteral("Nessuna violazione riscontrata nel periodo.") : totali);
}
