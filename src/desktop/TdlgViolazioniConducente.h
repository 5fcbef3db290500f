#pragma once
// "Violazioni conducente": the infringement analysis of one driver over a period, with the
// review of the infringements found and their summary by section (fines and points).

#include "analysis/TabelleViolazioni.h"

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
    QLineEdit *edDal, *edAl;
    QPushButton *btnEsegui;
    QTableWidget *gridRiepilogo;
    QLabel *lblTotali;

    // Runs the analysis for the chosen driver and period; false (after telling the user) when
    // the input is not valid or the analysis did not complete.
    bool Esegui();
    const TabelleViolazioni &tabelle() const { return m_tables; }

private:
    void loadDrivers();
    void showSummary();

    AnalysisEngine &m_engine;
    TabelleViolazioni m_tables;
};
