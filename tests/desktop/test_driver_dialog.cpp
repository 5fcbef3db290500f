// "Conducenti" on a fixture archive: what the dialog shows when opened, the filter row and the
// title clicks, the calendar's rebuild, print and double click, the working list and remarks,
// and the main window's command. CRONARCA_SCREENSHOTS=folder keeps a picture for the README.

#include "../registers/RegisterFixture.h"

#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "desktop/MemTableModel.h"
#include "desktop/TCalendarGrid.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgDriver.h"
#include "desktop/TfrmMain.h"
#include "desktop/TurquoiseGray.h"
#include "desktop/WindowMemory.h"
#include "core/UserSettings.h"
#include "reports/PagePainter.h"
#include "reports/ReportEngine.h"

#include <QApplication>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {
// Fixed "now" shared by the suite. The download ages, the default end date 28/06/2024 and the
// colours expected below all follow from it, so moving it changes those results.
const TDateTime Today = day(2024, 6, 28, 12, 0);
}

class TestDriverDialog : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RegisterArchive> archive;
    FixedClock clock{Today, Today};
    ScriptedInteraction ui;
    // Keys returned by addDriver; rows move with sorting and filtering, so the tests find a driver
    // through rowOfKey.
    int verdi = 0, neri = 0;

    // Reads the rows in displayed order, so one comparison checks both the filter and the sort.
    QStringList shownSurnames(TdlgDriver &d)
    {
        QStringList out;
        for (int r = 0; r < d.ttDrivers->rowCount(); ++r)
            out << d.ttDrivers->text(r, QStringLiteral("SURNAME"));
        return out;
    }

    // The point of a day cell of the calendar.
    static QPoint cell(TdlgDriver &d, int monthRow, int dayOfMonth)
    {
        // Grid row 0 is the title and column 0 the month, so the zero-based monthRow is shifted by
        // one while the day is used as the column directly: (0, 30) becomes cellRect(1, 30).
        return d.gridAtt->cellRect(monthRow + 1, dayOfMonth).center();
    }

