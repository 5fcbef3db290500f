// "Scadenze" on the deadlines fixture (tests/registers/ScadenzeFixture.h): the rows in order with
// their day, days left, state and colour, the days field, the export, and the main window's
// command. CRONARCA_SCREENSHOTS=folder keeps a picture for the README.

#include "../registers/ScadenzeFixture.h"

#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "desktop/TurquoiseGray.h"
#include "desktop/MemTableModel.h"
#include "desktop/TdlgScadenze.h"
#include "desktop/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The fixture is written once into a single archive and the tests only read it, so the row counts
// (9 for the starting 30 days) hold in every test. The clock is fixed because days left, state and
// colour all depend on today.
class TestScadenzeDialog : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RegisterArchive> archive;
    // Local and UTC time are given separately. The local day is 28/06/2024: the row due on that
    // date shows 0 days left.
    FixedClock clock{scadenze_fixture::NowLocal, scadenze_fixture::NowUtc};
    ScriptedInteraction ui;
    RecordingDesktopService desktop;

    // The displayed text of every column, joined with bars. An empty cell still leaves its bar, so
    // "|||" in an expected row means two empty cells, there the date and the days left.
    static QString row(const TdlgScadenze &d, int r)
    {
        QStringList cells;
        for (int c = 0; c < d.mtScadenzeModel->columnCount(); ++c)
            cells << d.mtScadenzeModel->data(d.mtScadenzeModel->index(r, c), Qt::DisplayRole).toString();
        return cells.join(u'|');
    }
    // Takes one cell, in column 2, as the sample for its row. A cell with no background gives an
    // invalid colour, which equals neither of the expected ones.
    static QColor colour(const TdlgScadenze &d, int r)
    {
        return d.mtScadenzeModel->data(d.mtScadenzeModel->index(r, 2), Qt::BackgroundRole).value<QColor>();
    }

