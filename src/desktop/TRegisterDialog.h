#pragma once
// What the driver and vehicle registers show and do alike: the list group (tool bar, grid with
// check boxes, filter row and sort markers, pop-up, download-due legend), the "Filtro" group
// (dates, period list, "Visualizza", "Ricarica", "Stampa", "&Uscita"), the pages ("Attività"
// with the month/day calendar, the downloads, "Lista Osservazioni") and the commands over them.
// Each register gives its list, texts and services (TdlgDriver, TdlgVehicle).

#include "core/MemTable.h"
#include "desktop/MemTableModel.h"
#include "desktop/PeriodBox.h"
#include "registers/CalendarGrid.h"
#include "registers/GridModel.h"
#include "registers/RegisterWork.h"

#include <QDate>
#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableView;
class QTabWidget;
class QToolBar;
class TCalendarGrid;
class TDataGrid;

class TRegisterDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString objectName, caption, listTitle; // "Conducenti", "Elenco dei conducenti"
        GridQuery query;
        std::vector<GridColumn> columns;
        std::function<QColor(const MemTable &, int)> rowColor;
        GridQuery downloadsQuery;
        std::vector<GridColumn> downloadsColumns;
        QString downloadsTitle;                         // the downloads page's tab
        MemTable workingList;                           // mtLista, empty, key first
        std::vector<MemTableModel::Column> workingListColumns;
        QString clearListQuestion;                      // "Cancella Lista"
        QString addedText;                              // "%1 ... aggiunti alla lista osservazioni"
        std::vector<std::pair<QString, QString>> periods; // caption, key
        QString searchField;                            // a letter key finds the first row beginning with it
        bool searchDigits = false;                      // digits find too
        QString noRows, noMatch;                        // the empty list: none in the archive, none for the filter
        QString noDownloads;                            // the current row has no download
        QString calendarHint;                           // the calendar not built for the current row
    };

    TRegisterDialog(Setup setup, QWidget *parent = nullptr);
    ~TRegisterDialog() override;

    // What the dialog does when it is first shown (called by showEvent).
    virtual void FormShow();
    // Rebuilds the list keeping the row of that key (when positive).
    void setFilter(int selectedId);
    bool buildAttivita();
    // Builds mtGriglia and prepares the calendar report of the entity the calendar was built for
    // (built again when another is current); false when nothing was prepared.
    bool prepareStampa();
    void Stampa();
    void EliminaSelezionati();
    void EliminaCorrente();
    void Esporta();
    void SelezionaTutti();
    void AnnullaSelezione();
    void AggiungiAllaLista();
    virtual void InserisciOsservazioni() = 0;
    void refreshDownloadInfo();
    void applyOppure(const QString &key);

    GridModel *list;
    TDataGrid *grid;
    GridModel *IBQrDownloadInfo;
    TDataGrid *gridDownloads;
    MemTable mtLista;
    MemTableModel *mtListaModel;
    QTableView *gridLista;
    CalendarGrid calendar;
    MemTable mtGriglia; // the calendar as the report prints it
    CalendarPictures pictures;
    TCalendarGrid *gridAtt;
    QScrollArea *scrollAtt;
    QLabel *statusAtt;
    DateField *eDal, *eAl;
    QComboBox *eOppure;
    QRadioButton *rbTutto, *rbFiltro;
    QPushButton *btnRicarica, *btnStampa, *btnUscita;
    QTabWidget *pages;
    QToolBar *toolBar;
    QAction *actElimina, *actEsporta, *actSelezionaTutti, *actAnnullaSelezione, *actInserisciOsservazioni;
    QAction *actPopElimina, *actAggiungiLista;
    QAction *actOrigine, *actBackup, *actListaElimina, *actListaCancella;
    QMenu *popupList;
    // The key of the entity whose calendar is on screen, -1 for none.
    int LastBuilded = -1;

protected:
    // The register's own rules and services.
    virtual void periodOf(const QString &key, TDateTime &dal, TDateTime &al) = 0;
    virtual RegisterWork::CalendarOutcome buildCalendarOf(int row, const CalendarPeriod &period) = 0;
    // Prepares the calendar report for the entity of m_built (row: its row in the list).
    virtual bool reportCalendar(int row) = 0;
    virtual void setDownloadParameters(int row) = 0;
    virtual bool deleteRow(int row) = 0;
    virtual int deleteRows(const QList<int> &rows) = 0;
    virtual void showDetails(int row) { Q_UNUSED(row); }
    virtual void dayActivated(int row, const QDate &date) = 0;

    // The "Filtro" group's grid, for controls of one register (rows from 8 on).
    QGridLayout *filterLayout = nullptr;
    // The period of the filter group; false (after telling the user) when a date cannot be read.
    bool readPeriod(CalendarPeriod &period);
    void removeWorkingListRow(int row);
    // "Inserisci Osservazioni" over the filled working list: asks for the text, runs insert and
    // rebuilds the list when something was written. clearChecks: the selection is cleared once
    // the text is given.
    void insertOsservazioniAsking(const std::function<RegisterWork::BulkOutcome(MemTable &, const QString &)> &insert,
                                  bool clearChecks);

    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

    // The key and period the calendar on screen was built for: what "Stampa" prints.
    struct Built {
        int id = -1;
        CalendarPeriod period;
    } m_built;
    bool m_shownOnce = false;

private:
    QWidget *buildListGroup(const Setup &s);
    QWidget *buildFilterGroup(const Setup &s);
    QWidget *buildPages(const Setup &s);
    void currentChanged(int row);
    void setBusy(bool on);
    void openDownloadPath(const QString &field);
    QString m_addedText, m_searchField;
    bool m_searchDigits = false;
};
