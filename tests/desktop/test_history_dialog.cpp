// "Storico dei download" as the user sees it, over the fixture log: opened from the main
// window, newest first, the two-level titles and the flag pictures, the filter row, "Elimina"
// on the one ticked row, and "Esporta" read back with the title on screen left as it was.
// CRONARCA_SCREENSHOTS=folder keeps a picture for the README.

#include "../registers/RegisterFixture.h"
#include "../reports/XlsxReader.h"
#include "HistoryFixture.h"

#include "core/Interaction.h"
#include "core/Progress.h"
#include "desktop/TurquoiseGray.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgDownloadHistory.h"
#include "desktop/TfrmMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace historyfixture;

// The archive is shared, but the log is filled anew before each test, so the row that "Elimina"
// deletes is back for the next one. Tests speak of rows by one-letter tags instead of database
// keys.
class TestHistoryDialog : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RegisterArchive> archive;
    ScriptedInteraction ui;
    // Tag of each log row to its key, replaced at every fill.
    std::map<char, int> ids;

    // Writes the list as one string of tags from top to bottom, so order and content are checked
    // in one comparison. A row whose key is not in ids adds no letter.
    std::string tags(TdlgDownloadHistory &d)
    {
        std::string out;
        for (int r = 0; r < d.QDownloadInfo->rowCount(); ++r)
            for (const auto &[tag, id] : ids)
                if (d.QDownloadInfo->keyOfRow(r) == id)
                    out += tag;
        return out;
    }

