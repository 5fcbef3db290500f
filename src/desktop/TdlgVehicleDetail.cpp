/*
 * Shows what one vehicle recorded over a range of days, with a grid and totals for each of two
 * slots and the odometer figures above. InitForm must come first, because it stores the vehicle in
 * m_detail; rebuild then passes only the days and the check box. A change of the range or of the
 * check box runs rebuild again, which fills the tables of m_detail, reloads the two models and
 * copies the totals and odometer texts into the read-only fields. Location and Stampa work on the
 * tables the last rebuild left.
 */
#include "desktop/TdlgVehicleDetail.h"

#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "desktop/ActivityLinesModel.h"
#include "desktop/DayDateBar.h"
#include "desktop/ReadOnlyFields.h"
#include "desktop/TfrmPreview.h"
#include "reports/ReportAttivitaGiornaliera.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>


TdlgVehicleDetail::TdlgVehicleDetail(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgVehicleDetail"));
    setWindowTitle(QStringLiteral("Dettaglio attività del veicolo"));
    resize(1240, 820);

    dateBar = new DayDateBar(this);
    dateBar->setLastAppliedOnLeave(false);
    btnLocation = new QPushButton(QStringLiteral("Location"), this);
    btnLocation->setObjectName(QStringLiteral("btnLocation"));
    dateBar->addButton(btnLocation);
    // rebuild's result can be dropped here because rebuild itself warns the user when something
    // could not be read.
    connect(dateBar, &DayDateBar::rangeChanged, this, [this] { rebuild(); });
    connect(dateBar, &DayDateBar::stampa, this, &TdlgVehicleDetail::Stampa);
    connect(btnLocation, &QPushButton::clicked, this, [this] { Location(); });

    cbGuidaSenzaCarta = new QCheckBox(QStringLiteral("Guida senza carta"), this);
    cbGuidaSenzaCarta->setObjectName(QStringLiteral("cbGuidaSenzaCarta"));
    connect(cbGuidaSenzaCarta, &QCheckBox::toggled, this, [this] { rebuild(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildInfoPanel());
    layout->addWidget(dateBar);
    for (int slot = 0; slot < 2; ++slot) {
        // The model is tied to the slot's own table in m_detail, which is why rebuild can call
        // reload without handing over any data.
        m_models[size_t(slot)] = new ActivityLinesModel(
            m_detail.mtVehicleAct[size_t(slot)],
            {{QStringLiteral("act_cnt"), QStringLiteral("#")},
             {QStringLiteral("act_day"), QStringLiteral("Giorno")},
             {QStringLiteral("act_descr"), QStringLiteral("Attività")},
             {QStringLiteral("act_begin"), QStringLiteral("Ora inizio")},
             {QStringLiteral("act_end"), QStringLiteral("Ora fine")},
             {QStringLiteral("act_delta_str"), QStringLiteral("Durata")},
             {QStringLiteral("act_note"), QStringLiteral("Osservazioni")},
             {QStringLiteral("act_driver"), slot == 0 ? QStringLiteral("Conducente") : QStringLiteral("Equipaggio")},
             {QStringLiteral("act_country"), QStringLiteral("Paese")},
             {QStringLiteral("act_lat"), QStringLiteral("Latitudine")},
             {QStringLiteral("act_lon"), QStringLiteral("Longitudine")},
             {QStringLiteral("act_type"), QStringLiteral("act_type")}},
            this);
        QTableView *g = new QTableView(this);
        g->setObjectName(QStringLiteral("gridLettore%1").arg(slot + 1));
        ActivityLinesModel::setUpGrid(g, m_models[size_t(slot)]);
        // Eleven widths for the twelve columns above, in the same order; act_type, the last one,
        // gets none here. A column inserted above needs its width at the same place.
        const int widths[] = {34, 90, 140, 80, 80, 60, 220, 170, 110, 80, 80};
        for (int c = 0; c < int(std::size(widths)); ++c)
            g->setColumnWidth(c, widths[c]);
        g->horizontalHeader()->setStretchLastSection(true);
        grids[size_t(slot)] = g;
        auto *box = new QGroupBox(slot == 0 ? QStringLiteral(" Lettore 1 ") : QStringLiteral(" Lettore 2 "), this);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(g);
        // Both boxes have stretch factor 1, so the two slots share the spare height equally.
        layout->addWidget(box, 1);
    }
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(buildTotals(0));
    bottom->addWidget(buildTotals(1));
    bottom->addStretch(1);
    bottom->addWidget(cbGuidaSenzaCarta);
    layout->addLayout(bottom);
}

TdlgVehicleDetail::~TdlgVehicleDetail() = default;

QWidget *TdlgVehicleDetail::buildInfoPanel()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    const QStringList captions{QStringLiteral("Numero di targa"),           QStringLiteral("Numero del telaio"),
                               QStringLiteral("Valore odometro alla partenza"), QStringLiteral("Valore odometro all'arrivo"),
                               QStringLiteral("Distanza (Km)"),             QStringLiteral("Velocità media (Km/h)")};
    // Caption i gets the pair (i % 2, i / 2 * 2): 0 gives (0, 0), 1 gives (1, 0), 2 gives (0, 2)
    // and 5 gives (1, 4). The captions are also the keys of info, so InitForm and refreshOdoInfo
    // must spell them exactly alike: operator[] on a missing key would insert a null pointer, and
    // setText would be called on it.
    addReadOnlyFields(grid, panel, captions, [](int i) { return std::pair{i % 2, i / 2 * 2}; }, info);
    return panel;
}

QWidget *TdlgVehicleDetail::buildTotals(int slot)
{
    auto *box = new QGroupBox(slot == 0 ? QStringLiteral(" Totali Lettore 1 ") : QStringLiteral(" Totali Lettore 2 "), this);
    const QStringList captions{QStringLiteral("Riposo:"), QStringLiteral("Lavoro:"),            QStringLiteral("Disponibilità:"),
                               QStringLiteral("Guida:"),  QStringLiteral("Estrazione carta:"), QStringLiteral("Lav. totale:")};
    // Same scheme with three to a group: caption 2 gets (2, 0), caption 3 gets (0, 2) and caption
    // 4 gets (1, 2). These captions are the keys refreshActivityCounter uses, colons included.
    addReadOnlyFields(new QGridLayout(box), box, captions, [](int i) { return std::pair{i % 3, i / 3 * 2}; },
                      totals[size_t(slot)], QString(), true);
    return box;
}

bool TdlgVehicleDetail::InitForm(int vehiclesId, TDateTime actDate, const QString &vrn, const QString &vin)
{
    // Has to precede the rebuild below, which would otherwise read the days of the vehicle set
    // before.
    m_detail.setVehicle(vehiclesId, vrn, vin);
    info[QStringLiteral("Numero di targa")]->setText(vrn);
    info[QStringLiteral("Numero del telaio")]->setText(vin);
    // Both ends are the same date, so the window opens on a single day and rebuild finds "several"
    // false.
    dateBar->setRange(actDate, actDate);
    return rebuild();
}

bool TdlgVehicleDetail::rebuild()
{
    // Paired with setBuilding(false) below: a return added between the two would leave the date
    // bar in its building state.
    dateBar->setBuilding(true);
    const bool several = dateBar->first() != dateBar->last();
    // A false result does not stop the refresh: the grids, totals and odometer fields are still
    // brought up to date, and the warning comes last, when they already show the new state.
    const bool ok = m_detail.build(dateBar->first(), dateBar->last(), cbGuidaSenzaCarta->isChecked());
    for (int slot = 0; slot < 2; ++slot) {
        m_models[size_t(slot)]->reload();
        ActivityLinesModel::showSeveralDays(grids[size_t(slot)], several);
        if (m_models[size_t(slot)]->rowCount() > 0)
            grids[size_t(slot)]->selectRow(0);
    }
    dateBar->setBuilding(false);
    // The totals and the odometer texts come from m_detail, so both refreshes must follow build.
    refreshActivityCounter();
    refreshOdoInfo();
    if (!ok)
        userInteraction().warning(incompleteText(), windowTitle());
    return ok;
}

void TdlgVehicleDetail::refreshActivityCounter()
{
    for (int slot = 0; slot < 2; ++slot) {
        const VehicleTotalsText t = m_detail.refreshActivityCounter(slot);
        auto &f = totals[size_t(slot)];
        f[QStringLiteral("Riposo:")]->setText(t.riposo);
        f[QStringLiteral("Lavoro:")]->setText(t.lavoro);
        f[QStringLiteral("Disponibilità:")]->setText(t.disponibilita);
        f[QStringLiteral("Guida:")]->setText(t.guida);
        f[QStringLiteral("Estrazione carta:")]->setText(t.estrazione);
        f[QStringLiteral("Lav. totale:")]->setText(t.totale);
    }
}

void TdlgVehicleDetail::refreshOdoInfo()
{
    const VehicleOdoText o = m_detail.refreshOdoInfo();
    info[QStringLiteral("Valore odometro alla partenza")]->setText(o.begin);
    info[QStringLiteral("Valore odometro all'arrivo")]->setText(o.end);
    info[QStringLiteral("Distanza (Km)")]->setText(o.distance);
    info[QStringLiteral("Velocità media (Km/h)")]->setText(o.speed);
}

// Without a current index the first line counts as current. The row check also covers an empty
// table, where row 0 is not below a row count of 0, and gives "0" for both values.
std::pair<QString, QString> TdlgVehicleDetail::currentPosition(int slot) const
{
    const MemTable &t = m_detail.mtVehicleAct[size_t(slot)];
    const QModelIndex current = grids[size_t(slot)]->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    if (row >= t.rowCount())
        return {QStringLiteral("0"), QStringLiteral("0")};
    return {t.asText(row, QStringLiteral("act_lat")), t.asText(row, QStringLiteral("act_lon"))};
}

bool TdlgVehicleDetail::Location()
{
    auto [lat, lon] = currentPosition(0);
    // Only the latitude decides whether slot 2 is asked. If slot 1 gives "0" and slot 2 gives
    // "45.1" and "9.2", the second pair goes to mapUrl; if slot 1 has a latitude, the current line
    // of slot 2 is not looked at.
    if (lat == u"0")
        std::tie(lat, lon) = currentPosition(1);
    const QString url = VehicleDayDetail::mapUrl(lat, lon);
    if (url.isEmpty()) {
        userInteraction().information(QStringLiteral("La riga scelta non ha una posizione registrata: "
                                                     "scegliere una riga con latitudine e longitudine."),
                                      windowTitle());
        return false;
    }
    desktopService().openUrl(url);
    return true;
}

bool TdlgVehicleDetail::prepareStampa()
{
    // Lines in one slot are enough to print; the message appears only when both tables are empty.
    if (m_detail.mtVehicleAct[0].rowCount() == 0 && m_detail.mtVehicleAct[1].rowCount() == 0) {
        userInteraction().information(nothingToPrintText(), windowTitle());
        return false;
    }
    return reportAttivitaVeicoloGiornaliera(m_detail, dateBar->firstText(), dateBar->lastText());
}

void TdlgVehicleDetail::Stampa()
{
    // The preview opens only when the report was prepared; for empty tables prepareStampa has
    // already told the user.
    if (prepareStampa())
        showReportPreview(frxRep1(), this);
}
