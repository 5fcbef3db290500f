// The day detail dialogs over the fixture archive: what they show, the date bar's navigation,
// the row colours, "Guida senza carta", "Location" and the print; with CRONARCA_SCREENSHOTS set
// to a folder, their pictures for the documentation.

#include "DayDetailFixture.h"

#include "core/Codec.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "desktop/ActivityLinesModel.h"
#include "desktop/DayDateBar.h"
#include "desktop/PeriodBox.h"
#include "desktop/TdlgDriverDetail.h"
#include "desktop/TdlgVehicleDetail.h"
#include "desktop/TurquoiseGray.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// The column is the model's own index, hidden columns included, so it need not match the position
// seen on screen. A row or column out of range gives an empty text, not a failure.
QString cell(QTableView *g, int row, int col) { return g->model()->index(row, col).data().toString(); }

// Types a whole date over what the field holds and presses Enter, as an office user does.
void typeDate(DateField *field, const char *text)
{
    field->edit->selectAll();
    QTest::keyClicks(field->edit, QLatin1String(text));
    QTest::keyClick(field->edit, Qt::Key_Return);
}

// The documentation's pictures show the program's own look, kept while one is made.
struct ProgramLook {
    ProgramLook() { applyTurquoiseGray(*qApp); }
    ~ProgramLook()
    {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
};

QString picturesFolder() { return qEnvironmentVariable("CRONARCA_SCREENSHOTS"); }
} // namespace

// CRONARCA_SCREENSHOTS=folder: the README's pictures of both day details. The driver's, as an
// office opens it: from the day of the calendar, a first day typed in the date bar.
TEST_F(DayDetailArchive, readmePicturesOfTheDayDetails)
{
    if (picturesFolder().isEmpty())
        GTEST_SKIP() << "CRONARCA_SCREENSHOTS not set";
    InitApplication();
    ProgramLook look;
    {
        TdlgDriverDetail d;
        d.resize(1180, 900);
        ASSERT_TRUE(d.InitForm(1, at("2024-03-05 00:00")));
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.dateBar->edData1->edit->setFocus();
        typeDate(d.dateBar->edData1, "04/03/2024");
        ASSERT_EQ(d.dateBar->first(), at("2024-03-04 00:00"));
        d.gridAttivita->selectRow(3);
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(picturesFolder() + QStringLiteral("/driver-day.png")));
    }
    RecordingDesktopService desktop;
    setDesktopService(&desktop);
    TdlgVehicleDetail v;
    v.resize(1240, 820);
    ASSERT_TRUE(v.InitForm(1, at("2024-03-12 00:00"), QStringLiteral("AB123CD"), QStringLiteral("ZFA00000000000001")));
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    v.grids[0]->selectRow(3);
    QApplication::processEvents();
    EXPECT_TRUE(v.grab().save(picturesFolder() + QStringLiteral("/vehicle-day.png")));
    setDesktopService(nullptr);
}

