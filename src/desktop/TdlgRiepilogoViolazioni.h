#pragma once
// "Riepilogo violazioni": the company view. Every driver with a card in force, or the drivers
// ticked in the list (the grid layer's: filters, sorts, ticks, download-due colours), over a
// period given whole ("Dal:" and "Al:"), beside the previous period of the same length (shown
// under the period). "Elabora" analyses them in parallel under the progress window ("n di N",
// "Interrompi") and shows the report as PDF or Excel. The work is in reports/RiepilogoViolazioni.h.

#include "archive/DriverSubject.h"
#include "reports/RiepilogoViolazioni.h"

#include <QDialog>

class GridModel;
class PeriodBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDataGrid;

class TdlgRiepilogoViolazioni : public QDialog {
    Q_OBJECT
public:
    explicit TdlgRiepilogoViolazioni(QWidget *parent = nullptr);
    ~TdlgRiepilogoViolazioni() override;

    // The drivers the summary is for: all those with a card, or the ticked ones (the current
    // one when none is), in the list's order of the archive. Throws DbError.
    std::vector<DriverSubject> driversForReport();
    // "Elabora": true when the report was made and handed to the viewer.
    bool Elabora();
    // "Confronto con il periodo dal ... al ...", or what is missing for it.
    void updatePrevious();

    // Threads the analysis runs on (one per core unless changed).
    int workers;

    GridModel *QDrivers;
    TDataGrid *gridDrivers;
    QRadioButton *rbTutti, *rbSelezionati;
    PeriodBox *period;
    QLabel *lblPrecedente;
    QRadioButton *rbPdf, *rbExcel;
    QPushButton *btnElabora, *btnUscita;
    // The report's tables: the viewer reads them.
    RiepilogoViolazioni riepilogo;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
};