private slots:
    void initTestCase()
    {
        applyTurquoiseGray(*qApp);
        setAppClock(&clock);
        setUserInteraction(&ui);
        archive = std::make_unique<RegisterArchive>();
        using D = RegisterArchive::Driver;
        verdi = archive->addDriver(D{"Verdi", "Carlo", "I3000000000001", Today.addDays(-25), "Patente C in rinnovo", "PA300001", {}});
        neri = archive->addDriver(D{"Neri", "Bruno", "I3000000000002", Today.addDays(-2), QString(), "PA300002", {}});
        archive->addDriver(D{"Ferrari", "Elena", "I3000000000003", Today.addDays(-30), QString(), "PA300003", {}});
        archive->addDriver(D{"Marino", "Luisa", "I3000000000004", Today.addDays(-10), QStringLiteral("Turno notte"), "PA300004", {}});
        // Neri: a working month in April and May 2024 with two downloads; Verdi: a few days in June.
        for (TDateTime t = day(2024, 4, 2); t < day(2024, 6, 1); t = t.addDays(1)) {
            const int dow = t.dayOfWeek();
            if (dow == 1 || dow == 7)
                archive->addDay(neri, t, {0});
            else
                archive->addDay(neri, t, {0, 3, 2, 3, 0});
        }
        archive->addDownload(neri, QStringLiteral("I3000000000002"), day(2024, 4, 30, 17));
        archive->addDownload(neri, QStringLiteral("I3000000000002"), day(2024, 6, 3, 7));
        archive->addDay(verdi, day(2024, 6, 10), {0, 3});
        archive->addDay(verdi, day(2024, 6, 11), {0});
    }

    void cleanupTestCase()
    {
        archive.reset();
        // The globals point at members of this object, so they are cleared before it goes away.
        setAppClock(nullptr);
        setUserInteraction(nullptr);
    }

    // Runs before each test; the check on the complete list of messages depends on starting empty.
    void init() { ui.clear(); }

    void opensWithTheListAndTheFirstDriversCalendar()
    {
        TdlgDriver d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Conducenti"));
        d.FormShow();
        QCOMPARE(shownSurnames(d), QStringList({"Ferrari", "Marino", "Neri", "Verdi"}));
        QVERIFY(d.rbFiltro->isChecked());
        QCOMPARE(d.eDal->text(), QStringLiteral("01/01/2024"));
        QCOMPARE(d.eAl->text(), QStringLiteral("28/06/2024"));
        QCOMPARE(d.pages->currentIndex(), 0);
        // Ferrari has no recorded days, yet six months are expected: with the date filter on, the
        // range sets the months, not the records.
        QCOMPARE(d.LastDriverBuilded, int(d.ttDrivers->keyOfRow(0)));
        QCOMPARE(d.calendar.stMonths(), 6); // January to June
        QVERIFY(d.gridAtt->monthsShown());
        QCOMPARE(d.gridInfo->item(1, 1)->text(), QStringLiteral("Ferrari"));
        QCOMPARE(d.gridInfo->item(6, 1)->text(), QStringLiteral("Italia"));
        QCOMPARE(d.mtLista.rowCount(), 0);
    }

    void filterRowAndTitleClicksRebuildTheList()
    {
        TdlgDriver d;
        d.FormShow();
        QLineEdit *surname = d.gridDrivers->filterEdit(d.ttDrivers->columnOfField(QStringLiteral("SURNAME")));
        QVERIFY(surname);
        // Marino also contains an "n" but must not appear: the match is on the start of the
        // surname and ignores case.
        surname->setText(QStringLiteral("n"));
        QTest::keyClick(surname, Qt::Key_Return);
        QCOMPARE(shownSurnames(d), QStringList({"Neri"}));
        surname->clear();
        QLineEdit *remarks = d.gridDrivers->filterEdit(d.ttDrivers->columnOfField(QStringLiteral("OSSERVAZIONI")));
        // A single space selects the drivers whose remarks are empty.
        remarks->setText(QStringLiteral(" "));
        QVERIFY(d.gridDrivers->rebuild());
        QCOMPARE(shownSurnames(d), QStringList({"Ferrari", "Neri"}));
        // Clearing the field does not refresh the list by itself; the title click below rebuilds
        // it with all four drivers.
        remarks->clear();
        // "Data prossimo Download" sorts by the last download; a second click turns it round.
        const int next = d.ttDrivers->columnOfField(QStringLiteral("PROSSIMO_DOWNLOAD"));
        emit d.gridDrivers->gridHeader()->sectionClicked(next);
        QCOMPARE(shownSurnames(d), QStringList({"Ferrari", "Verdi", "Marino", "Neri"}));
        emit d.gridDrivers->gridHeader()->sectionClicked(next);
        QCOMPARE(shownSurnames(d), QStringList({"Neri", "Marino", "Verdi", "Ferrari"}));
        // The download-due colours: Ferrari 30 days (red), Verdi 25 (orange).
        QCOMPARE(d.ttDrivers->data(d.ttDrivers->index(3, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(d.ttDrivers->data(d.ttDrivers->index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 128, 64));
    }

    void calendarFollowsTheDriverItWasBuiltFor()
    {
        TdlgDriver d;
        d.FormShow();
        d.gridDrivers->setCurrentDataRow(d.ttDrivers->rowOfKey(neri));
        QVERIFY(!d.gridAtt->monthsShown()); // another driver: the calendar waits for "Ricarica"
        d.show();
        d.rbTutto->setChecked(true);
        QTest::mouseClick(d.btnRicarica, Qt::LeftButton);
        QCOMPARE(d.LastDriverBuilded, neri);
        QCOMPARE(d.calendar.stMonths(), 3); // April to June
        QCOMPARE(d.calendar.status(0, 30), int(DAY_DOWNLOAD_ACTIVITY));
        QCOMPARE(d.calendar.status(2, 3), int(DAY_DOWNLOAD_REST)); // the latest download, after the last record
        QCOMPARE(d.calendar.status(0, 6), int(DAY_REST));          // a Saturday of rest only

        // Double click: a day with data asks for its detail; an empty day, the month column and
        // the title row do nothing.
        QSignalSpy spy(&d, &TdlgDriver::dayDetailRequested);
        QTest::mouseDClick(d.gridAtt, Qt::LeftButton, {}, cell(d, 0, 30));
        QTest::mouseDClick(d.gridAtt, Qt::LeftButton, {}, cell(d, 0, 1));
        QTest::mouseDClick(d.gridAtt, Qt::LeftButton, {}, d.gridAtt->cellRect(1, 0).center());
        QTest::mouseDClick(d.gridAtt, Qt::LeftButton, {}, d.gridAtt->cellRect(0, 5).center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toInt(), neri);
        QCOMPARE(spy[0][1].toDate(), QDate(2024, 4, 30));

        // Moving to Verdi and printing prints Verdi's months, not Neri's still in memory.
        d.gridDrivers->setCurrentDataRow(d.ttDrivers->rowOfKey(verdi));
        QVERIFY(d.prepareStampa());
        QCOMPARE(d.LastDriverBuilded, verdi);
        QCOMPARE(d.mtGriglia.rowCount(), 1); // June only
        QCOMPARE(fieldValueText(frxRep1().variableValue(QStringLiteral("DRIVER"))), QStringLiteral("Conducente: Carlo Verdi"));
        QCOMPARE(fieldValueText(frxRep1().variableValue(QStringLiteral("SID"))),
                 QStringLiteral("Numero della carta I300000000000101"));
        QCOMPARE(fieldValueText(frxRep1().variableValue(QStringLiteral("DAL"))), QStringLiteral("..............."));

        // Dates in the wrong order: told, and the calendar stays.
        d.rbFiltro->setChecked(true);
        d.eDal->setText(QStringLiteral("01/06/2024"));
        d.eAl->setText(QStringLiteral("01/05/2024"));
        QVERIFY(!d.buildAttivita());
        QCOMPARE(ui.texts(), QStringList({"Intervallo di date non corretto"}));
        QCOMPARE(d.calendar.stMonths(), 1);
        d.eDal->setText(QStringLiteral("31/02/2024"));
        QVERIFY(!d.buildAttivita());
        QVERIFY(ui.texts().last().contains(QStringLiteral("31/02/2024")));
        // A period that holds no month prints nothing, and says so.
        d.eDal->setText(QStringLiteral("01/09/2024"));
        d.eAl->clear();
        d.buildAttivita();
        QCOMPARE(d.calendar.stMonths(), 0);
        QVERIFY(!d.prepareStampa());
        QCOMPARE(ui.texts().last(), QStringLiteral("Il periodo scelto non comprende nessun mese: non c'è nulla da stampare."));
    }

    void titlesShowTheOrderOfEverySortedColumn()
    {
        TdlgDriver d;
        d.resize(1180, 780);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        TGridHeader *header = d.gridDrivers->gridHeader();
        const int surname = d.ttDrivers->columnOfField(QStringLiteral("SURNAME"));
        const int next = d.ttDrivers->columnOfField(QStringLiteral("PROSSIMO_DOWNLOAD"));
        QVERIFY(header->sortMarkerRect(surname).isEmpty());
        // A click, then Ctrl+click on a second title: both marked, numbered in the order's places.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(next) + 10, 8));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          QPoint(header->sectionViewportPosition(surname) + 10, 8));
        QCOMPARE(d.ttDrivers->sortMarker(next), GridModel::Sort::Up);
        QCOMPARE(d.ttDrivers->sortMarker(surname), GridModel::Sort::Up);
        QCOMPARE(d.ttDrivers->headerData(surname, Qt::Horizontal, GridModel::SortPositionRole).toInt(), 1);
        QCOMPARE(d.ttDrivers->headerData(next, Qt::Horizontal, GridModel::SortPositionRole).toInt(), 2);
        const auto markerPixels = [&](int column) {
            const QImage image = header->viewport()->grab().toImage();
            const QRect r = header->sortMarkerRect(column);
            int ink = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ink += QColor(image.pixel(x, y)).lightness() < 130; // the arrow and the number
            return ink;
        };
        // Arrow and number stand out of the light badge on the dark title.
        QVERIFY(!header->sortMarkerRect(surname).isEmpty());
        const int numbered = markerPixels(surname);
        QVERIFY2(numbered > 15, qPrintable(QString::number(numbered)));
        QVERIFY(markerPixels(next) > 15);
        if (const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS"); !dir.isEmpty()) {
            const QImage titles = header->viewport()->grab().toImage();
            titles.scaled(titles.size() * 2).save(dir + QStringLiteral("/sort-markers.png"));
        }
        // A plain click: that column alone, its arrow without a number.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(surname) + 10, 8));
        QCOMPARE(d.ttDrivers->sortMarker(surname), GridModel::Sort::Down);
        QVERIFY(header->sortMarkerRect(next).isEmpty());
        QVERIFY(markerPixels(surname) > 6 && markerPixels(surname) < numbered);
    }

    void filterAppliesWhileTypingAndAnEmptyListSaysWhy()
    {
        TdlgDriver d;
        d.show();
        d.FormShow();
        QLineEdit *surname = d.gridDrivers->filterEdit(d.ttDrivers->columnOfField(QStringLiteral("SURNAME")));
        surname->setFocus();
        QTest::keyClicks(surname, QStringLiteral("ne"));
        QCOMPARE(shownSurnames(d).size(), 4); // not at each key: after a pause
        QTRY_COMPARE_WITH_TIMEOUT(shownSurnames(d), QStringList({"Neri"}), 2000);
        QCOMPARE(surname->text(), QStringLiteral("ne")); // the cell keeps what was typed, and the focus
        QVERIFY(surname->hasFocus());
        QCOMPARE(d.gridDrivers->emptyText(), QString());
        QTest::keyClicks(surname, QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(d.ttDrivers->rowCount(), 0, 2000);
        QCOMPARE(d.gridDrivers->emptyText(), QStringLiteral("Nessun conducente corrisponde al filtro"));
        QCOMPARE(d.gridAtt->hint(), QStringLiteral("Premere Ricarica per mostrare il calendario del conducente selezionato."));
        QVERIFY(!d.gridAtt->monthsShown());
        // Enter applies at once.
        surname->clear();
        QTest::keyClick(surname, Qt::Key_Return);
        QCOMPARE(shownSurnames(d).size(), 4);
    }

    void calendarKeepsItsTitlesInSightWhileScrolling()
    {
        TdlgDriver d;
        d.resize(900, 560);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.FormShow();
        d.gridDrivers->setCurrentDataRow(d.ttDrivers->rowOfKey(neri));
        d.rbFiltro->setChecked(true);
        d.eDal->setText(QStringLiteral("01/01/2021"));
        d.eAl->setText(QStringLiteral("28/06/2024"));
        QVERIFY(d.buildAttivita());
        QCOMPARE(d.calendar.stMonths(), 42);
        QScrollBar *down = d.scrollAtt->verticalScrollBar();
        QScrollBar *across = d.scrollAtt->horizontalScrollBar();
        QVERIFY(down->maximum() > 0);
        down->setValue(down->maximum());
        across->setValue(across->maximum());
        QApplication::processEvents();
        QWidget *view = d.scrollAtt->viewport();
        const QImage shown = view->grab().toImage();
        // The top row of what is seen is still the title row, the left column the months.
        // The middle of the last day's title cell and of a month cell half-way down the view.
        const QPoint topRight = d.gridAtt->mapTo(view, d.gridAtt->shownCellRect(0, 28).center());
        const QPoint left(30, d.gridAtt->mapTo(view, d.gridAtt->shownCellRect(d.calendar.stMonths(), 0).center()).y());
        QVERIFY(view->rect().contains(topRight) && view->rect().contains(left));
        QVERIFY(topRight.y() < TCalendarGrid::RowHeight);
        QCOMPARE(d.gridAtt->cellAt(d.gridAtt->mapFrom(view, topRight)).y(), 0);
        QCOMPARE(d.gridAtt->cellAt(d.gridAtt->mapFrom(view, left)).x(), 0);
        QCOMPARE(QColor(shown.pixel(topRight)), QColor(192, 192, 192));
        QCOMPARE(QColor(shown.pixel(left)), QColor(192, 192, 192));
        // The month seen in the fixed column is the one of its row: the last months are shown.
        const QPoint lastMonth = d.gridAtt->mapFrom(view, QPoint(5, view->height() - 5));
        QCOMPARE(d.gridAtt->cellAt(lastMonth).y(), d.calendar.stMonths());
        // A double click on the fixed title row does nothing, on a day under it opens it.
        QSignalSpy spy(&d, &TdlgDriver::dayDetailRequested);
        QTest::mouseDClick(d.gridAtt, Qt::LeftButton, {}, d.gridAtt->mapFrom(view, topRight));
        QCOMPARE(spy.count(), 0);
        if (const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS"); !dir.isEmpty())
            shown.save(dir + QStringLiteral("/calendar-scrolled.png"));
    }

    // Size, splitter and column widths given to the register come back when it is opened again.
    void sizesSplittersAndColumnsComeBackAfterReopening()
    {
        QTemporaryDir home;
        enableUserSettings(home.filePath(QStringLiteral("finestre.ini")));
        WindowMemory memory;
        qApp->installEventFilter(&memory);
        const int surname = 1; // after the check column
        QList<int> split;
        {
            TdlgDriver d;
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.resize(1010, 690);
            auto *splitter = d.findChild<QSplitter *>();
            QVERIFY(splitter);
            splitter->setSizes({200, 400});
            split = splitter->sizes();
            d.gridDrivers->horizontalHeader()->resizeSection(surname, 222);
            d.reject();
        }
        TdlgDriver again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), QSize(1010, 690));
        QCOMPARE(again.findChild<QSplitter *>()->sizes(), split);
        QCOMPARE(again.gridDrivers->horizontalHeader()->sectionSize(surname), 222);
        again.reject();
        qApp->removeEventFilter(&memory);
        disableUserSettings();
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("finestre.ini"))));
    }

    void workingListAndRemarks()
    {
        TdlgDriver d;
        d.FormShow();
        d.ttDrivers->setChecked(d.ttDrivers->rowOfKey(neri), true);
        d.ttDrivers->setChecked(d.ttDrivers->rowOfKey(verdi), true);
        d.AggiungiAllaLista();
        QCOMPARE(ui.texts().last(), QStringLiteral("2 conducenti sono stati aggiunti alla lista osservazioni"));
        QCOMPARE(d.ttDrivers->checkedCount(), 0);
        // Neri is already in the list, so adding him again counts 0 and the list stays at 2.
        d.ttDrivers->setChecked(d.ttDrivers->rowOfKey(neri), true);
        d.AggiungiAllaLista();
        QCOMPARE(ui.texts().last(), QStringLiteral("0 conducenti sono stati aggiunti alla lista osservazioni"));
        QCOMPARE(d.mtListaModel->rowCount(), 2);

        RecordingProgressSink progress;
        setProgressSink(&progress);
        // The answer is queued beforehand because InserisciOsservazioni asks for the text while it
        // runs.
        ui.queueText(QStringLiteral("Visita medica"));
        d.InserisciOsservazioni();
        // The sink is a local variable, so it is removed before the test returns.
        setProgressSink(nullptr);
        QCOMPARE(ui.texts().last(), QStringLiteral("Procedura di inserimento terminata.\nInserite 2 di 2 Osservazioni"));
        QCOMPARE(d.mtListaModel->rowCount(), 0);
        QCOMPARE(d.ttDrivers->text(d.ttDrivers->rowOfKey(neri), QStringLiteral("OSSERVAZIONI")), QStringLiteral("Visita medica"));
        // Both rows match exactly, so Verdi's earlier remark was replaced, not extended.
        QCOMPARE(archive->count(QStringLiteral("DRIVERS"), QStringLiteral("WHERE OSSERVAZIONI = 'Visita medica'")), 2);
    }

    void mainWindowOpensTheRegister()
    {
        TfrmMain w;
        QVERIFY(w.actAnagConducenti->isEnabled());
        // Queued before the trigger, because the open dialog holds trigger() until it is closed;
        // the timer fires inside the dialog's own event loop and rejects it.
        QTimer::singleShot(0, [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TdlgDriver *>(top))
                    d->reject();
        });
        w.actAnagConducenti->trigger();
    }

    void screenshot()
    {
        const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("CRONARCA_SCREENSHOTS not set");
        TdlgDriver d;
        d.resize(1180, 780);
        d.show();
        // Sorted by the surname, newest download first among namesakes: two markers.
        d.gridDrivers->toggleSort(d.ttDrivers->columnOfField(QStringLiteral("SURNAME")), false);
        d.gridDrivers->toggleSort(d.ttDrivers->columnOfField(QStringLiteral("ULTIMO_DOWNLOAD")), true);
        d.gridDrivers->toggleSort(d.ttDrivers->columnOfField(QStringLiteral("ULTIMO_DOWNLOAD")), true);
        d.gridDrivers->setCurrentDataRow(d.ttDrivers->rowOfKey(neri));
        d.rbTutto->setChecked(true);
        d.buildAttivita();
        QTest::mouseMove(d.gridAtt, cell(d, 0, 30));
        QApplication::processEvents();
        QVERIFY(d.grab().save(dir + QStringLiteral("/driver-register.png")));
        // The calendar as it prints, legend included: its page at 4 pixels a millimetre.
        QVERIFY(d.prepareStampa());
        QImage page(1188, 840, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        paintPreparedPage(painter, frxRep1().prepared(), 0, 4.0);
        painter.end();
        QVERIFY(page.save(dir + QStringLiteral("/calendario-stampa.png")));
    }
};

// Supplies main() with a QApplication, which the widgets need; the .moc include follows because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDriverDialog)
#include "test_driver_dialog.moc"