TEST_F(DayDetailArchive, driverDialogShowsTheDayAndMovesThroughDays)
{
    InitApplication();
    TdlgDriverDetail d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Dettaglio attività del conducente"));
    ASSERT_TRUE(d.InitForm(1, at("2024-03-11 00:00")));
    QAbstractItemModelTester tester(d.gridAttivita->model());
    QTableView *g = d.gridAttivita;
    ASSERT_EQ(g->model()->rowCount(), 8);
    QStringList titles;
    for (int c = 0; c < g->model()->columnCount(); ++c) {
        if (!g->isColumnHidden(c))
            titles << g->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titles, QStringList({"#", "Attività", "Ora inizio", "Ora fine", "Durata", "Osservazioni", "Veicolo", "Lettore", "Paese"}));
    EXPECT_EQ(QStringList({cell(g, 2, 2), cell(g, 2, 3), cell(g, 2, 4), cell(g, 2, 6)}),
              QStringList({"Guida", "10:00", "11:00", "Equipaggio; Out [00:30]"}));
    // Rows take their activity's colour; the empty slot the colour of "other".
    EXPECT_EQ(g->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), activityColor.guida);
    EXPECT_EQ(g->model()->index(6, 0).data(Qt::BackgroundRole).value<QColor>(), activityColor.altro);
    EXPECT_EQ(g->model()->index(7, 0).data(Qt::BackgroundRole).value<QColor>(), activityColor.riposo);

    EXPECT_EQ(d.info.at(QStringLiteral("Cognome"))->text(), QStringLiteral("Rossi"));
    EXPECT_EQ(d.info.at(QStringLiteral("Numero  della carta"))->text(), QStringLiteral("I100000000000000"));
    EXPECT_EQ(d.info.at(QStringLiteral("Data fine validità"))->text(), QStringLiteral("03/05/2025"));
    EXPECT_EQ(d.info.at(QStringLiteral("Stato che  ha rilasciato la carta"))->text(), QStringLiteral("Italy"));
    EXPECT_EQ(d.totals.at(QStringLiteral("Riposo:"))->text(), QStringLiteral("11:00"));
    EXPECT_EQ(d.totals.at(QStringLiteral("Estrazione carta:"))->text(), QStringLiteral("6:00"));
    EXPECT_EQ(d.totals.at(QStringLiteral("Guida di cui Out:"))->text(), QStringLiteral("0:30"));
    EXPECT_EQ(d.totals.at(QStringLiteral("Lavoro totale Totale:"))->text(), QStringLiteral("11:00"));
    ASSERT_EQ(d.gridCondizioni->rowCount(), 2);
    EXPECT_EQ(d.gridCondizioni->item(0, 0)->text(), QStringLiteral("11/03/2024 10:30"));
    EXPECT_EQ(d.gridCondizioni->item(0, 2)->text(), QStringLiteral("Escluso dal campo di applicazione - Inizio"));
    EXPECT_TRUE(d.prepareStampa());

    // "<" and ">" widen the days shown; "+" goes back to a single day, the one after the first.
    DayDateBar *bar = d.dateBar;
    bar->setRange(at("2024-03-05 00:00"), at("2024-03-05 00:00"));
    QTest::mouseClick(bar->btnPrior, Qt::LeftButton);
    EXPECT_EQ(bar->first(), at("2024-03-04 00:00"));
    EXPECT_EQ(d.detail().mtDriverAct.rowCount(), 12);
    // Several days: the day has a column of its own, the times stay times.
    EXPECT_FALSE(g->isColumnHidden(1));
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Giorno"));
    EXPECT_EQ(QStringList({cell(g, 9, 1), cell(g, 9, 3), cell(g, 10, 1), cell(g, 10, 3)}),
              QStringList({"04/03/2024", "23:30", "05/03/2024", "06:00"}));
    QTest::mouseClick(bar->btnNext, Qt::LeftButton);
    EXPECT_EQ(bar->last(), at("2024-03-06 00:00"));
    EXPECT_EQ(bar->edData2->text(), QStringLiteral("06/03/2024"));
    QTest::mouseClick(bar->btnPiu, Qt::LeftButton);
    EXPECT_EQ(std::make_pair(bar->first(), bar->last()), std::make_pair(at("2024-03-05 00:00"), at("2024-03-05 00:00")));
    EXPECT_EQ(d.detail().mtDriverAct.rowCount(), 3);
    EXPECT_EQ(cell(g, 0, 3), QStringLiteral("00:00"));
    EXPECT_TRUE(g->isColumnHidden(1)); // one day: no day column
    QTest::mouseClick(bar->btnMeno, Qt::LeftButton);
    EXPECT_EQ(bar->first(), at("2024-03-04 00:00"));
    EXPECT_EQ(d.detail().mtDriverAct.rowCount(), 10);
    EXPECT_EQ(d.totals.at(QStringLiteral("Guida Notte:"))->text(), QStringLiteral("2:30"));
    // A date typed in the last field becomes the last day.
    typeDate(bar->edData2, "05/03/2024");
    EXPECT_EQ(bar->last(), at("2024-03-05 00:00"));
    EXPECT_EQ(d.detail().mtDriverAct.rowCount(), 12);
    EXPECT_EQ(bar->firstText(), QStringLiteral("04/03/2024"));
    // A first day after the last one takes the last along.
    typeDate(bar->edData1, "11/03/2024");
    EXPECT_EQ(std::make_pair(bar->first(), bar->last()), std::make_pair(at("2024-03-11 00:00"), at("2024-03-11 00:00")));
    EXPECT_EQ(bar->edData2->text(), QStringLiteral("11/03/2024"));
    EXPECT_EQ(d.detail().mtDriverAct.rowCount(), 8);
}

