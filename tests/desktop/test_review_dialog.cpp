// The review of infringements before the report: sections in the header, their counts after
// deselecting rows, the corrections with linked weeks and days, the three ways out.

#include "desktop/MemTableModel.h"
#include "desktop/TdlgSelectItemsViolazioni.h"
#include "desktop/TurquoiseGray.h"

#include "OfficeScreen.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {
// A time in March 2024, at six in the morning unless an hour is given; day(4, 0) is midnight at
// the start of the 4th.
TDateTime day(int d, int h = 6) { return TDateTime::fromDateTime(2024, 3, d, h, 0); }

// A week with three extended days (one of them over the allowance), one continuous driving
// infringement and one unrecorded period.
void fill(TabelleViolazioni &t)
{
    // Starts from freshly prepared tables; the rows are appended afterwards.
    t.initMT();
    // The week of 4 to 10 March has 3 extended days where 2 are allowed, so it counts 1 over. Its
    // day, the 8th, has 570 minutes against 540, half an hour too many, and is the row linked to
    // this week.
    t.mtArt6_1_1.append({day(4, 0), day(10, 0), 3, 2, 1, QStringLiteral(" "), 1, 1, 0.0});
    t.mtArt6_1_1_1.append({day(8), day(8, 17), 570, 540, QStringLiteral(" "), 1, 1, QStringLiteral("09:30"),
                           QStringLiteral("09:00"), QStringLiteral("00:30"), 41.0, 0, 0});
    t.mtArt7.append({day(5), day(5, 11), 271, 270, QStringLiteral(" "), 1, 1, QStringLiteral("04:31"),
                     QStringLiteral("04:30"), QStringLiteral("00:01"), 168.0, 0, 2});
    // The unrecorded period covers the whole of 6 March, midnight to midnight: 1440 minutes, or
    // 24:00.
    t.mtAttivitaD.append({day(6, 0), day(7, 0), -1, 1440, QStringLiteral("24:00"), QString(), 52.0, 1});
}

// Gives each section as "title|rows|selected". The last number is the one that changes when rows
// are deselected and the counts refreshed.
QStringList headerRows(const TdlgSelectItemsViolazioni &d)
{
    QStringList rows;
    for (int r = 0; r < d.mtHeader->rowCount(); ++r)
        rows << d.mtHeader->item(r, 0)->text() + u'|' + d.mtHeader->item(r, 1)->text() + u'|' + d.mtHeader->item(r, 2)->text();
    return rows;
}

// Unticks the selection of a grid row.
void deselect(TdlgSelectItemsViolazioni &d, const QString &sigla, int row)
{
    QTableView *g = d.grid(sigla);
    QVERIFY(g);
    // The selection is the last column in each grid used here, so taking it from the column count
    // spares a number for each section.
    const int col = g->model()->columnCount() - 1;
    // Goes through the model with the check state role, the way a click on the check box would.
    QVERIFY(g->model()->setData(g->model()->index(row, col), Qt::Unchecked, Qt::CheckStateRole));
}
} // namespace

class TestReviewDialog : public QObject {
    Q_OBJECT
private slots:
    // Set before any dialog is built, because fonts and margins of the look affect the widths and
    // heights measured below.
    void initTestCase() { applyTurquoiseGray(*qApp); }

    // An instant at midnight keeps its time beside one at 23:30.
    void dateTimesShowTheirTimeAtMidnightToo()
    {
        TabelleViolazioni t;
        fill(t);
        // Both changes are made before the dialog is built on the tables. The start at 23:30 and
        // the end at midnight then stand side by side, and the "MI" row has midnight at both ends.
        t.mtArt7.setValue(0, QStringLiteral("Inizio"), TDateTime::fromDateTime(2024, 3, 5, 23, 30));
        t.mtArt7.setValue(0, QStringLiteral("Fine"), day(6, 0));
        TdlgSelectItemsViolazioni d(t, QString());
        const auto shown = [&](const char *sigla, int col) {
            return d.grid(QLatin1String(sigla))->model()->index(0, col).data().toString();
        };
        QCOMPARE(QStringList({shown("7", 0), shown("7", 1), shown("MI", 0), shown("MI", 1)}),
                 QStringList({"05/03/2024 23:30", "06/03/2024 00:00", "06/03/2024 00:00", "07/03/2024 00:00"}));
    }

