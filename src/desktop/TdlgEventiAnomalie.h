#pragma once
// "Rapporti veicoli": the vehicle reports of one or many vehicles over a period. The vehicles
// list (filters, orders, download-due colours, check boxes) or the print list decides which
// vehicles; "Eventi e anomalie" scans the event and fault types they have and offers them on
// the page "Eventi/Anomalie", where "Esegui" prints the types kept; "Velocità istantanea",
// "Attività veicolo" and "Report GNSS" print the other reports through their builders of
// vehicleReportTable() (reports/VehicleReports.h). All vehicles go into one output, or each into
// a file of its own in a chosen folder, as PDF or spreadsheet.

#include "core/MemTable.h"
#include "reports/ReportEventiAnomalieV.h"
#include "reports/VehicleReports.h"

#include <QDialog>
#include <array>
#include <vector>

class GridModel;
class MemTableModel;
class PeriodBox;
class QAction;
class QCheckBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TDataGrid;

class TdlgEventiAnomalie : public QDialog {
    Q_OBJECT
public:
    explicit TdlgEventiAnomalie(QWidget *parent = nullptr);
    ~TdlgEventiAnomalie() override;

    void FormShow();
    // The vehicles list again, keeping the vehicle of that key when positive.
    void setVehicleFilter(int selectedId);
    // "Aggiungi alla lista": the ticked vehicles, or the current one, into the print list.
    void AggiungiAllaLista();
    void EliminaDallaLista();
    void CancellaLista();

    // The report buttons.
    void btnEventiAnomalieClick(); // the type scan
    void btnEseguiAnomalieClick(); // the events report of the types kept
    void btnVelocitaClick();
    void btnAttivitaClick();
    void btnGNSSClick();

    // The bits of "Selezione".
    int selez() const;

    GridModel *QVehicles;
    TDataGrid *gridVehicles;
    MemTable mtLista; // VEHICLES_ID, NAME
    MemTableModel *mtListaModel;
    QTableView *gridLista;
    QTabWidget *pagine0, *pagine;
    QWidget *pageElenco, *pageEventi, *pageLista;
    std::array<std::vector<QCheckBox *>, 5> typeBoxes; // cbxEvent0 ..., cbxAnomalia0 ..., ...
    QPushButton *btnEseguiAnomalie;
    QCheckBox *cbEventi, *cbAnomalie, *cbVelocita, *cbOut;
    PeriodBox *period;
    QCheckBox *chkFileSep;
    QPushButton *btnEventi, *btnVelocita, *btnAttivita, *btnGNSS;
    QRadioButton *rbPdf, *rbExcel;
    QProgressBar *progressBar;
    QMenu *popup;
    QAction *actAggiungi, *actMostra, *actRitorna, *actElimina, *actCancella;
    // The type flags of the last scan.
    EventiAnomalieFlags flags;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *buildUpper();
    QWidget *buildTypesPage();
    QWidget *buildLower();
    void updatePopup();
    // Steps every report button begins with: the print list (when filled) or the ticks decide
    // the vehicles, else the current one. Empty when the list is empty.
    std::vector<VehicleReportInput> selectedVehicles();
    // The period and the folder for separate files; false when the command ends here (a bad
    // date was told, the folder dialog cancelled).
    bool readPeriod(TDateTime &dal, TDateTime &al);
    bool chooseFolder(QString &folder);
    // Runs a builder over the vehicles and shows or saves what was prepared.
    void runReport(std::vector<VehicleReportInput> vehicles, const VehicleReportBuilder &build, const QString &code,
                   const QString &folder);
    void runSummary(const VehicleListReportBuilder &build, TDateTime dal, TDateTime al, const QString &folder);
    void setTypeBoxesFromFlags(bool enable);
    bool excel() const;
    bool m_shownOnce = false;
};
