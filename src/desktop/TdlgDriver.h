#pragma once
// "Conducenti": the driver register. The list of drivers with the card in force (filters,
// orders, download-due colours, check boxes), the month/day calendar of the current driver and
// its print, the card details, the driver's downloads, the working list for the bulk update of
// remarks, the deletion of drivers and the export of the list. What the registers share is in
// TRegisterDialog; the work is in registers/DriverRegister.h.

#include "desktop/TRegisterDialog.h"
#include "registers/DriverRegister.h"

class QTableWidget;

class TdlgDriver : public TRegisterDialog {
    Q_OBJECT
public:
    explicit TdlgDriver(QWidget *parent = nullptr);

    void setDriverFilter(int selectedId) { setFilter(selectedId); }
    void InserisciOsservazioni() override;

    GridModel *ttDrivers;
    TDataGrid *gridDrivers;
    QTableWidget *gridInfo;
    int &LastDriverBuilded = LastBuilded;

signals:
    // A double click on a calendar day with data: the day detail of that driver and date.
    void dayDetailRequested(int driversId, QDate date);

protected:
    void periodOf(const QString &key, TDateTime &dal, TDateTime &al) override;
    RegisterWork::CalendarOutcome buildCalendarOf(int row, const CalendarPeriod &period) override;
    bool reportCalendar(int row) override;
    void setDownloadParameters(int row) override;
    bool deleteRow(int row) override;
    int deleteRows(const QList<int> &rows) override;
    void showDetails(int row) override;
    void dayActivated(int row, const QDate &date) override;

private:
    // The driver the calendar on screen was built for, as "Stampa" prints it.
    QString m_builtCard, m_builtName;
};
