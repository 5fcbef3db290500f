#pragma once
// "Conducenti": the driver register. The list of drivers with the card in force (filters,
// orders, download-due colours, check boxes), the month/day calendar of the current driver and
// its print, the card details, the driver's downloads, the working list for the bulk update of
// remarks, the deletion of drivers and the export of the list. The work is in
// registers/DriverRegister.h; this dialog wires the widgets to it.

#include "core/MemTable.h"
#include "registers/CalendarGrid.h"
#include "registers/DriverRegister.h"

#include <QDate>
#include <QDialog>

class MemTableModel;
class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableView;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TCalendarGrid;
class TDataGrid;

class TdlgDriver : public QDialog {
    Q_OBJECT
public:
    explicit TdlgDriver(QWidget *parent = nullptr);
    ~TdlgDriver() override;

    // What the dialog does when it is first shown (called by showEvent).
    void FormShow();
    // Algorithms of the register, callable from tests.
    void setDriverFilter(int selectedId);
    bool buildAttivita();
    // Builds mtGriglia and prepares the calendar report (rebuilding the calendar first when it
    // is not the current driver's); false when nothing was prepared.
    bool prepareStampa();
    void Stampa();
    void EliminaSelezionati();
    void EliminaCorrente();
    void Esporta();
    void SelezionaTutti();
    void AnnullaSelezione();
    void AggiungiAllaLista();
    void InserisciOsservazioni();
    void refreshDownloadInfo();
    void applyOppure(const QString &key);

    GridModel *ttDrivers;
    TDataGrid *gridDrivers;
    GridModel *IBQrDownloadInfo;
    TDataGrid *gridDownloads;
    MemTable mtLista;
    MemTableModel *mtListaModel;
    QTableView *gridLista;
    QTableWidget *gridInfo;
    CalendarGrid calendar;
    MemTable mtGriglia; // the calendar as the report prints it
    CalendarPictures pictures;
    TCalendarGrid *gridAtt;
    QScrollArea *scrollAtt;
    QLabel *statusAtt;
    QLineEdit *eDal, *eAl;
    QComboBox *eOppure;
    QRadioButton *rbTutto, *rbFiltro;
    QPushButton *btnRicarica, *btnStampa, *btnUscita;
    QTabWidget *pages;
    QAction *actElimina, *actEsporta, *actSelezionaTutti, *actAnnullaSelezione, *actInserisciOsservazioni;
    QAction *actPopElimina, *actAggiungiLista;
    QAction *actOrigine, *actBackup, *actListaElimina, *actListaCancella;
    QMenu *popupDrivers;
    int LastDriverBuilded = -1;

signals:
    // A double click on a calendar day with data: the day detail of that driver and date.
    void dayDetailRequested(int driversId, QDate date);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *buildListGroup();
    QWidget *buildFilterGroup();
    QWidget *buildPages();
    void currentDriverChanged(int row);
    void showInfo(int row);
    void setBusy(bool on);
    // The period of the filter group; false (after telling the user) when a date cannot be read.
    bool readPeriod(CalendarPeriod &period);
    void openDownloadPath(const QString &field);

    // The driver and period the calendar on screen was built for: what "Stampa" prints.
    struct Built {
        int id = -1;
        QString cardNumber, name;
        CalendarPeriod period;
    } m_built;
    bool m_shownOnce = false;
};
