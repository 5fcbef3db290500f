/*
 * Shows one driver's activities for a day or a range of days: the activity lines, a chart for each
 * day, the specific conditions, the totals and the card data. InitForm sets the driver and the
 * date; from then on the date bar's changes lead to rebuild, which has m_detail compute the data
 * and then refreshes each panel from it. The text fields live in two maps, info and totals, filled
 * while the panels are built and looked up by caption, so captions and lookup keys must stay
 * identical. Printing uses the data and texts already on screen.
 */
#include "desktop/TdlgDriverDetail.h"

#include "core/Interaction.h"
#include "desktop/ActivityLinesModel.h"
#include "desktop/DayDateBar.h"
#include "desktop/ReadOnlyFields.h"
#include "desktop/TfrmPreview.h"
#include "reports/GraficoAttivita.h"
#include "reports/ReportAttivitaGiornaliera.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// A zero TDateTime means no date and is shown as an empty text, not as the calendar day that zero
// would stand for.
QString dateText(TDateTime t) { return t.isZero() ? QString() : t.toItalianDate(); }
} // namespace

TdlgDriverDetail::TdlgDriverDetail(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgDriverDetail"));
    setWindowTitle(QStringLiteral("Dettaglio attività del conducente"));
    resize(1180, 900);

    // The model is built on m_detail's own table, which is refilled in place; that is why rebuild
    // has to call reload after each change.
    m_model = new ActivityLinesModel(m_detail.mtDriverAct,
                                     {{QStringLiteral("act_cnt"), QStringLiteral("#")},
                                      {QStringLiteral("act_day"), QStringLiteral("Giorno")},
                                      {QStringLiteral("act_descr"), QStringLiteral("Attività")},
                                      {QStringLiteral("act_begin"), QStringLiteral("Ora inizio")},
                                      {QStringLiteral("act_end"), QStringLiteral("Ora fine")},
                                      {QStringLiteral("act_delta"), QStringLiteral("Durata")},
                                      {QStringLiteral("act_note"), QStringLiteral("Osservazioni")},
                                      {QStringLiteral("act_vehicle"), QStringLiteral("Veicolo")},
                                      {QStringLiteral("act_slot"), QStringLiteral("Lettore")},
                                      {QStringLiteral("act_country"), QStringLiteral("Paese")},
                                      {QStringLiteral("act_type"), QStringLiteral("act_type")}},
                                     this);
    gridAttivita = new QTableView(this);
    gridAttivita->setObjectName(QStringLiteral("gridAttivita"));
    ActivityLinesModel::setUpGrid(gridAttivita, m_model);
    // Ten widths for eleven columns, in the order of the list above: act_type, the last, gets
    // none. A column inserted above needs its width at the same position here.
    const int widths[] = {34, 90, 150, 80, 80, 60, 260, 100, 90, 120};
    for (int c = 0; c < int(std::size(widths)); ++c)
        gridAttivita->setColumnWidth(c, widths[c]);
    gridAttivita->horizontalHeader()->setStretchLastSection(true);

    dateBar = new DayDateBar(this);
    // The lambda drops rebuild's result: a failure is already reported to the user inside rebuild.
    connect(dateBar, &DayDateBar::rangeChanged, this, [this] { rebuild(); });
    connect(dateBar, &DayDateBar::stampa, this, &TdlgDriverDetail::Stampa);

    gridCondizioni = new QTableWidget(0, 3, this);
    gridCondizioni->setObjectName(QStringLiteral("gridCondizioni"));
    gridCondizioni->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Condizione particolare\nCodice"),
                                               QStringLiteral("Condizione particolare\nDescrizione")});
    gridCondizioni->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridCondizioni->verticalHeader()->hide();
    gridCondizioni->setColumnWidth(0, 130);
    gridCondizioni->setColumnWidth(1, 170);
    gridCondizioni->horizontalHeader()->setStretchLastSection(true);
    gridCondizioni->setMaximumHeight(110);

    grafici = new QScrollArea(this);
    grafici->setObjectName(QStringLiteral("grafici"));
    grafici->setWidgetResizable(true);
    grafici->setFrameShape(QFrame::NoFrame);
    // High enough for one day's chart plus a small margin; with several days the others are
    // reached by scrolling.
    grafici->setFixedHeight(GraficoGiorno::Altezza + 6);

    auto *layout = new QVBoxLayout(this);
    // This call and buildTotalsPanel below fill the info and totals maps, so both must have run
    // before the first rebuild writes to the fields.
    layout->addWidget(buildInfoPanel());
    layout->addWidget(gridAttivita, 1);
    layout->addWidget(grafici);
    layout->addWidget(dateBar);
    layout->addWidget(gridCondizioni);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(buildTotalsPanel());
    bottom->addStretch(1);
    layout->addLayout(bottom);
}

TdlgDriverDetail::~TdlgDriverDetail() = default;

