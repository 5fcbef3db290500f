#pragma once
// "Veicoli": the vehicle register. The list of vehicles with their company lock and next
// calibration (filters, orders, download-due colours, check boxes), the month/day calendar of
// the current vehicle and its print, its downloads, the working list for the bulk update of
// remarks (or remarks from the company name), the deletion of vehicles with all their data and
// the export of the list, and the driving-without-card report of the working list's vehicles.
// The work is in registers/VehicleRegister.h.

#include "desktop/TRegisterDialog.h"
#include "registers/VehicleRegister.h"

class QRadioButton;

class TdlgVehicle : public TRegisterDialog {
    Q_OBJECT
public:
    explicit TdlgVehicle(QWidget *parent = nullptr);

    void FormShow() override;
    void setVehicleFilter(int selectedId) { setFilter(selectedId); }
    void InserisciOsservazioni() override;
    // "Guida Senza Carta": driving without a card of the working list's vehicles over the
    // period of "Dalla data:" and "Alla data:".
    void btnGuidaSenzaCartaClick();

    GridModel *ttVehicles;
    TDataGrid *gridVehicles;
    QPushButton *btnAnnullaSelezione2;
    QRadioButton *rbPdf, *rbExcel;
    QPushButton *btnGuidaSenzaCarta;
    int &LastVehicleBuilded = LastBuilded;

signals:
    // A double click on a calendar day with data: the vehicle day detail of that vehicle and date.
    void dayDetailRequested(int vehiclesId, QDate date, QString vrn, QString vin);

protected:
    void periodOf(const QString &key, TDateTime &dal, TDateTime &al) override;
    RegisterWork::CalendarOutcome buildCalendarOf(int row, const CalendarPeriod &period) override;
    bool reportCalendar(int row) override;
    void setDownloadParameters(int row) override;
    bool deleteRow(int row) override;
    int deleteRows(const QList<int> &rows) override;
    void dayActivated(int row, const QDate &date) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString m_builtVrn;
};
