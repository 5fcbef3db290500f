// "Violazioni conducente": the run over the chosen driver and period, its summary by section,
// and the messages for a period that cannot be read.

#include "../analysis/CheckFixture.h"

#include "core/Interaction.h"
#include "desktop/TdlgSelectItemsViolazioni.h"
#include "desktop/TdlgViolazioniConducente.h"
#include "reports/ReportEngine.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

class TestViolazioniDialog : public QObject {
    Q_OBJECT
private slots:
    void runsTheChosenDriverAndSumsUpBySection()
    {
        CheckArchive archive;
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
        QVERIFY(dlg.Esegui());
        QCOMPARE(dlg.gridRiepilogo->rowCount(), 0);
        QCOMPARE(dlg.lblTotali->text(), QStringLiteral("Nessuna attività registrata nel periodo"));
        SelectItemsViolazioni = true;
    }

    void aPeriodThatCannotBeReadIsTold()
    {
        CheckArchive archive;
        ScriptedInteraction ui;
        ScopedInteraction scoped(&ui);
        AnalysisEngine engine;
        TdlgViolazioniConducente dlg(engine);
        dlg.edDal->setText(QStringLiteral("31/02/2024"));
        QVERIFY(!dlg.Esegui());
        dlg.edDal->setText(QStringLiteral("04/03/2024"));
        dlg.edAl->setText(QStringLiteral("01/03/2024"));
        QVERIFY(!dlg.Esegui());
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Information),
                 QStringList({QStringLiteral("Indicare la data di inizio del periodo (gg/mm/aaaa)."),
                              QStringLiteral("La data finale del periodo non è valida.")}));
    }
};

QTEST_MAIN(TestViolazioniDialog)
#include "test_violazioni_dialog.moc"