QWidget *TdlgDriverDetail::buildInfoPanel()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // The driver on the left, the card on the right.
    const QStringList captions{QStringLiteral("Cognome"), QStringLiteral("Nome"), QStringLiteral("Data di nascita"),
                               QStringLiteral("Lingua abituale"), QStringLiteral("Numero  della patente"),
                               QStringLiteral("Numero  della carta"), QStringLiteral("Data di rilascio"),
                               QStringLiteral("Data inizio validità"), QStringLiteral("Data fine validità"),
                               QStringLiteral("Stato che  ha rilasciato la carta"),
                               QStringLiteral("Autorità che ha rilasciato la carta")};
    // The first four captions go to column 0, rows 0 to 3, and the rest to column 2 from row 0:
    // caption 4 lands at row 0 and caption 10 at row 6. Moving a caption across that border also
    // moves it between the driver's side and the card's. The captions are the keys of info too,
    // double spaces included, so a respelling must be repeated wherever a field is looked up.
    addReadOnlyFields(grid, panel, captions, [](int i) { return i < 4 ? std::pair{i, 0} : std::pair{i - 4, 2}; }, info);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    return panel;
}

QWidget *TdlgDriverDetail::buildTotalsPanel()
{
    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    const auto column = [](int i) { return std::pair{i, 0}; };
    auto *single = new QWidget(panel);
    addReadOnlyFields(new QGridLayout(single), single, {QStringLiteral("Riposo:"), QStringLiteral("Estrazione carta:")}, column,
                      totals, QString(), true);
    row->addWidget(single);
    // Each pair holds the box title, padded with spaces for display, and the plain name used in
    // the keys. Changing a title is harmless, while changing a name breaks the lookups in
    // refreshActivityCounter.
    const std::pair<QString, QString> groups[] = {{QStringLiteral(" Disponibilità "), QStringLiteral("Disponibilità")},
                                                  {QStringLiteral(" Lavoro "), QStringLiteral("Lavoro")},
                                                  {QStringLiteral(" Guida  "), QStringLiteral("Guida")},
                                                  {QStringLiteral(" Lavoro  totale "), QStringLiteral("Lavoro totale")}};
    for (const auto &[title, key] : groups) {
        auto *box = new QGroupBox(title, panel);
        QStringList captions{QStringLiteral("Giorno:"), QStringLiteral("Notte:"), QStringLiteral("Totale:")};
        if (key == u"Guida")
            captions << QStringLiteral("di cui Out:");
        // The group name and a space are put before each caption, because "Giorno:" occurs in all
        // four boxes: the fields become "Guida Giorno:", "Lavoro Giorno:" and so on. The two
        // fields outside the boxes have no prefix.
        addReadOnlyFields(new QGridLayout(box), box, captions, column, totals, key + u' ', true);
        row->addWidget(box);
    }
    return panel;
}

// Opens the form on a single day, with first and last date equal. The card id is cleared here and
// not in rebuild, so a change of dates for the same driver leaves it alone. The result is
// rebuild's: false when the data could not be built completely.
bool TdlgDriverDetail::InitForm(int driversId, TDateTime actDate)
{
    m_driversId = driversId;
    m_detail.FdriversCardId = 0;
    dateBar->setRange(actDate, actDate);
    return rebuild();
}

// Recomputes the data for the date bar's range, then refreshes every panel. The order matters: the
// table is filled first, the model reloaded next, and only then can a row be selected.
bool TdlgDriverDetail::rebuild()
{
    dateBar->setBuilding(true);
    const bool ok = m_detail.BuildDriverActDataSet(m_driversId, dateBar->first(), dateBar->last());
    m_model->reload();
    // True only for a real range: from the 3rd to the 5th counts as several days, from the 3rd to
    // the 3rd does not.
    ActivityLinesModel::showSeveralDays(gridAttivita, dateBar->first() != dateBar->last());
    if (m_model->rowCount() > 0)
        gridAttivita->selectRow(0);
    dateBar->setBuilding(false);
    refreshSpecificConditionData();
    refreshActivityCounter();
    refreshGrafici();
    updateDriversInfo();
    // The warning comes last, so that the panels already show whatever could be built when the
    // message appears. The failure does not stop the refresh.
    if (!ok)
        userInteraction().warning(incompleteText(), windowTitle());
    return ok;
}

// Fills the info panel from two sources. Surname, first name, birth date and language come from
// the driver's header and are written even when no card is found; the other seven fields need the
// card record.
void TdlgDriverDetail::updateDriversInfo()
{
    const DriverHeader h = m_detail.driverHeader();
    info[QStringLiteral("Cognome")]->setText(h.surname);
    info[QStringLiteral("Nome")]->setText(h.firstName);
    info[QStringLiteral("Data di nascita")]->setText(dateText(h.birthDate));
    info[QStringLiteral("Lingua abituale")]->setText(h.language);
    const DriverCardInfo c = m_detail.updateDriversInfo();
    if (!c.found)
        return;
    info[QStringLiteral("Numero  della patente")]->setText(c.drivingLicenceNumber);
    info[QStringLiteral("Numero  della carta")]->setText(c.cardNumber);
    info[QStringLiteral("Data di rilascio")]->setText(dateText(c.issueDate));
    info[QStringLiteral("Data inizio validità")]->setText(dateText(c.validityBegin));
    info[QStringLiteral("Data fine validità")]->setText(dateText(c.validityExpire));
    info[QStringLiteral("Stato che  ha rilasciato la carta")]->setText(c.issuingState);
    info[QStringLiteral("Autorità che ha rilasciato la carta")]->setText(c.authorityName);
}

