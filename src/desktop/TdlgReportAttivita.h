#pragma once
// "Rapporti conducenti": the four driver reports ("Attività cond.", "Grafico attività", "Ore di
// lavoro", "Violazioni") for the drivers ticked in the list, or those of the print list, over a
// period, into one output shown at the end or into a file per driver in a chosen folder. The
// drivers list is the grid layer's (filters, sorts, ticks, download-due colours); the work is
// in reports/DriverReports.h.

#include "core/MemTable.h"
#include "reports/DriverReports.h"

#include <QDialog>

class AnalysisEngine;
class GridModel;
class MemTableModel;
class PeriodBox;
class QCheckBox;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TDataGrid;

class TdlgReportAttivita : public QDialog {
    Q_OBJECT
public:
    explicit TdlgReportAttivita(AnalysisEngine &engine, QWidget *parent = nullptr);
    ~TdlgReportAttivita() override;

    // The drivers list (Algorithms 1 of the grid layer), keeping that driver when positive.
    void setDriverFilter(int selectedId);
    // "Aggiungi alla lista": the ticked drivers (the current one when none is) into the print
    // list, each once; tells how many were added and clears the ticks.
    int AggiungiAllaLista();
    void EliminaDallaLista();
    void CancellaLista();
    void MostraLista();
    void RitornaAllaSelezione();

    // The drivers a report is for: the print list's when it is not empty, else the ticked
    // ones (the current one when none is), in the list's order. Throws DbError.
    std::vector<DriverSubject> driversForReport();
    // The report loop of one of the four buttons.
    void runReport(DriverReportKind kind);

    // The folder last chosen for separate files, for the whole program run.
    static QString lastSelectPath;

    QTabWidget *pages;
    GridModel *QDrivers;
    TDataGrid *gridDrivers;
    MemTable mtLista; // DRIVERS_ID, IDENTIFY, NAME
    MemTableModel *mtListaModel;
    QTableView *gridLista;
    PeriodBox *period;
    QCheckBox *chkFileSep;
    QRadioButton *rbPdf, *rbExcel;
    QPushButton *btnViolazioni, *btnOreLavoro, *btnGrafico, *btnAttivita;
    QMenu *popup;
    QAction *actAggiungi, *actElimina, *actCancella, *actMostra, *actRitorna;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void updatePopup();

    AnalysisEngine &m_engine;
    bool m_shown = false;
};
