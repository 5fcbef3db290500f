/*
 * Checks that the summary dialog shows each line in its colour and saves the lines as plain text
 * through a scripted file choice.
 */
#include "core/Interaction.h"
#include "desktop/TdlgRiepilogo.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

class TestRiepilogo : public QObject {
    Q_OBJECT
private slots:
    void linesKeepTheirColourAndSaveAsText()
    {
        ScriptedInteraction ui;
        ScopedInteraction scoped(&ui);
        QTemporaryDir dir;
        ui.queuePath(dir.path() + QStringLiteral("/report")); // the default extension is added
        TdlgRiepilogo dlg;
        // Each line carries a flag for errors: true gives red text, false black.
        dlg.setLines({{QStringLiteral("Importati con successo: 1 di 2 files"), false},
                      {QStringLiteral("*** /x/b.DDD: Non importato (errore DB)"), true}});
        // Blocks count from 0, so this is the second line; its colour sits in the format of its
        // first text fragment.
        const QTextBlock second = dlg.memoRiepilogo->document()->findBlockByNumber(1);
        QCOMPARE(second.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
        QCOMPARE(dlg.memoRiepilogo->document()->firstBlock().begin().fragment().charFormat().foreground().color(),
                 QColor(Qt::black));
        QVERIFY(dlg.memoRiepilogo->isReadOnly());
        QTest::mouseClick(dlg.btnSalva, Qt::LeftButton);
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::SaveFile), QStringList{QStringLiteral("Salva il report in un file txt")});
        QFile f(dir.path() + QStringLiteral("/report.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The colours are lost in the file, and the last line ends with a line break too.
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("Importati con successo: 1 di 2 files\n*** /x/b.DDD: Non importato (errore DB)\n"));
    }
};

QTEST_MAIN(TestRiepilogo)
#include "test_riepilogo.moc"