TEST_F(DayDetailArchive, enterInADateFieldAppliesTheWholeDateAndPressesNoButton)
{
    InitApplication();
    ScriptedInteraction script;
    ScopedInteraction scope(&script);
    TdlgDriverDetail d;
    ASSERT_TRUE(d.InitForm(1, at("2024-03-11 00:00")));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    int prints = 0;
    QObject::connect(d.dateBar, &DayDateBar::stampa, [&prints] { ++prints; });
    // Were a preview opened after all, it is closed so that the test can tell.
    QTimer::singleShot(3000, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    d.dateBar->edData1->edit->setFocus();
    typeDate(d.dateBar->edData1, "05/03/2024");
    // Day, month and year together: 5 March to 11 March.
    EXPECT_EQ(std::make_pair(d.dateBar->first(), d.dateBar->last()), std::make_pair(at("2024-03-05 00:00"), at("2024-03-11 00:00")));
    EXPECT_EQ(cell(d.gridAttivita, 0, 1), QStringLiteral("05/03/2024"));
    EXPECT_EQ(prints, 0);
    EXPECT_FALSE(d.dateBar->btnStampa->isDefault());
    // Nothing that is no date is applied; Enter says why and the days shown stay.
    typeDate(d.dateBar->edData2, "31/02/2024");
    EXPECT_EQ(d.dateBar->last(), at("2024-03-11 00:00"));
    EXPECT_EQ(d.dateBar->edData2->text(), QStringLiteral("11/03/2024"));
    EXPECT_EQ(script.texts(ScriptedInteraction::Kind::Warning),
              QStringList{QStringLiteral("La data \"31/02/2024\" non è valida: scriverla come gg/mm/aaaa.")});
    EXPECT_EQ(prints, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A day without lines has nothing to print: "Stampa" says so and opens no preview.
TEST_F(DayDetailArchive, anEmptyDayHasNothingToPrint)
{
    InitApplication();
    ScriptedInteraction script;
    ScopedInteraction scope(&script);
    TdlgDriverDetail d;
    d.InitForm(1, at("2024-03-20 00:00"));
    EXPECT_EQ(d.gridAttivita->model()->rowCount(), 0);
    EXPECT_FALSE(d.prepareStampa());
    TdlgVehicleDetail v;
    v.InitForm(1, at("2024-03-20 00:00"), QStringLiteral("AB123CD"), QString());
    EXPECT_FALSE(v.prepareStampa());
    EXPECT_EQ(script.texts(ScriptedInteraction::Kind::Information), QStringList({nothingToPrintText(), nothingToPrintText()}));
}

TEST_F(DayDetailArchive, vehicleDialogShowsBothSlotsAndOpensTheMapOfALine)
{
    InitApplication();
    const TUser before = ActiveUser;
    ActiveUser.MapUrl = TUser().MapUrl;
    RecordingDesktopService desktop;
    setDesktopService(&desktop);
    TdlgVehicleDetail d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Dettaglio attività del veicolo"));
    ASSERT_TRUE(d.InitForm(1, at("2024-03-12 00:00"), QStringLiteral("AB123CD"), QStringLiteral("ZFA00000000000001")));
    QAbstractItemModelTester tester0(d.grids[0]->model()), tester1(d.grids[1]->model());
    EXPECT_EQ(d.grids[0]->model()->rowCount(), 9);
    EXPECT_EQ(d.grids[1]->model()->rowCount(), 4);
    EXPECT_EQ(d.grids[0]->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Conducente"));
    EXPECT_EQ(d.grids[1]->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Equipaggio"));
    EXPECT_EQ(cell(d.grids[1], 1, 7), QStringLiteral("Bianchi Luca"));
    const auto text = [&](const char *caption) { return d.info.at(QString::fromUtf8(caption))->text(); };
    EXPECT_EQ(QStringList({text("Numero di targa"), text("Numero del telaio"), text("Valore odometro alla partenza"),
                           text("Valore odometro all'arrivo"), text("Distanza (Km)"), text("Velocità media (Km/h)")}),
              QStringList({"AB123CD", "ZFA00000000000001", "100000", "100400", "400", "48"}));
    EXPECT_EQ(d.totals[0].at(QStringLiteral("Guida:"))->text(), QStringLiteral("8:15"));
    EXPECT_EQ(d.totals[1].at(QStringLiteral("Lav. totale:"))->text(), QStringLiteral("10:00"));

    // The first lines of both slots have no position: nothing opens, and the user is told why.
    ScriptedInteraction script;
    ScopedInteraction scope(&script);
    EXPECT_FALSE(d.Location());
    EXPECT_TRUE(desktop.calls.isEmpty());
    EXPECT_EQ(script.texts(ScriptedInteraction::Kind::Information),
              QStringList{QStringLiteral("La riga scelta non ha una posizione registrata: scegliere una riga con latitudine e longitudine.")});
    // A line of the second slot with a position when the first slot's has none.
    d.grids[1]->selectRow(1);
    EXPECT_TRUE(d.Location());
    d.grids[0]->selectRow(7);
    QTest::mouseClick(d.btnLocation, Qt::LeftButton);
    EXPECT_EQ(desktop.calls, QStringList({"url https://www.google.com/maps/place/45.50000,9.20000",
                                          "url https://www.google.com/maps/place/45.60000,9.30000"}));

    d.cbGuidaSenzaCarta->setChecked(true);
    EXPECT_EQ(d.grids[0]->model()->rowCount(), 2);
    EXPECT_EQ(d.grids[1]->model()->rowCount(), 0);
    EXPECT_EQ(d.totals[0].at(QStringLiteral("Guida:"))->text(), QStringLiteral("8:15"));
    // The days before: a day wider backwards, the odometer from the end of Sunday.
    QTest::mouseClick(d.dateBar->btnPrior, Qt::LeftButton);
    EXPECT_EQ(text("Valore odometro alla partenza"), QStringLiteral("99700"));
    EXPECT_EQ(d.grids[0]->model()->rowCount(), 3);
    EXPECT_TRUE(d.prepareStampa());
    setDesktopService(nullptr);
    ActiveUser = before;
}

TEST(DayDetailBrokenArchive, dialogsSayWhenTheLinesCouldNotBeReadWhole)
{
    Tdm *const saved = dm;
    const TUser savedUser = ActiveUser;
    {
        // An archive whose activity tables have lost a column: every read of the lines fails.
        CheckArchive broken;
        // The procedures are dropped before the columns, since a column still used by a stored
        // procedure may refuse to go.
        for (const char *sql : {"DROP PROCEDURE \"ins_up_driver_act\"", "DROP PROCEDURE \"ins_up_vehicle_act\"",
                                "ALTER TABLE DRIVER_ACT DROP A", "ALTER TABLE VEHICLE_ACT DROP A"}) {
            broken.tdm->creaQuery(QLatin1String(sql))->execute();
            // Each statement is committed on its own, so that the next one finds the change in
            // place.
            broken.tdm->Transaction1().commitRetaining();
        }
        ScriptedInteraction script;
        // Declared before the dialogs, the script is there to take their messages and outlives
        // them.
        ScopedInteraction scope(&script);
        TdlgDriverDetail d;
        EXPECT_FALSE(d.InitForm(1, at("2024-03-11 00:00")));
        EXPECT_EQ(d.detail().mtDriverAct.rowCount(), 0);
        // A failed read leaves zero totals, not blank ones, which is why the warning is needed to
        // tell it from an empty day.
        EXPECT_EQ(d.totals.at(QStringLiteral("Riposo:"))->text(), QStringLiteral("0:00"));
        TdlgVehicleDetail v;
        EXPECT_FALSE(v.InitForm(1, at("2024-03-12 00:00"), QStringLiteral("AB123CD"), QString()));
        // One message from each dialog. The size is asserted first because the lines below index
        // the log.
        ASSERT_EQ(script.log().size(), 2u);
        EXPECT_EQ(script.log()[0].kind, ScriptedInteraction::Kind::Warning);
        EXPECT_EQ(script.log()[0].text, incompleteText());
        EXPECT_EQ(script.log()[0].title, QStringLiteral("Dettaglio attività del conducente"));
        EXPECT_EQ(script.log()[1].title, QStringLiteral("Dettaglio attività del veicolo"));
    }
    // Restored after the inner block, once the dialogs and the broken archive are destroyed, so
    // that later tests find the previous archive.
    dm = saved;
    ActiveUser = savedUser;
}
