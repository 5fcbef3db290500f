// "Violazioni conducente": the run over the chosen driver and period, its summary by section,
// and the messages for a period that cannot be read.

#include "../analysis/CheckFixture.h"

#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "core/UserSettings.h"
#include "desktop/PeriodBox.h"
#include "desktop/TdlgSelectItemsViolazioni.h"
#include "desktop/TdlgViolazioniConducente.h"
#include "desktop/TurquoiseGray.h"
#include "reports/ReportEngine.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Fills an archive with a short activity timeline, builds the dialog on an analysis engine, sets
// the dates and calls Esegui directly, then reads back what a user would see: the summary grid,
// the totals line, the prepared report or the messages. The archive comes before the dialog in
// each test, because the driver list is already filled once the dialog is built.
// SelectItemsViolazioni, the desktop service, the user settings and the style sheet are global, so
// a test that changes one puts it back at its end.
class TestViolazioniDialog : public QObject {
    Q_OBJECT
private slots:
    void runsTheChosenDriverAndSumsUpBySection()
    {
        CheckArchive archive;
        // The letters are work, driving and rest, the numbers minutes, counted from 06:00. Driving
        // for 271 minutes is one more than the 270 allowed without a break, while the 270 after
        // the 45-minute break are just within it: hence one continuous-driving violation and not
        // two. Activity and break add up to 60 + 271 + 45 + 270 + 285 = 931 minutes, so the long
        // rest starts only at 21:31.
        archive.write(at("2024-03-04 06:00"), QStringLiteral("W60 D271 R45 D270 W285 R660 W60 R600"));
        AnalysisEngine engine;
        TdlgViolazioniConducente dlg(engine);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Violazioni conducente"));
        QCOMPARE(dlg.cbDriver->count(), 1);
        QCOMPARE(dlg.cbDriver->currentText(), QStringLiteral("Rossi Mario (I1000000000000)"));
        dlg.edDal->setText(QStringLiteral("04/03/2024"));
        dlg.edAl->setText(QStringLiteral("05/03/2024"));
        SelectItemsViolazioni = false; // no review in between
        QVERIFY(dlg.Esegui());
        // 4 h 31 of continuous driving (168 euro, 2 points), the rest 2 h 30 late against the
        // 9-hour bands on 510 valid minutes (218 euro), no country entered on either day.
        QStringList rows;
        for (int r = 0; r < dlg.gridRiepilogo->rowCount(); ++r)
            rows << dlg.gridRiepilogo->item(r, 0)->text() + u'|' + dlg.gridRiepilogo->item(r, 1)->text() + u'|' +
                        dlg.gridRiepilogo->item(r, 2)->text() + u'|' + dlg.gridRiepilogo->item(r, 3)->text();
        QCOMPARE(rows, QStringList({QStringLiteral("2.7   - Superamento dei tempi di guida continuati|1|168,00 €|2"),
                                    QStringLiteral("2.8.2 - Ritardato riposo giornaliero|1|218,00 €|0"),
                                    QStringLiteral("Mancati inserimenti paese|2|104,00 €|0")}));
        // The totals add up the rows: 1 + 1 + 2 = 4 violations, 168 + 218 + 104 = 490 euro, 2 + 0
        // + 0 = 2 points.
        QCOMPARE(dlg.lblTotali->text(),
                 QStringLiteral("Totale violazioni: 4    Totale sanzioni: 490,00 €    Totale punti: 2"));
        // The report names the driver as it prints names, first name then surname, not as the
        // list shows them.
        const QString page = frxRep1().prepared().pageText(0);
        QVERIFY2(page.contains(QStringLiteral("Violazioni di Mario Rossi - dal 04/03/2024 al 05/03/2024")), qPrintable(page));
        QVERIFY(!page.contains(QStringLiteral("Rossi Mario")));

        // A period after the last activity is no clean record.
        dlg.edDal->setText(QStringLiteral("11/03/2024"));
        dlg.edAl->setText(QStringLiteral("15/03/2024"));
        // A run that finds no activity still counts as done and returns true. Being the second run
        // in the same dialog, it must also clear the three rows of the first.
        QVERIFY(dlg.Esegui());
        QCOMPARE(dlg.gridRiepilogo->rowCount(), 0);
        QCOMPARE(dlg.lblTotali->text(), QStringLiteral("Nessuna attività registrata nel periodo"));
        SelectItemsViolazioni = true;
    }

