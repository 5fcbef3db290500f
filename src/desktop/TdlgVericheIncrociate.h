#pragma once
// "Verifiche Incrociate": the cross-checks between the vehicles' units and the drivers' cards.
// Two lists to choose from ("Elenco Veicoli", "Elenco Conducenti": the registers' lists with
// their filters, orders, check boxes and, for vehicles, download-due colours), two working
// lists that collect vehicles and drivers across filterings ("Lista Veicoli", "Lista
// Conducenti"), the period, "Formato file" and the two checks. A check takes the working list
// of a side when it is not empty, else the rows ticked, else the current row. The work is in
// reports/VerificheIncrociate.h.

#include "core/MemTable.h"
#include "reports/VerificheIncrociate.h"

#include <QDialog>

class GridModel;
class MemTableModel;
class PeriodBox;
class QAction;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TDataGrid;

class TdlgVericheIncrociate : public QDialog {
    Q_OBJECT
public:
    // The vehicles or the drivers: the list to choose from, the working list and its pop-up.
    struct Side {
        GridModel *model = nullptr;
        TDataGrid *grid = nullptr;
        MemTable list;                 // mtListaV / mtListaC, key first
        QStringList from;              // the list's fields the working list's fields take
        MemTableModel *listModel = nullptr;
        QTableView *listView = nullptr;
        QMenu *popup = nullptr;
        QAction *actAggiungi = nullptr, *actMostra = nullptr, *actRitorna = nullptr, *actElimina = nullptr,
                *actCancella = nullptr, *actSelezionaTutti = nullptr, *actAnnullaSelezione = nullptr;
        QString addedText, clearQuestion;
    };

    explicit TdlgVericheIncrociate(QWidget *parent = nullptr);
    ~TdlgVericheIncrociate() override;

    // What the dialog does when first shown: "Elenco Veicoli", "PDF", both lists read, the
    // working lists empty.
    void FormShow();

    // "Aggiungi alla lista": the ticked rows, or the current one, not in the working list yet.
    int AggiungiAllaLista(Side &s);
    void EliminaDallaLista(Side &s);
    void CancellaLista(Side &s);
    void MostraLista(Side &s);
    void RitornaAllaSelezione(Side &s);
    void ResetVeicoliConducenti();
    // The checks: true when the report was made and handed to the viewer.
    bool VeicoliConducenti();
    bool ConducentiVeicoli();
    // The vehicles, drivers and period a check takes (ticking the current row of a side that
    // has neither a working list nor ticks); false, after telling the user, when one is missing.
    bool sceltaVerifica(VerificheInput &in);

    Side veicoli, conducenti;
    GridModel *QVehicles, *QDrivers;
    TDataGrid *gridVehicles, *gridDrivers;
    MemTable &mtListaV = veicoli.list;
    MemTable &mtListaC = conducenti.list;
    QTabWidget *pages;
    QWidget *pageElencoVeicoli, *pageElencoConducenti;
    PeriodBox *periodo;
    QRadioButton *rbPdf, *rbExcel;
    QPushButton *btnVeicoliConducenti, *btnConducentiVeicoli, *btnReset, *btnUscita;
    // The report tables of the last check.
    VerificheIncrociate verifiche;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *buildChoicePage(Side &s, GridModel *model, bool legend);
    QTableView *buildListPage(Side &s, std::vector<std::pair<QString, QString>> columns);
    void buildPopup(Side &s, QWidget *choicePage);
    bool runCheck(bool veicoliConducenti);
    bool m_shownOnce = false;
};
