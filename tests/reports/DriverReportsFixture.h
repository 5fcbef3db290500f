#pragma once
// An archive of two drivers with cards for the driver reports: Mario Rossi (no remarks) with a
// fortnight of work, from a Monday to the Monday after, whose working days cross midnight and
// the week's end; Anna D'Amico (remarks "Sede ../Nord", an apostrophe in her name) with one
// day of two working days, split by a ten-hour rest. Local time is UTC; night runs from 22:00
// to 06:00. Names are invented.

#include "CheckFixture.h"
#include "ReportTestSupport.h"
#include "TestSupport.h"
#include "archive/TUser.h"
#include "core/AppPaths.h"
#include "reports/DriverReportInput.h"
#include "reports/PagePainter.h"
#include "reports/ReportEngine.h"
#include "reports/ReportFunctions.h"

#include <QTemporaryDir>

// Mon 04/03 06:00: a working day to 16:56; Tue 05/03 06:00-08:30 and 20:30 to Wed 01:30 (across
// midnight, partly at night); rest to Sun 10/03 20:00, driving to Mon 11/03 01:00 (across the
// week's end); Mon 11/03 11:00-12:30; rest to the download at 18:00.
inline const char *const quindiciGiorni =
    "W30 D276 R45 D200 V45 W60 R784 D120 W30 R720 D180 W120 R6870 D300 R600 D60 W30 R330";
inline const char *const dueGiorni = "W30 D200 R600 D100 W15 R300";

class DriverReportsArchive : public CheckArchive {
public:
    DriverReportsArchive()
    {
        ActiveUser.Notturno_Iniz = 22;
        ActiveUser.Notturno_Fine = 6;
        exec("UPDATE DRIVERS SET ULTIMO_DOWNLOAD = '2024-03-11 18:00:00' WHERE DRIVERS_ID = 1");
        exec("INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION, OSSERVAZIONI, ULTIMO_DOWNLOAD) "
             "VALUES (2, 'Anna', 'D''Amico', 'I2000000000000', 'Sede ../Nord', '2024-03-05 18:00:00')");
        for (const char *card : {"(1, 'I100000000000001', '2028-05-31')", "(2, 'I200000000000001', '2027-01-15')"})
            exec(QStringLiteral("INSERT INTO DRIVERS_CARD (DRIVERS_ID, CARD_NUMBER, CARD_VALIDITY_EXPIRE) VALUES %1")
                     .arg(QLatin1String(card)));
        write(at("2024-03-04 06:00"), QString::fromLatin1(quindiciGiorni));
        vehicleUse(at("2024-03-04 06:00"), at("2024-03-05 08:30"), QStringLiteral("ZFA00000000000001"));
        vehicleUse(at("2024-03-05 20:30"), at("2024-03-06 01:30"), QStringLiteral("WDB00000000000002"));
        place(at("2024-03-04 06:00"), 0, 26);
        place(at("2024-03-04 16:56"), 1, 13);
        driver = 2;
        write(at("2024-03-04 07:00"), QString::fromLatin1(dueGiorni));
        driver = 1;
    }

    void exec(const QString &sql)
    {
        tdm->creaQuery(sql)->execute();
        tdm->Transaction1().commitRetaining();
    }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
};

// The suite's archive, the example company and the program folder's templates.
class DriverReportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        savedUser = ActiveUser;
        archive = std::make_unique<DriverReportsArchive>();
        setExampleCompany();
        setWorkdir(binDir());
    }
    static void TearDownTestSuite()
    {
        archive.reset();
        ActiveUser = savedUser;
        setWorkdir(QString());
    }
    void SetUp() override
    {
        installReportFunctions(rep);
        // The reports read the run's rows; the tests compare them with the work tables.
        engine.requestWorkTables(AnalysisEngine::TestAct | AnalysisEngine::TestOre);
    }

    static DriverReportInput input(const char *dal, const char *al, int drvId = 1)
    {
        DriverReportInput in;
        in.drvId = drvId;
        in.cardId = drvId == 1 ? QStringLiteral("I1000000000000") : QStringLiteral("I2000000000000");
        in.driver = drvId == 1 ? QStringLiteral("Mario Rossi") : QStringLiteral("Anna D'Amico");
        in.dal = dal ? at(dal) : TDateTime();
        in.al = al ? at(al) : TDateTime();
        in.lastDown = drvId == 1 ? at("2024-03-11 18:00") : at("2024-03-05 18:00");
        in.cardExpire = drvId == 1 ? at("2028-05-31 00:00") : at("2027-01-15 00:00");
        return in;
    }

    QString variabile(const char *name) const { return fieldValueText(rep.variableValue(QString::fromLatin1(name))); }

    QString writePdf(const QString &name)
    {
        const QString pdf = dir.filePath(name);
        QString error;
        EXPECT_TRUE(writeReportPdf(rep, pdf, &error)) << error.toStdString();
        return pdf;
    }

    inline static std::unique_ptr<DriverReportsArchive> archive;
    inline static TUser savedUser;
    QTemporaryDir dir;
    ReportEngine rep;
    AnalysisEngine engine;
};