    // CRONARCA_SCREENSHOTS=folder: the README's picture of the dialog after a run, its period
    // list open over it.
    void readmePictureWithThePeriodListOpen()
    {
        const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("CRONARCA_SCREENSHOTS not set");
        applyTurquoiseGray(*qApp);
        CheckArchive archive;
        archive.write(at("2024-03-04 06:00"), QStringLiteral("W60 D271 R45 D270 W285 R660 W60 R600"));
        AnalysisEngine engine;
        TdlgViolazioniConducente dlg(engine);
        dlg.resize(820, 520);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.edDal->setText(QStringLiteral("04/03/2024"));
        dlg.edAl->setText(QStringLiteral("05/03/2024"));
        SelectItemsViolazioni = false;
        QVERIFY(dlg.Esegui());
        SelectItemsViolazioni = true;
        QComboBox *list = dlg.period->eOppure;
        list->showPopup();
        // The open list is a top-level window of its own, so grabbing the dialog leaves it out; it
        // is grabbed apart and painted on below.
        QWidget *popup = list->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // Row 0 is the empty entry, so row 6 is the sixth period. Setting the view's index only
        // highlights the row; the combo box keeps its own current entry.
        list->view()->setCurrentIndex(list->model()->index(6, 0)); // "Mese precedente"
        QApplication::processEvents();
        QImage picture = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Both corners are taken in screen coordinates, and their difference is the list's place
        // inside the picture: a dialog at 100,100 with its list at 300,180 gives 200,80.
        const QPoint at = popup->mapToGlobal(QPoint()) - dlg.mapToGlobal(QPoint());
        QPainter p(&picture);
        p.drawPixmap(at, popup->grab());
        p.end();
        list->hidePopup();
        QVERIFY(picture.save(dir + QStringLiteral("/violazioni.png")));
        qApp->setStyleSheet(QString());
    }

    void aPeriodThatCannotBeReadIsTold()
    {
        CheckArchive archive;
        ScriptedInteraction ui;
        ScopedInteraction scoped(&ui);
        AnalysisEngine engine;
        TdlgViolazioniConducente dlg(engine);
        // No date has been set yet. Only the missing start is told, although the end is empty as
        // well.
        QVERIFY(!dlg.Esegui());
        dlg.edDal->setText(QStringLiteral("31/02/2024"));
        QVERIFY(!dlg.Esegui());
        dlg.edDal->setText(QStringLiteral("04/03/2024"));
        dlg.edAl->setText(QStringLiteral("01/03/2024"));
        QVERIFY(!dlg.Esegui());
        QCOMPARE(ui.texts(), QStringList({QStringLiteral("Indicare la data di inizio del periodo (gg/mm/aaaa)."),
                                          QStringLiteral("La data \"31/02/2024\" non è valida: scriverla come gg/mm/aaaa."),
                                          QStringLiteral("La data \"Al:\" viene prima della data \"Dal:\".")}));
    }

    // Closing the review prepares no report, and the dialog says so.
    void aClosedReviewIsTold()
    {
        CheckArchive archive;
        archive.write(at("2024-03-04 06:00"), QStringLiteral("W60 D271 R45 D270 W285 R660 W60 R600"));
        AnalysisEngine engine;
        TdlgViolazioniConducente dlg(engine);
        dlg.edDal->setText(QStringLiteral("04/03/2024"));
        SelectItemsViolazioni = true;
        bool reviewed = false;
        // Esegui does not return while the review is open, so its closing has to be queued
        // beforehand. The timer fires in the review's own event loop, where that window is the
        // active modal one.
        QTimer::singleShot(0, [&reviewed] {
            if (auto *review = qobject_cast<TdlgSelectItemsViolazioni *>(QApplication::activeModalWidget())) {
                reviewed = true;
                review->reject(); // the window closed
            }
        });
        QVERIFY(!dlg.Esegui());
        // Without this check the false from Esegui could come from an earlier refusal, with the
        // review not opened at all.
        QVERIFY(reviewed);
        QVERIFY(!dlg.btnAnteprima->isEnabled());
        QCOMPARE(dlg.lblTotali->text(),
                 QStringLiteral("Revisione annullata: il rapporto non è stato preparato. Premere Esegui per ripetere l'analisi."));
    }

