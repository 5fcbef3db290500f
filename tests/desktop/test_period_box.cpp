// The period group of the report dialogs: dates typed whole, Enter kept from the dialog's
// buttons, the period list from the program's clock, and the periods that cannot be read.

#include "core/Clock.h"
#include "core/Interaction.h"
#include "desktop/PeriodBox.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// Each test builds its own box, and the scoped helpers put the clock or the interaction back when
// the test ends, so the order of the tests does not matter.
class TestPeriodBox : public QObject {
    Q_OBJECT
private slots:
    void aDateTypedWholeIsTheDateAndEnterPressesNoButton()
    {
        QDialog dlg;
        auto *box = new PeriodBox(&dlg);
        auto *print = new QPushButton(QStringLiteral("Stampa"), &dlg);
        auto *l = new QVBoxLayout(&dlg);
        l->addWidget(box);
        l->addWidget(print);
        print->setDefault(true); // even a default button stays unpressed
        int pressed = 0, applied = 0;
        connect(print, &QPushButton::clicked, &dlg, [&] { ++pressed; });
        // Counts how often the field hands over a finished date, apart from the clicks on the
        // button.
        connect(box->eDal, &DateField::applied, &dlg, [&] { ++applied; });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        box->eDal->edit->setFocus();
        QTest::keyClicks(box->eDal->edit, QStringLiteral("02/01/2020"));
        QTest::keyClick(box->eDal->edit, Qt::Key_Return);
        // Day first: "02/01/2020" is 2 January, not 1 February.
        QCOMPARE(box->eDal->date(), TDateTime::fromDate(2020, 1, 2));
        // Checked before the focus moves to the other field, so the count belongs to the Return
        // key.
        QCOMPARE(applied, 1);
        QCOMPARE(pressed, 0);
        QVERIFY(dlg.isVisible());
        // Letters are not taken.
        box->eAl->edit->setFocus();
        // The "x" is dropped while typing, so "3x1" becomes "31" and the separators still fall in
        // place.
        QTest::keyClicks(box->eAl->edit, QStringLiteral("3x1/01/2020"));
        QCOMPARE(box->eAl->text(), QStringLiteral("31/01/2020"));
    }

    void thePeriodListSetsBothDatesFromTheClock()
    {
        // With the clock on 14 March 2024, the period applied below is the whole month before it.
        // February has 29 days that year, so the end shows that the month's real length is used.
        FixedClock clock(TDateTime::fromDateTime(2024, 3, 14, 10, 0));
        ScopedClock scoped(&clock);
        PeriodBox box;
        QCOMPARE(box.eOppure->count(), 11); // an empty entry, then the ten periods
        box.applyPeriod(QStringLiteral("MESEP"));
        QCOMPARE(box.eDal->text(), QStringLiteral("01/02/2024"));
        QCOMPARE(box.eAl->text(), QStringLiteral("29/02/2024"));
        TDateTime dal, al;
        QVERIFY(box.readPeriod(dal, al));
        QCOMPARE(dal, TDateTime::fromDate(2024, 2, 1));
        QCOMPARE(al, TDateTime::fromDate(2024, 2, 29));
        // The time is kept beside the text: the field goes on holding a day, and the reading gives
        // 29 February at 23:59 instead of midnight.
        box.eAl->setTimeOfDay(23, 59);
        QVERIFY(box.readPeriod(dal, al));
        QCOMPARE(al, TDateTime::fromDateTime(2024, 2, 29, 23, 59));
    }

    // An empty message marks a period that is accepted. Two empty fields and two equal dates are
    // both valid, so the order check refuses "Al:" only when it is strictly earlier.
    void aPeriodThatCannotBeReadIsRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("dal");
        QTest::addColumn<QString>("al");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << "31/02/2024" << "" << "La data \"31/02/2024\" non è valida: scriverla come gg/mm/aaaa.";
        QTest::newRow("half a date") << "01/03/2024" << "02/03" << "La data \"02/03\" non è valida: scriverla come gg/mm/aaaa.";
        QTest::newRow("al before dal") << "05/03/2024" << "04/03/2024" << "La data \"Al:\" viene prima della data \"Dal:\".";
        QTest::newRow("both empty") << "" << "" << "";
        QTest::newRow("one day") << "05/03/2024" << "05/03/2024" << "";
    }
    void aPeriodThatCannotBeReadIsRefusedWithItsReason()
    {
        QFETCH(QString, dal);
        QFETCH(QString, al);
        QFETCH(QString, message);
        ScriptedInteraction ui;
        ScopedInteraction scoped(&ui);
        PeriodBox box;
        // The text is set directly, without key events, so unfinished dates such as "02/03" reach
        // readPeriod() as they are.
        box.eDal->edit->setText(dal);
        box.eAl->edit->setText(al);
        TDateTime d, a;
        // The result and the message must agree: true without a message, false with one.
        QCOMPARE(box.readPeriod(d, a), message.isEmpty());
        QCOMPARE(ui.texts().isEmpty() ? QString() : ui.texts().first(), message);
    }
};

QTEST_MAIN(TestPeriodBox)
#include "test_period_box.moc"