    // The section with the most columns opens whole: every title and the selection in sight.
    void opensWideEnoughForEveryColumn()
    {
        TabelleViolazioni t;
        fill(t);
        // Adds the widest section to the usual rows: 420 minutes where 540 are due, that is 07:00
        // against 09:00, leaving 02:00 missing.
        t.mtArt8_1_2.append({day(11, 5), day(11, 21), day(12, 4), 420, 540, 120, QStringLiteral("No"), 1, 1,
                             QStringLiteral("07:00"), QStringLiteral("09:00"), QStringLiteral("02:00"), 1688.0, 3});
        TdlgSelectItemsViolazioni d(t, QStringLiteral("ROSSI MARIO"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        for (const char *sigla : {"6_1_1", "6_1_1_1", "7", "8_1_2", "MI"}) {
            QTableView *g = d.grid(QLatin1String(sigla));
            // The header row has to be searched for, because the grids do not match the rows one
            // to one: "6_1_1" and "6_1_1_1" share a page.
            for (int r = 0; r < d.mtHeader->rowCount(); ++r)
                if (d.pages->widget(r)->isAncestorOf(g))
                    d.mtHeader->setCurrentCell(r, 0);
            // The page just brought to the front needs its layout done before its columns can be
            // measured.
            QApplication::processEvents();
            int used = 0;
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
                const int needed = g->horizontalHeader()->fontMetrics().horizontalAdvance(title);
                QVERIFY2(g->columnWidth(c) >= needed, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(sigla), title)));
                used += g->columnWidth(c);
            }
            // The columns together must fit the visible width, and the scroll bar must have
            // nowhere to go; the first check alone would miss a range left over in the bar.
            QVERIFY2(used <= g->viewport()->width(), sigla);
            QVERIFY2(g->horizontalScrollBar()->maximum() == 0, sigla);
        }
        // Two- and three-line titles of the sections get room around them.
        const int lines = d.mtHeader->fontMetrics().lineSpacing();
        // Two lines of text plus 8 pixels is the least height accepted for the first section,
        // whose long title wraps.
        QVERIFY(d.mtHeader->rowHeight(0) >= 2 * lines + 8);
    }

    void listsTheSectionsWithRowsAndRecounts()
    {
        TabelleViolazioni t;
        fill(t);
        TdlgSelectItemsViolazioni d(t, QStringLiteral("ROSSI MARIO"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Correzione Violazioni riscontrate"));
        QCOMPARE(d.lblDriver->text(), QStringLiteral("ROSSI MARIO"));
        // The tables without rows give no section. The first section counts 1 and not 2, although
        // it shows a week and a day.
        QCOMPARE(headerRows(d),
                 QStringList({QStringLiteral("2.6.1 - Superamento del periodo di guida giornaliero esteso (fino a 10 ore per un "
                                             "massimo di 2 volte in una settimana)|1|1"),
                              QStringLiteral("2.7   - Superamento dei tempi di guida continuati|1|1"),
                              QStringLiteral("Mancati inserimenti manuali|1|1")}));
        QVERIFY(d.cbMostra->isChecked());
        // The first section's page shows the week and, below it, its days.
        QVERIFY(d.pages->currentWidget()->isAncestorOf(d.grid(QStringLiteral("6_1_1"))));
        QVERIFY(d.pages->currentWidget()->isAncestorOf(d.grid(QStringLiteral("6_1_1_1"))));
        // Watches the model for as long as it lives, so the deselection further down is checked
        // for consistency too.
        QAbstractItemModelTester tester(d.grid(QStringLiteral("7"))->model());
        QCOMPARE(d.grid(QStringLiteral("7"))->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Selezione"));
        d.mtHeader->setCurrentCell(1, 0);
        QVERIFY(d.pages->currentWidget()->isAncestorOf(d.grid(QStringLiteral("7"))));

        // The click on btnAggiorna comes between the change and the check, since that is what
        // recounts the header. A section left with nothing selected shows its 0 in red, and the
        // other sections keep their counts.
        deselect(d, QStringLiteral("7"), 0);
        QTest::mouseClick(d.btnAggiorna, Qt::LeftButton);
        QCOMPARE(d.mtHeader->item(1, 2)->text(), QStringLiteral("0"));
        QCOMPARE(d.mtHeader->item(1, 2)->foreground().color(), QColor(Qt::red));
        QCOMPARE(d.mtHeader->item(0, 2)->text(), QStringLiteral("1"));
        // CRONARCA_SCREENSHOTS=folder keeps a picture of the dialog, for the documentation.
        if (const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS"); !dir.isEmpty()) {
            d.mtHeader->setCurrentCell(0, 0);
            d.show();
            QVERIFY(d.grab().save(dir + QStringLiteral("/review.png")));
        }
    }

    // Deselecting the only day over the allowance of a week counted one over takes the week too.
    void appliesCorrectionsWithLinkedWeeks()
    {
        TabelleViolazioni t;
        fill(t);
        TdlgSelectItemsViolazioni d(t, QStringLiteral("ROSSI MARIO"));
        // The week was 1 over. Taking away its only day lowers that to 0, so the week no longer
        // counts as an infringement and its row goes as well.
        deselect(d, QStringLiteral("6_1_1_1"), 0);
        deselect(d, QStringLiteral("MI"), 0);
        QTest::mouseClick(d.btnApplica, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(t.mtArt6_1_1_1.rowCount(), 0);
        QCOMPARE(t.mtArt6_1_1.rowCount(), 0);
        QCOMPARE(t.mtAttivitaD.rowCount(), 0);
        QCOMPARE(t.mtArt7.rowCount(), 1);
        // What remains is the continuous driving row, which was left selected.
        QCOMPARE(t.totale(), 1);
    }

    // With two days over, a deselected day lowers the week's counts instead.
    void aDeselectedDayLowersItsWeek()
    {
        TabelleViolazioni t;
        fill(t);
        // Makes the week 4 extended days against 2, so 2 over, to match the two day rows the table
        // will hold.
        t.mtArt6_1_1.setValue(0, QStringLiteral("Occorrenze"), 4);
        t.mtArt6_1_1.setValue(0, QStringLiteral("Differenza"), 2);
        t.mtArt6_1_1_1.append({day(9), day(9, 17), 560, 540, QStringLiteral(" "), 1, 1, QStringLiteral("09:20"),
                               QStringLiteral("09:00"), QStringLiteral("00:20"), 41.0, 0, 0});
        // Deselects the 8th directly in the table. No dialog is involved here: the corrections are
        // applied to the rows as they stand.
        t.mtArt6_1_1_1.setValue(0, QStringLiteral("Abil"), 0);
        t.applicaCorrezioni();
        QCOMPARE(t.mtArt6_1_1.rowCount(), 1);
        // One day less on both counts, 4 to 3 and 2 to 1. The week is still over the allowance, so
        // it stays, together with the day of the 9th.
        QCOMPARE(t.mtArt6_1_1.asInt(0, QStringLiteral("Occorrenze")), 3);
        QCOMPARE(t.mtArt6_1_1.asInt(0, QStringLiteral("Differenza")), 1);
        QCOMPARE(t.mtArt6_1_1_1.rowCount(), 1);
    }

    void ignoringOrClosingKeepsTheRowsAndTheChoiceToShowIt()
    {
        TabelleViolazioni t;
        fill(t);
        // This flag is global and outlives the dialogs, so it is put in a known state before the
        // test.
        SelectItemsViolazioni = true;
        {
            TdlgSelectItemsViolazioni d(t, QString());
            deselect(d, QStringLiteral("7"), 0);
            d.cbMostra->setChecked(false);
            QTest::mouseClick(d.btnIgnora, Qt::LeftButton);
            // Ignoring has a result code of its own, which lets the caller tell it from applying
            // and from closing.
            QCOMPARE(d.result(), int(TdlgSelectItemsViolazioni::Ignored));
        }
        // The row was deselected in the dialog and is still there, because the corrections take
        // effect only when applied. The choice not to show the review again is kept even so.
        QCOMPARE(t.mtArt7.rowCount(), 1);
        QVERIFY(!SelectItemsViolazioni);
        TdlgSelectItemsViolazioni d(t, QString());
        d.reject();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // The flag was false before this dialog opened; closing it with its check box untouched
        // sets the flag back to true.
        QVERIFY(SelectItemsViolazioni);
    }
};

OFFICE_SCREEN_TEST_MAIN(TestReviewDialog)
#include "test_review_dialog.moc"