    // The period list of the report dialogs, and a calendar beside each date.
    void offersThePeriodListAndCalendars()
    {
        CheckArchive archive;
        AnalysisEngine engine;
        TdlgViolazioniConducente dlg(engine);
        QCOMPARE(dlg.period->eOppure->count(), 11); // an empty entry, then the ten periods
        QCOMPARE(dlg.period->eOppure->itemText(10), QStringLiteral("Ultimi 12 mesi"));
        QVERIFY(dlg.edDal->calendarButton && dlg.edAl->calendarButton);
        dlg.period->applyPeriod(QStringLiteral("MESEP"));
        QVERIFY(!dlg.edDal->isEmpty() && !dlg.edAl->isEmpty());
    }

    // A saved report ends with the offer to open it or its folder.
    void savingOffersToOpenTheFileOrItsFolder()
    {
        CheckArchive archive;
        archive.write(at("2024-03-04 06:00"), QStringLiteral("W60 D271 R45 D270 W285 R660 W60 R600"));
        ScriptedInteraction ui;
        ScopedInteraction scoped(&ui);
        RecordingDesktopService desktop;
        setDesktopService(&desktop);
        QTemporaryDir out;
        AnalysisEngine engine;
        TdlgViolazioniConducente dlg(engine);
        // The end date stays empty and the run is still accepted: only the start is required.
        dlg.edDal->setText(QStringLiteral("04/03/2024"));
        SelectItemsViolazioni = false;
        QVERIFY(dlg.Esegui());
        const QString pdf = out.filePath(QStringLiteral("violazioni.pdf"));
        // The answers are queued before the call, because SalvaPdf asks for the path and makes its
        // offer before it comes back to the test. Button 1 is the second of the offer's buttons,
        // "Apri la cartella".
        ui.queuePath(pdf);
        ui.queueButton(1);
        QVERIFY(dlg.SalvaPdf());
        const ScriptedInteraction::Entry &offer = ui.log().back();
        QCOMPARE(offer.kind, ScriptedInteraction::Kind::ButtonChoice);
        QCOMPARE(offer.text, QStringLiteral("Il file %1 è stato salvato.").arg(pdf));
        QCOMPARE(offer.buttons, QStringList({"Apri il file", "Apri la cartella"}));
        QCOMPARE(desktop.calls, QStringList{QStringLiteral("show ") + pdf});
        // The next save starts in that folder; closing the offer opens nothing.
        const QString xlsx = out.filePath(QStringLiteral("violazioni.xlsx"));
        // From here the folder of the last save is remembered, in a settings file inside the
        // temporary folder. The PDF is saved once more so that there is a folder to remember
        // before the Excel save asks for its path.
        enableUserSettings(out.filePath(QStringLiteral("finestre.ini")));
        ui.queuePath(pdf);
        QVERIFY(dlg.SalvaPdf());
        ui.queuePath(xlsx);
        ui.queueButton(0);
        QVERIFY(dlg.SalvaExcel());
        disableUserSettings();
        // The last log entry is the offer after the Excel save; the one before it is the question
        // for the path, whose starting folder is checked.
        QCOMPARE(ui.log()[ui.log().size() - 2].dir, QFileInfo(out.path()).absoluteFilePath());
        // Three saves but two calls: the offer closed without a button asked for nothing.
        QCOMPARE(desktop.calls, QStringList({QStringLiteral("show ") + pdf, QStringLiteral("open ") + xlsx}));
        setDesktopService(nullptr);
        SelectItemsViolazioni = true;
    }
};

QTEST_MAIN(TestViolazioniDialog)
#include "test_violazioni_dialog.moc"
