#pragma once
// "Dettaglio attività del conducente": a driver's activities of one day or a few days, with
// the driver's and card's data, the specific conditions and the totals by day and night.
// Opened by the driver register on a calendar day (InitForm), shown modally.

#include "reports/DriverDayDetail.h"

#include <QDialog>
#include <map>

class ActivityLinesModel;
class DayDateBar;
class QLineEdit;
class QScrollArea;
class QTableView;
class QTableWidget;

class TdlgDriverDetail : public QDialog {
    Q_OBJECT
public:
    explicit TdlgDriverDetail(QWidget *parent = nullptr);
    ~TdlgDriverDetail() override;

    // Shows the driver's day; false when the lines could not be read whole (the ones read
    // are shown).
    bool InitForm(int driversId, TDateTime actDate);
    // The lines, conditions, card and totals for the days the date bar shows.
    bool rebuild();
    // Prepares the print of the days shown; false when the template failed (the user was told).
    bool prepareStampa();
    // "Stampa": the print in the preview window.
    void Stampa();

    const DriverDayDetail &detail() const { return m_detail; }

    // Top panel, by caption: "Cognome", "Nome", ... "Autorità che ha rilasciato la carta".
    std::map<QString, QLineEdit *> info;
    QTableView *gridAttivita;
    QTableWidget *gridCondizioni;
    DayDateBar *dateBar;
    // The 24-hour chart of each day shown, drawn as the activity chart report draws it.
    QScrollArea *grafici;
    // Totals panel, by group and caption: "Riposo:", "Estrazione carta:", "Disponibilità Giorno:",
    // ... "Guida di cui Out:", "Lavoro totale Totale:".
    std::map<QString, QLineEdit *> totals;

private:
    void updateDriversInfo();
    void refreshSpecificConditionData();
    void refreshActivityCounter();
    void refreshGrafici();
    QWidget *buildInfoPanel();
    QWidget *buildTotalsPanel();

    DriverDayDetail m_detail;
    ActivityLinesModel *m_model;
    int m_driversId = 0;
};