private slots:
    void initTestCase()
    {
        setAppClock(&clock);
        setUserInteraction(&ui);
        setDesktopService(&desktop);
        archive = std::make_unique<RegisterArchive>();
        scadenze_fixture::fill(*archive);
    }

    void cleanupTestCase()
    {
        // Released before the clock and the services are reset; those pointers refer to members of
        // this object and must not outlast it.
        archive.reset();
        setAppClock(nullptr);
        setUserInteraction(nullptr);
        setDesktopService(nullptr);
    }

    // Qt Test calls this before each test function, so the texts a test reads are its own.
    void init() { ui.clear(); }

    void listsTheDeadlinesMostUrgentFirstInTheRegistersColours()
    {
        TdlgScadenze d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Scadenze"));
        QCOMPARE(d.eGiorni->value(), 30);
        // The dialog is not shown here, so the list has to be read by an explicit call.
        QVERIFY(d.Aggiorna());
        QCOMPARE(d.mtScadenzeModel->rowCount(), 9);
        // A card never downloaded has neither date nor days left, and comes before everything that
        // has a date.
        QCOMPARE(row(d, 0), QStringLiteral("Scarico carta conducente|GALLI ENZO|I200000000000101|||Mai scaricato"));
        QCOMPARE(row(d, 1), QStringLiteral("Scadenza carta|FERRI ADA|I200000000000601|25/06/2024|-3|Scaduto"));
        QCOMPARE(row(d, 2), QStringLiteral("Calibrazione|CA100LL|WDB00000000000100|26/06/2024|-2|Scaduto"));
        // The day of the deadline already counts as expired: 0 days left gives "Scaduto" and red,
        // while the next row, with 4 left, is "In scadenza".
        QCOMPARE(row(d, 4), QStringLiteral("Scarico unità veicolo|VE090AA|ZFA00000000000090|28/06/2024|0|Scaduto"));
        QCOMPARE(row(d, 5), QStringLiteral("Scarico carta conducente|BRUNO LEA|I200000000000301|02/07/2024|4|In scadenza"));
        QCOMPARE(row(d, 8), QStringLiteral("Scadenza carta|DORIA IVO|I200000000000501|08/07/2024|10|In scadenza"));
        // Never downloaded and expired share one colour; the rows still to expire have the other.
        for (int r : {0, 1, 2, 3, 4})
            QCOMPARE(colour(d, r), QColor(255, 0, 0));
        for (int r : {5, 6, 7, 8})
            QCOMPARE(colour(d, r), QColor(255, 128, 64));
        // Days left are numbers, right-aligned like the registers' and typed for a spreadsheet.
        QCOMPARE(d.mtScadenzeModel->data(d.mtScadenzeModel->index(5, 4), Qt::EditRole), QVariant(4));
        // The edit role gives a real date where the display role gives the text "02/07/2024".
        QCOMPARE(d.mtScadenzeModel->data(d.mtScadenzeModel->index(5, 3), Qt::EditRole), QVariant(QDate(2024, 7, 2)));
    }

    void theDaysFieldBoundsCardsAndCalibrations()
    {
        TdlgScadenze d;
        d.show(); // reads the list once shown
        QCOMPARE(d.mtScadenzeModel->rowCount(), 9);
        // Narrowing the limit from 30 to 4 days drops two of the nine rows, such as the card with
        // 10 days left. Expired rows stay, however low the limit.
        d.eGiorni->setValue(4);
        QTest::mouseClick(d.btnAggiorna, Qt::LeftButton);
        QCOMPARE(d.mtScadenzeModel->rowCount(), 7);
        // One day more than the starting value brings in exactly one card, in last place, so 30
        // must leave it out and 31 must take it in.
        d.eGiorni->setValue(31);
        QVERIFY(d.Aggiorna());
        QCOMPARE(d.mtScadenzeModel->rowCount(), 10);
        QVERIFY(row(d, 9).startsWith(QStringLiteral("Scadenza carta|RICCI SARA")));
    }

    void exportWritesTheRowsToTheChosenFile()
    {
        QTemporaryDir out;
        TdlgScadenze d;
        QVERIFY(d.Aggiorna());
        const QString file = out.filePath(QStringLiteral("scadenze.xlsx"));
        // Both replies are queued before the click, because the export asks for the path and then
        // the question while the click is still being handled. The answer false declines to open
        // the file.
        ui.queuePath(file);
        ui.queueAnswer(false);
        QTest::mouseClick(d.btnEsporta, Qt::LeftButton);
        // QFileInfo gives size 0 for a file that does not exist, so this checks both that it was
        // written and that it is not empty.
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Question), QStringList({"Si vuole aprire il file che è stato creato ?"}));
    }

    void mainWindowOpensTheDialog()
    {
        TfrmMain w;
        QVERIFY(w.actScadenze->isEnabled());
        bool opened = false;
        // Queued before trigger(), which returns only once the dialog is closed. It runs inside
        // the dialog's event loop, checks that the nine rows are already loaded, and closes it.
        QTimer::singleShot(0, [&opened] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TdlgScadenze *>(top)) {
                    opened = d->mtScadenzeModel->rowCount() == 9;
                    d->reject();
                }
        });
        w.actScadenze->trigger();
        QVERIFY(opened);
    }

    void screenshot()
    {
        const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("CRONARCA_SCREENSHOTS not set");
        // Changes the whole application, not just this dialog. Test functions run in the order
        // they are declared, so as the last one it does not affect the others.
        applyTurquoiseGray(*qApp); // the program's look
        TdlgScadenze d;
        d.show();
        // A selected row would be painted in the selection colour and hide its state colour in the
        // picture.
        d.gridScadenze->clearSelection();
        QApplication::processEvents();
        const QPixmap body = d.grab();
        // grab() takes the widget without its window frame, so 26 pixels are added on top for a
        // title bar painted by hand. A new QImage is uninitialised: the bar and the body together
        // must cover all of it.
        QImage picture(body.width(), body.height() + 26, QImage::Format_RGB32);
        QPainter p(&picture);
        p.fillRect(0, 0, body.width(), 26, QColor(0x3b, 0x47, 0x4f));
        QFont f = d.font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, body.width(), 26), Qt::AlignCenter, d.windowTitle());
        p.drawPixmap(0, 26, body);
        // The painter must be finished with the image before it is saved.
        p.end();
        QVERIFY(picture.save(dir + QStringLiteral("/scadenze.png")));
    }
};

QTEST_MAIN(TestScadenzeDialog)
#include "test_scadenze_dialog.moc"
