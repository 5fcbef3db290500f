/*
 * Prepares the violations summary for all drivers with a card or for those ticked in the grid, and
 * shows it as PDF or Excel. Elabora checks the period, reads the drivers, has the member riepilogo
 * run the analysis and then passes the filled engine to the viewer. The engine goes on reading
 * riepilogo's tables after the analysis, which is why they belong to the window and are detached
 * in its destructor. The label under the period follows the two dates and names the earlier period
 * used for comparison.
 */
#include "desktop/TdlgRiepilogoViolazioni.h"

#include "archive/db/DbError.h"
#include "core/Interaction.h"
#include "desktop/DueLegend.h"
#include "desktop/FormatBox.h"
#include "desktop/PeriodBox.h"
#include "desktop/TDataGrid.h"
#include "registers/DriverRegister.h"
#include "registers/RegisterWork.h"
#include "reports/ReportEngine.h"
#include "reports/ReportOutputs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// workers starts from the ideal thread count and is public, so a caller may change it before
// Elabora reads it.
TdlgRiepilogoViolazioni::TdlgRiepilogoViolazioni(QWidget *parent) : QDialog(parent), workers(FleetAnalysis::idealWorkers())
{
    setObjectName(QStringLiteral("dlgRiepilogoViolazioni"));
    setWindowTitle(QStringLiteral("Riepilogo violazioni"));
    resize(1100, 640);

    auto *conducenti = new QGroupBox(QStringLiteral("Conducenti"), this);
    rbTutti = new QRadioButton(QStringLiteral("Tutti i conducenti"), conducenti);
    rbSelezionati = new QRadioButton(QStringLiteral("Solo i conducenti spuntati nell'elenco"), conducenti);
    rbTutti->setChecked(true);
    QDrivers = new GridModel(DriverRegister::driversQuery(),
                             RegisterWork::pickColumns(DriverRegister::driversColumns(),
                                                       {QStringLiteral("SURNAME"), QStringLiteral("FIRST_NAME"),
                                                        QStringLiteral("CARD_NUMBER"), QStringLiteral("CARD_VALIDITY_EXPIRE"),
                                                        QStringLiteral("ULTIMO_DOWNLOAD"), QStringLiteral("OSSERVAZIONI")}),
                             this);
    QDrivers->setCheckable(true);
    QDrivers->setRowColor(DriverRegister::downloadDueColor);
    gridDrivers = new TDataGrid(QDrivers, conducenti);
    gridDrivers->setObjectName(QStringLiteral("gridDrivers"));
    // The list chooses only when it is asked to.
    gridDrivers->setEnabled(false);
    // The signal's bool goes straight to setEnabled, so going back to "Tutti i conducenti"
    // disables the grid again without touching its ticks.
    connect(rbSelezionati, &QRadioButton::toggled, gridDrivers, &QWidget::setEnabled);
    auto *cl = new QVBoxLayout(conducenti);
    auto *choice = new QHBoxLayout;
    choice->addWidget(rbTutti);
    choice->addWidget(rbSelezionati);
    choice->addStretch(1);
    cl->addLayout(choice);
    cl->addWidget(gridDrivers, 1);
    cl->addLayout(downloadDueLegend(conducenti));

    period = new PeriodBox(this);
    lblPrecedente = new QLabel(period);
    lblPrecedente->setObjectName(QStringLiteral("lblPrecedente"));
    lblPrecedente->setWordWrap(true);
    period->layout->addWidget(lblPrecedente, 3, 0, 1, -1);
    // The dates can change by a chosen preset, by an applied date or by typing, and each has its
    // own signal. All of them lead to updatePrevious, so the label does not lag behind the fields.
    connect(period, &PeriodBox::periodChosen, this, &TdlgRiepilogoViolazioni::updatePrevious);
    for (DateField *f : {period->eDal, period->eAl}) {
        connect(f, &DateField::applied, this, &TdlgRiepilogoViolazioni::updatePrevious);
        connect(f->edit, &QLineEdit::textChanged, this, &TdlgRiepilogoViolazioni::updatePrevious);
    }

    auto *formato = formatBox(this, rbPdf, rbExcel);

    btnElabora = new QPushButton(QStringLiteral("Elabora"), this);
    btnUscita = new QPushButton(QStringLiteral("&Uscita"), this);
    // Keeps Enter in a date field from pressing one of these buttons, as auto-default buttons in a
    // QDialog would.
    for (QPushButton *b : {btnElabora, btnUscita})
        b->setAutoDefault(false);
    connect(btnElabora, &QPushButton::clicked, this, [this] { Elabora(); });
    connect(btnUscita, &QPushButton::clicked, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(period);
    side->addWidget(formato);
    side->addSpacing(8);
    side->addWidget(btnElabora);
    side->addStretch(1);
    side->addWidget(btnUscita);
    auto *row = new QHBoxLayout(this);
    row->addWidget(conducenti, 1);
    row->addLayout(side);
}

// The report engine reads the summary's tables through cursors: they must not outlive them.
TdlgRiepilogoViolazioni::~TdlgRiepilogoViolazioni() { frxRep1().clearDatasets(); }

void TdlgRiepilogoViolazioni::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The default period and the first filling of the grid belong to the first showing; later ones
    // keep the dates and ticks the user has set.
    if (m_shown)
        return;
    m_shown = true;
    // A month is the office's usual look back.
    period->applyPeriod(QStringLiteral("MESEP"));
    gridDrivers->rebuild();
    // Called directly as well, so the label has its text from the start whether or not the preset
    // raised a signal.
    updatePrevious();
}