private slots:
    void initTestCase()
    {
        setUserInteraction(&ui);
        archive = std::make_unique<RegisterArchive>();
    }
    void cleanupTestCase()
    {
        archive.reset();
        setUserInteraction(nullptr);
    }
    void init()
    {
        ui.clear();
        // Fresh keys for each test; keys kept from an earlier fill must not be used.
        ids = fill();
    }

    void opensNewestFirstWithTwoLevelTitlesAndPictures()
    {
        TdlgDownloadHistory d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Storico dei download"));
        // Loads the list; the dialog is not shown here, so the test asks for it itself.
        QVERIFY(d.setFilter(0));
        QCOMPARE(tags(d), std::string("DCBAEF"));
        QCOMPARE(d.gridDownloadHistory->currentDataRow(), 0);
        QList<QString> actions;
        for (QAction *a : d.toolBar->actions())
            actions << a->text();
        QCOMPARE(actions, QList<QString>({"Elimina", "Esporta"}));
        GridModel &m = *d.QDownloadInfo;
        const int vrn = m.columnOfField(QStringLiteral("VU_VRN"));
        // One column carries both levels: the band above, shared by a group, and its own title
        // below.
        QCOMPARE(m.headerData(vrn, Qt::Horizontal, GridModel::BandRole).toString(), QStringLiteral("Veicolo"));
        QCOMPARE(m.headerData(vrn, Qt::Horizontal, GridModel::TitleRole).toString(), QStringLiteral("Targa"));
        // More than two text lines high, so both levels fit.
        QVERIFY(d.gridDownloadHistory->gridHeader()->titleHeight() > d.fontMetrics().height() * 2);
        // The flag pictures are the program's own files.
        QCOMPARE(DownloadHistory::FlagPictures::fileNames(), QStringList({"flag_si.png", "flag_no.png"}));
        const QImage shipped(QStringLiteral(CRONARCA_BIN_DIR "/immagini/flag_si.png"));
        // Two null images compare equal, so a missing file would otherwise pass the comparison
        // below.
        QVERIFY(!shipped.isNull());
        // Both sides are brought to one pixel format, so that only the picture counts and not how
        // it was loaded.
        QCOMPARE(d.pictures.yes().convertToFormat(QImage::Format_ARGB32), shipped.convertToFormat(QImage::Format_ARGB32));

        // The filter row: Enter in "Cognome" rebuilds the list.
        QLineEdit *surname = d.gridDownloadHistory->filterEdit(m.columnOfField(QStringLiteral("CD_SURNAME")));
        QVERIFY(surname);
        surname->setText(QStringLiteral("luca"));
        // Typing alone is not enough here: Enter applies the filter, leaving rows E and F.
        QTest::keyClick(surname, Qt::Key_Return);
        QCOMPARE(tags(d), std::string("EF"));
        // The date column has no filter box, and filterEdit answers null for it.
        QVERIFY(!d.gridDownloadHistory->filterEdit(m.columnOfField(QStringLiteral("OP_DATE"))));
    }

    void eliminaActsOnTheOneTickedRow()
    {
        TdlgDownloadHistory d;
        QVERIFY(d.setFilter(0));
        GridModel &m = *d.QDownloadInfo;
        // The current row is A and the ticked one is F. Only F may go, which shows that the tick
        // decides.
        d.gridDownloadHistory->setCurrentDataRow(m.rowOfKey(ids.at('A')));
        m.setChecked(m.rowOfKey(ids.at('F')), true);
        ui.queueAnswer(true);
        d.actElimina->trigger();
        QCOMPARE(ui.texts(), QStringList({"Sei sicuro di voler eliminare il record selezionato ?"}));
        QCOMPARE(tags(d), std::string("DCBAE"));
        // Counted in the table, five of six rows, so the record is gone from the archive and not
        // just from the list.
        QCOMPARE(count(QStringLiteral("DOWNLOAD_INFO")), 5);
    }

    void esportaWritesTheExportCaptionAndKeepsTheTitle()
    {
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("storico.xlsx"));
        // The path answers the file dialog, and false declines to open the finished workbook.
        ui.queuePath(file);
        ui.queueAnswer(false);
        TdlgDownloadHistory d;
        QVERIFY(d.setFilter(0));
        d.actEsporta->trigger();
        const Sheet sheet = readSheet(file);
        QCOMPARE(sheet.texts(1), QStringList({"Storico dei download"}));
        // The file explains the 1 and 0 in its caption, while the column title on screen, checked
        // below, stays without that addition.
        QCOMPARE(sheet.texts(2).value(2), QStringLiteral("Controllo Firma Disabilitato 1-SI/0-NO"));
        // One title row, one caption row and the six log rows.
        QCOMPARE(sheet.lastRow(), 8);
        const int signature = d.QDownloadInfo->columnOfField(QStringLiteral("CHK_FIRMA_DISABLED"));
        QCOMPARE(d.QDownloadInfo->headerData(signature, Qt::Horizontal, GridModel::TitleRole).toString(),
                 QStringLiteral("Controllo Firma Disabilitato"));
        QCOMPARE(ui.texts().last(), QStringLiteral("Si vuole aprire il file che è stato creato ?"));
    }

    void mainWindowOpensTheHistory()
    {
        TfrmMain w;
        QVERIFY(w.actStorico->isEnabled());
        std::string seen;
        // Queued before the trigger because the dialog is modal: the timer runs in its event loop,
        // reads the rows and rejects it. Capturing locals by reference works since trigger returns
        // only afterwards. The test never calls setFilter, so the list must already be loaded by
        // then.
        QTimer::singleShot(0, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TdlgDownloadHistory *>(top)) {
                    seen = tags(*d);
                    d->reject();
                }
        });
        w.actStorico->trigger();
        QCOMPARE(seen, std::string("DCBAEF"));
    }

    void screenshot()
    {
        const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("CRONARCA_SCREENSHOTS not set");
        applyTurquoiseGray(*qApp); // the program's look
        // A longer log, with the longest names a row can hold.
        std::vector<LogRow> rows = standardRows();
        LogRow longest{'L', at(2024, 3, 5, 17, 45), at(2024, 3, 5, 16, 2), 200,
                       QStringLiteral("DELLA ROCCA MONTEFELTRO DI SAN GIOVANNI BATTISTA"), QStringLiteral("MARIA ANTONIETTA GIOVANNA ELISABETTA"),
                       QStringLiteral("I900000000000199")};
        longest.src = QStringLiteral("/home/ufficio/scarichi/2024/marzo/C_20240305_1602_DELLA_ROCCA_MONTEFELTRO.DDD");
        rows.push_back(longest);
        // Replaces the log that init filled, and the tags with it.
        ids = fill(rows);
        TdlgDownloadHistory d;
        d.resize(1280, 420);
        d.show();
        QVERIFY(d.setFilter(0));
        // The window must really be on screen before it is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Ticked row and current row differ, so the picture shows both markings.
        d.QDownloadInfo->setChecked(d.QDownloadInfo->rowOfKey(ids.at('B')), true);
        d.gridDownloadHistory->setCurrentDataRow(d.QDownloadInfo->rowOfKey(ids.at('A')));
        QApplication::processEvents();
        // grab takes the dialog without the frame drawn by the window system. A 26-pixel strip
        // with the title is therefore painted above it, and the image is that much taller.
        const QPixmap body = d.grab();
        const int bar = 26;
        QImage picture(body.width(), body.height() + bar, QImage::Format_RGB32);
        QPainter p(&picture);
        p.fillRect(0, 0, body.width(), bar, QColor(0x3b, 0x47, 0x4f));
        QFont f = d.font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, body.width(), bar), Qt::AlignCenter, d.windowTitle());
        p.drawPixmap(0, bar, body);
        // The painter must let go of the image before it is saved.
        p.end();
        QVERIFY(picture.save(dir + QStringLiteral("/download-history.png")));
    }
};

QTEST_MAIN(TestHistoryDialog)
#include "test_history_dialog.moc"
