#pragma once
// "Dettaglio attività del veicolo": what a vehicle unit recorded over one day or a few days,
// slot by slot, with the driver of the card in the slot, country and position, the totals per
// slot, the odometer, distance and average speed. Opened by the vehicle register on a calendar
// day (InitForm), shown modally.

#include "reports/VehicleDayDetail.h"

#include <QDialog>
#include <array>
#include <map>

class ActivityLinesModel;
class DayDateBar;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

class TdlgVehicleDetail : public QDialog {
    Q_OBJECT
public:
    explicit TdlgVehicleDetail(QWidget *parent = nullptr);
    ~TdlgVehicleDetail() override;

    // Shows the vehicle's day; false when a slot could not be read whole.
    bool InitForm(int vehiclesId, TDateTime actDate, const QString &vrn, const QString &vin);
    // Both slots and the odometer for the days the date bar shows.
    bool rebuild();
    // "Location": the map page at the position of the current line (slot 1 first, then slot 2);
    // false when neither has a position.
    bool Location();
    bool prepareStampa();
    void Stampa();

    const VehicleDayDetail &detail() const { return m_detail; }

    // Top panel by caption: "Numero di targa", ... "Velocità media (Km/h)".
    std::map<QString, QLineEdit *> info;
    DayDateBar *dateBar;
    QPushButton *btnLocation;
    std::array<QTableView *, 2> grids;
    // Totals by slot (0, 1) and caption: "Riposo:", "Lavoro:", ... "Lav. totale:".
    std::array<std::map<QString, QLineEdit *>, 2> totals;
    QCheckBox *cbGuidaSenzaCarta;

private:
    QWidget *buildInfoPanel();
    QWidget *buildTotals(int slot);
    void refreshActivityCounter();
    void refreshOdoInfo();
    // act_lat and act_lon of the slot's current line; "0" when it has none.
    std::pair<QString, QString> currentPosition(int slot) const;

    VehicleDayDetail m_detail;
    std::array<ActivityLinesModel *, 2> m_models;
};