void TdlgDriverDetail::refreshSpecificConditionData()
{
    m_detail.refreshSpecificConditionData();
    // Setting the count first drops rows left over from a longer list and creates the missing
    // ones; setItem then replaces and deletes any item still in a cell.
    gridCondizioni->setRowCount(int(m_detail.specificConditions.size()));
    int r = 0;
    for (const DriverOutOfScopeRow &c : m_detail.specificConditions) {
        gridCondizioni->setItem(r, 0, new QTableWidgetItem(c.ENTRY_TIME_LOCALE.toItalianDateTime()));
        gridCondizioni->setItem(r, 1, new QTableWidgetItem(QString::number(c.SPECIFIC_CONDITION_TYPE)));
        gridCondizioni->setItem(r, 2, new QTableWidgetItem(c.SPECIFIC_CONDITION_DESCR));
        ++r;
    }
}

void TdlgDriverDetail::refreshGrafici()
{
    // Created without a parent because setWidget at the end hands it to the scroll area. The rows
    // are laid out before that call, since a layout added to the widget afterwards would not make
    // it visible.
    auto *days = new QWidget;
    auto *column = new QVBoxLayout(days);
    column->setContentsMargins(0, 0, 0, 0);
    for (const auto &[day, image] : m_detail.graficiGiornate()) {
        auto *row = new QHBoxLayout;
        auto *date = new QLabel(day.toItalianDate(), days);
        // The common minimum width makes the charts start at the same position, so the same hour
        // lines up from day to day.
        date->setMinimumWidth(80);
        auto *picture = new QLabel(days);
        picture->setObjectName(QStringLiteral("grafico"));
        picture->setPixmap(QPixmap::fromImage(image));
        row->addWidget(date);
        row->addWidget(picture);
        row->addStretch(1);
        column->addLayout(row);
    }
    grafici->setWidget(days); // the previous days' widget is deleted
}

// Writes the computed totals into the fields made by buildTotalsPanel. The fifteen keys are the
// two single fields, three for each of the four groups and the extra one of "Guida"; "Lavoro
// totale Totale:" is group "Lavoro totale" with caption "Totale:".
void TdlgDriverDetail::refreshActivityCounter()
{
    const DriverTotalsText t = m_detail.refreshActivityCounter();
    const std::pair<const char *, QString> values[] = {
        {"Riposo:", t.riposo},
        {"Estrazione carta:", t.estrazione},
        {"Disponibilità Giorno:", t.dispG},
        {"Disponibilità Notte:", t.dispN},
        {"Disponibilità Totale:", t.dispT},
        {"Lavoro Giorno:", t.lavG},
        {"Lavoro Notte:", t.lavN},
        {"Lavoro Totale:", t.lavT},
        {"Guida Giorno:", t.guiG},
        {"Guida Notte:", t.guiN},
        {"Guida Totale:", t.guiT},
        {"Guida di cui Out:", t.guiOut},
        {"Lavoro totale Giorno:", t.totG},
        {"Lavoro totale Notte:", t.totN},
        {"Lavoro totale Totale:", t.totT}};
    // The keys are narrow literals with accented letters, so they must be decoded as UTF-8: read
    // as Latin-1, "Disponibilità" would not match the key stored by the panel.
    for (const auto &[key, value] : values)
        totals[QString::fromUtf8(key)]->setText(value);
}

// Prepares the daily report from the lines last built. Without lines the user is told and false is
// returned, so no empty report is made. Name and card number are read back from the info fields,
// surname first as in "Rossi Mario", which means rebuild must have filled them.
bool TdlgDriverDetail::prepareStampa()
{
    if (m_detail.mtDriverAct.rowCount() == 0) {
        userInteraction().information(nothingToPrintText(), windowTitle());
        return false;
    }
    const QString driver = info[QStringLiteral("Cognome")]->text() + u' ' + info[QStringLiteral("Nome")]->text();
    return reportAttivitaDriverGiornaliera(m_detail, driver, info[QStringLiteral("Numero  della carta")]->text(),
                                           dateBar->firstText(), dateBar->lastText());
}

void TdlgDriverDetail::Stampa()
{
    // The preview opens only after a successful preparation; otherwise frxRep1 could still hold an
    // earlier report.
    if (prepareStampa())
        showReportPreview(frxRep1(), this);
}
