#include "desktop/TdlgViolazioniConducente.h"

#include "analysis/AnalysisEngine.h"
#include "archive/Tdm.h"
#include "core/Interaction.h"
#include "desktop/TdlgSelectItemsViolazioni.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
struct DriverItem {
    int id = 0;
    TDateTime lastDownload;
};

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
    edDal = new QLineEdit(this);
    edDal->setObjectName(QStringLiteral("edDal"));
    edDal->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    edAl = new QLineEdit(this);
    edAl->setObjectName(QStringLiteral("edAl"));
    edAl->setPlaceholderText(QStringLiteral("gg/mm/aaaa (vuoto: fino all'ultimo scarico)"));
    btnEsegui = new QPushButton(QStringLiteral("Esegui"), this);
    btnEsegui->setObjectName(QStringLiteral("btnEsegui"));
    btnEsegui->setDefault(true);
    connect(btnEsegui, &QPushButton::clicked, this, [this] { Esegui(); });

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
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("Dal:"), this));
    period->addWidget(edDal);
    period->addWidget(new QLabel(QStringLiteral("Al:"), this));
    period->addWidget(edAl, 1);
    period->addWidget(btnEsegui);
    form->addRow(period);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gridRiepilogo, 1);
    layout->addWidget(lblTotali);
    loadDrivers();
}

void TdlgViolazioniConducente::loadDrivers()
{
    cbDriver->clear();
    if (!dm || !dm->isOpen())
        return;
    try {
        auto q = dm->creaQuery(QStringLiteral(
            "SELECT DRIVERS_ID, SURNAME, FIRST_NAME, DRIVER_IDENTIFICATION, ULTIMO_DOWNLOAD FROM DRIVERS ORDER BY SURNAME, FIRST_NAME, DRIVERS_ID"));
        q->execute();
        while (q->next()) {
            const QString text = QStringLiteral("%1 %2 (%3)").arg(q->asText(1).trimmed(), q->asText(2).trimmed(), q->asText(3).trimmed());
            cbDriver->addItem(text, QVariant::fromValue(QList<qint64>{q->asInt(0), q->isNull(4) ? 0 : q->asDateTime(4).seconds()}));
        }
    } catch (const DbError &e) {
        userInteraction().warning(QStringLiteral("Impossibile leggere l'elenco dei conducenti.\n%1").arg(e.message()));
    }
}

bool TdlgViolazioniConducente::Esegui()
{
    const QList<qint64> driver = cbDriver->currentData().value<QList<qint64>>();
    if (driver.size() != 2) {
        userInteraction().information(QStringLiteral("Selezionare un conducente."));
        return false;
    }
    const auto dal = TDateTime::parseItalianDate(edDal->text());
    if (!dal) {
        userInteraction().information(QStringLiteral("Indicare la data di inizio del periodo (gg/mm/aaaa)."));
        return false;
    }
    std::optional<TDateTime> al = TDateTime();
    if (!edAl->text().trimmed().isEmpty())
        al = TDateTime::parseItalianDate(edAl->text());
    if (!al || (!al->isZero() && *al < *dal)) {
        userInteraction().information(QStringLiteral("La data finale del periodo non è valida."));
        return false;
    }
    const int id = int(driver[0]);
    const TDateTime lastDown = TDateTime::fromSeconds(driver[1]);
    gridRiepilogo->setRowCount(0);
    lblTotali->clear();
    m_tables.initMT();

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_engine.ResetRapportoLavoro();
    const bool ok = m_engine.ElaboraViolazioniDriver(id, *dal, *al, lastDown, false, true);
    QString sectionError;
    if (ok) {
        try {
            m_tables.riempi(m_engine, id, *dal, *al, lastDown);
        } catch (const SectionError &e) {
            sectionError = QString::fromStdString(e.what());
        }
    }
    QGuiApplication::restoreOverrideCursor();
    if (!ok) {
        if (m_engine.failure() != u"Terminate!")
            userInteraction().warning(QStringLiteral("L'analisi delle attività non è stata completata.\n%1").arg(m_engine.failure()));
        return false;
    }
    if (!sectionError.isEmpty()) {
        m_tables.initMT();
        userInteraction().warning(QStringLiteral("Impossibile preparare le violazioni.\n%1").arg(sectionError));
        return false;
    }
    if (SelectItemsViolazioni && m_tables.totale() > 0) {
        TdlgSelectItemsViolazioni review(m_tables, cbDriver->currentText(), this);
        if (review.exec() == QDialog::Rejected)
            return false;
    }
    showSummary();
    return true;
}

void TdlgViolazioniConducente::showSummary()
{
    for (const SezioneViolazioni &s : m_tables.sezioni()) {
        const MemTable &t = *s.table;
        if (t.rowCount() == 0)
            continue;
        int64_t cents = 0;
        int points = 0;
        int f = t.fieldIndex(QStringLiteral("Sanzione"));
        if (f < 0)
            f = t.fieldIndex(QStringLiteral("Importo"));
        const int p = t.fieldIndex(QStringLiteral("Punti"));
        for (int r = 0; r < t.rowCount(); ++r) {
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
    gridRiepilogo->resizeRowsToContents();
    lblTotali->setText(m_tables.totale() == 0
                           ? QStringLiteral("Nessuna violazione riscontrata nel periodo.")
                           : QStringLiteral("Totale violazioni: %1    Totale sanzioni: %2    Totale punti: %3")
                                 .arg(m_tables.totale())
                                 .arg(euro(m_tables.totaleSanzioni()))
                                 .arg(m_tables.totalePunti()));
}