void TdlgRiepilogoViolazioni::updatePrevious()
{
    const TDateTime dal = period->eDal->date(), al = period->eAl->date();
    // Half-typed or reversed dates are normal while the user edits, so they give a hint in the
    // label and no warning. Equal dates pass: the same day in both fields is a period of one day.
    if (dal.isZero() || al.isZero() || al < dal) {
        lblPrecedente->setText(QStringLiteral("Confronto con il periodo precedente: indicare Dal e Al"));
        return;
    }
    const auto [dalPrec, alPrec] = RiepilogoViolazioni::periodoPrecedente(dal, al);
    lblPrecedente->setText(QStringLiteral("Confronto con il periodo dal %1 al %2").arg(dalPrec.toItalianDate(), alPrec.toItalianDate()));
}

// Both choices end in driversWithCard, so the subjects come from the archive and the grid supplies
// only the keys.
std::vector<DriverSubject> TdlgRiepilogoViolazioni::driversForReport()
{
    if (rbTutti->isChecked())
        return driversWithCard();
    QList<int> rows = QDrivers->checkedRows();
    // With no ticks the current row is taken, if there is one.
    if (rows.isEmpty() && gridDrivers->currentDataRow() >= 0)
        rows << gridDrivers->currentDataRow();
    std::vector<int> ids;
    for (int r : rows)
        ids.push_back(int(QDrivers->keyOfRow(r)));
    // An empty choice is answered here: the form of driversWithCard without arguments stands for
    // all drivers, whereas nothing chosen must mean no driver, which Elabora then tells the user.
    return ids.empty() ? std::vector<DriverSubject>() : driversWithCard(ids);
}

// Each early return gives false, and the engine is first used once period and drivers are known to
// be usable.
bool TdlgRiepilogoViolazioni::Elabora()
{
    TDateTime dal, al;
    if (!period->readPeriod(dal, al)) // the user was told why
        return false;
    // readPeriod can succeed with a date left empty, but the previous period can be worked out
    // only from two dates.
    if (dal.isZero() || al.isZero()) {
        userInteraction().warning(periodoRiepilogoIncompleto());
        return false;
    }
    std::vector<DriverSubject> drivers;
    try {
        drivers = driversForReport();
    } catch (const DbError &e) {
        // The archive's own message is added on a second line, and the window stays open for
        // another try.
        userInteraction().warning(QStringLiteral("Impossibile leggere i conducenti dall'archivio.\n%1").arg(e.message()));
        return false;
    }
    if (drivers.empty()) {
        userInteraction().information(QStringLiteral("Nessun conducente da analizzare."));
        return false;
    }
    ReportEngine &rep = frxRep1();
    // Both are filled by the call below and tell its unsuccessful ends apart: a stop by the user,
    // a fault with a text to show, or one without.
    bool stopped = false;
    QString failure;
    if (!riepilogo.riepilogoViolazioni(drivers, dal, al, stopped, rep, workers, &failure)) {
        // A stop asked in the progress window ends quietly; the template's faults were told.
        if (!stopped && !failure.isEmpty())
            userInteraction().warning(failure);
        return false;
    }
    // The result is the viewer's own, so true needs both a finished analysis and a report that was
    // handed over. Whatever is not PDF goes to Excel.
    return rbPdf->isChecked() ? myShowReport(rep) : myShowReportExcel(rep);
}
