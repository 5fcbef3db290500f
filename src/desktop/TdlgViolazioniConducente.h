#pragma once
// "Violazioni conducente": the infringement analysis of one driver over a period, with the
// review of the infringements found, their summary by section (fines and points) and the
// infringement report: preview, PDF or spreadsheet.

#include "analysis/TabelleViolazioni.h"
#include "desktop/PeriodBox.h"

#include <QDialog>

class AnalysisEngine;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TdlgViolazioniConducente : public QDialog {
    Q_OBJECT
public:
    TdlgViolazioniConducente(AnalysisEngine &engine, QWidget *parent = nullptr);

    QComboBox *cbDriver;
    // "Periodo": "Dal:", "Al:" (empty: up to the latest download) and the period list.
    PeriodBox *period;
    DateField *edDal, *edAl;
    QPushButton *btnEsegui;
    // Enabled once a run has prepared the report.
    QPushButton *btnAnteprima, *btnSalvaPdf, *btnSalvaExcel;
    QTableWidget *gridRiepilogo;
    QLabel *lblTotali;

    // Runs the analysis for the chosen driver and period; false (after telling the user) when
    // the input is not valid or the analysis did not complete.
    bool Esegui();
    const TabelleViolazioni &tabelle() const { return m_tables; }

    void Anteprima();
    // Ask for a file name through the user interaction (in the folder last used for reports),
    // write the prepared report and offer to open the file or its folder.
    bool SalvaPdf();
    bool SalvaExcel();

private:
    void loadDrivers();
    void showSummary();
    void enableOutputs(bool on);

    AnalysisEngine &m_engine;
    TabelleViolazioni m_tables;
    MemTable m_eventi; // the driver's events and faults the report prints
};
