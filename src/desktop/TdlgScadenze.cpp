/*
 * Lists cards and calibrations that expire within a chosen number of days, together with the
 * downloads due, and exports the list. Aggiorna reads the deadlines into the memory table
 * mtScadenze and reloads the model, from which both the grid and Esporta take their rows. It runs
 * at the first showing, from its button and on Enter in the days field. A hidden state column in
 * the table decides the colour of each row.
 */
#include "desktop/TdlgScadenze.h"

#include "archive/db/DbError.h"
#include "core/Interaction.h"
#include "desktop/DueLegend.h"
#include "desktop/MemTableModel.h"
#include "registers/RegisterWork.h"
#include "reports/ReportOutputs.h"
#include "reports/WaitCursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Ten years of 365 days, the upper end of the days field.
constexpr int MaxDays = 3650;
}

// The order of the columns matters: Aggiorna fills them by position and the row colour reads STATE
// as column 6. A column inserted in the middle would shift those numbers.
TdlgScadenze::TdlgScadenze(QWidget *parent)
    : QDialog(parent), mtScadenze(QStringLiteral("mtScadenze"), {{QStringLiteral("TIPO"), MemTable::Type::Text},
                                                                 {QStringLiteral("NOME"), MemTable::Type::Text},
                                                                 {QStringLiteral("NUMERO"), MemTable::Type::Text},
                                                                 {QStringLiteral("DATA"), MemTable::Type::DateTime},
                                                                 {QStringLiteral("GIORNI"), MemTable::Type::Int},
                                                                 {QStringLiteral("STATO"), MemTable::Type::Text},
                                                                 {QStringLiteral("STATE"), MemTable::Type::Int}})
{
    setObjectName(QStringLiteral("dlgScadenze"));
    setWindowTitle(QStringLiteral("Scadenze"));
    resize(900, 560);

    eGiorni = new QSpinBox(this);
    eGiorni->setObjectName(QStringLiteral("eGiorni"));
    eGiorni->setRange(0, MaxDays);
    eGiorni->setValue(Scadenze::DefaultDays);
    btnAggiorna = new QPushButton(QStringLiteral("Aggiorna"), this);
    btnEsporta = new QPushButton(QStringLiteral("Esporta"), this);
    btnUscita = new QPushButton(QStringLiteral("&Uscita"), this);
    for (QPushButton *b : {btnAggiorna, btnEsporta, btnUscita})
        b->setAutoDefault(false);
    connect(btnAggiorna, &QPushButton::clicked, this, [this] { Aggiorna(); });
    connect(btnEsporta, &QPushButton::clicked, this, &TdlgScadenze::Esporta);
    connect(btnUscita, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the days field reads the list again rather than closing the window.
    connect(eGiorni, &QSpinBox::editingFinished, this, [this] {
        // editingFinished is raised by Enter and also when the field loses the focus. The focus is
        // still here only in the first case, so moving to another control does not read the
        // archive again.
        if (eGiorni->hasFocus())
            Aggiorna();
    });

    // STATE is left out of the columns shown; it stays in the table for the colour alone.
    mtScadenzeModel = new MemTableModel(mtScadenze, {{QStringLiteral("TIPO"), QStringLiteral("Scadenza")},
                                                     {QStringLiteral("NOME"), QStringLiteral("Conducente / Veicolo")},
                                                     {QStringLiteral("NUMERO"), QStringLiteral("Carta / Telaio")},
                                                     {QStringLiteral("DATA"), QStringLiteral("Data"), false, true},
                                                     {QStringLiteral("GIORNI"), QStringLiteral("Giorni rimasti")},
                                                     {QStringLiteral("STATO"), QStringLiteral("Stato")}},
                                        this);
    mtScadenzeModel->setRowColor([](const MemTable &t, int row) {
        // Turns the stored number back into the enum value that Aggiorna wrote with int(s.state).
        return RegisterWork::dueColor(DownloadDue::State(t.asInt(row, 6)));
    });
    gridScadenze = new QTableView(this);
    gridScadenze->setObjectName(QStringLiteral("gridScadenze"));
    gridScadenze->setModel(mtScadenzeModel);
    gridScadenze->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridScadenze->setSelectionMode(QAbstractItemView::SingleSelection);
    gridScadenze->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridScadenze->verticalHeader()->setVisible(false);
    gridScadenze->horizontalHeader()->setStretchLastSection(true);
    // The sixth column, STATO, has no width here because the last section stretches over what
    // remains.
    const std::pair<int, int> widths[] = {{0, 180}, {1, 220}, {2, 170}, {3, 90}, {4, 95}};
    for (auto [column, width] : widths)
        gridScadenze->setColumnWidth(column, width);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Carte e calibrazioni in scadenza entro giorni:"), this));
    top->addWidget(eGiorni);
    top->addWidget(btnAggiorna);
    top->addStretch(1);
    auto *legend = new QHBoxLayout;
    legend->addWidget(coloredLegend(QStringLiteral("()Scaduto"), RegisterWork::Overdue, this));
    legend->addSpacing(24);
    legend->addWidget(coloredLegend(QStringLiteral("()In scadenza"), RegisterWork::DueSoon, this));
    legend->addSpacing(24);
    legend->addWidget(new QLabel(QStringLiteral("Scarichi: carta ogni 28 giorni, unità veicolo ogni 90"), this));
    legend->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnEsporta);
    bottom->addStretch(1);
    bottom->addWidget(btnUscita);
    auto *l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addWidget(gridScadenze, 1);
    l->addLayout(legend);
    l->addLayout(bottom);
}

void TdlgScadenze::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        Aggiorna();
    }
}

bool TdlgScadenze::Aggiorna()
{
    // Set here too, so a caller that fills the list before showing the window does not cause a
    // second reading in showEvent.
    m_shownOnce = true;
    std::vector<Scadenza> items;
    try {
        // Lives only inside the try block, so it is destroyed before the handler runs and the
        // warning does not appear under a wait cursor.
        const WaitCursor wait;
        items = Scadenze::leggi(eGiorni->value());
    } catch (const DbError &e) {
        userInteraction().warning(QStringLiteral("Impossibile leggere le scadenze.\n%1").arg(e.message()));
        // The table has not been touched yet, so after a failed reading the previous list stays on
        // screen.
        return false;
    }
    mtScadenze.clear();
    mtScadenze.reserve(int(items.size()));
    for (const Scadenza &s : items) {
        // The first three columns are given here and the others are set by number below.
        const int r = mtScadenze.append({Scadenze::kindText(s.kind), s.name, s.number});
        // A unit never downloaded has no date to show, and daysLeft is dereferenced, so both cells
        // are left unset. An item with 12 days left gets its date in column 3 and 12 in column 4.
        if (!s.neverDownloaded()) {
            mtScadenze.setValue(r, 3, s.date);
            mtScadenze.setValue(r, 4, *s.daysLeft);
        }
        mtScadenze.setValue(r, 5, Scadenze::stateText(s));
        mtScadenze.setValue(r, 6, int(s.state));
    }
    // The grid learns of the new rows only here, once the table is complete.
    mtScadenzeModel->reload();
    return true;
}

// Exports what the model holds, that is the last successful reading; a number of days changed
// since then has no effect until Aggiorna runs.
void TdlgScadenze::Esporta() { saveToXls(*mtScadenzeModel, {}, windowTitle()); }
