#pragma once
// The names under which templates find the program's datasets, one constant per name, so that
// a report and its template cannot drift apart by a typing slip. docs/templates.md lists them.

#include <QString>

namespace ReportDatasets {
inline const QString GraficoAttivita = QStringLiteral("GraficoAttivita");           // mtAttivitaD
inline const QString TestOre = QStringLiteral("TestOre");                           // TEST_ORE by INIZIO
inline const QString Griglia = QStringLiteral("frxGriglia");                        // mtGriglia
inline const QString DriverOutOfScope = QStringLiteral("frxDriverOutOfScope");      // QDriverOutOfScope
inline const QString EventiAnomalieDriver = QStringLiteral("EventiAnomalieDriver"); // card events and faults
inline const QString Art6_1 = QStringLiteral("Art6_1");
inline const QString Art6_1_1 = QStringLiteral("Art6_1_1");
inline const QString Art6_1_1_1 = QStringLiteral("Art6_1_1_1");
inline const QString Art6_2 = QStringLiteral("Art6_2");
inline const QString Art6_3 = QStringLiteral("Art6_3");
inline const QString Art7 = QStringLiteral("Art7");
inline const QString Art8_1 = QStringLiteral("Art8_1");
inline const QString Art8_1_2 = QStringLiteral("Art8_1_2");
inline const QString Art8_2 = QStringLiteral("Art8_2");
inline const QString Art8_4 = QStringLiteral("Art8_4");
inline const QString Art8_4_Extra = QStringLiteral("Art8_4_Extra"); // mtArt8_4_E
inline const QString Art8_6_2 = QStringLiteral("Art8_6_2");
inline const QString Art19_1 = QStringLiteral("Art19_1");
inline const QString DriverAct = QStringLiteral("frxDriverAct");         // mtDriverAct
inline const QString VehicleAct0 = QStringLiteral("frxVehicleAct0");     // mtVehicleAct0
inline const QString VehicleAct1 = QStringLiteral("frxVehicleAct1");     // mtVehicleAct1
inline const QString EventiV = QStringLiteral("EventiV");                // mtQEventiV
inline const QString AnomalieV = QStringLiteral("AnomalieV");            // mtQAnomalieV
inline const QString VelocitaV = QStringLiteral("VelocitaV");            // mtQVelocitaV
inline const QString AttivitaV = QStringLiteral("AttivitaV");            // mtAttivitaV
inline const QString AttivitaV1 = QStringLiteral("AttivitaV1");          // mtAttivitaV1
inline const QString OutV = QStringLiteral("OutV");                      // mtVeicoliOut
inline const QString VelocitaIstantanea = QStringLiteral("VelocitaIstantanea");       // mtVelocitaIst
inline const QString VelocitaIstantaneaSec = QStringLiteral("VelocitaIstantaneaSec"); // mtVelocitaIstSec
inline const QString EventiGNSS = QStringLiteral("frxEventiGNSS");       // mtEventiGNSS_Places
inline const QString EventiGNSS1 = QStringLiteral("frxEventiGNSS1");     // mtEventiGNSS_GNSS
inline const QString Verifica1 = QStringLiteral("Verifica1");            // mtListaV
inline const QString Verifica2 = QStringLiteral("Verifica2");            // mtListaC
inline const QString UChart = QStringLiteral("frxUChart");               // the speed line (LineChartDataset)
inline const QString RiepilogoViolazioni = QStringLiteral("RiepilogoViolazioni"); // one row per driver
inline const QString GraficoSanzioni = QStringLiteral("GraficoSanzioni");         // the bars of the fines
} // namespace ReportDatasets
