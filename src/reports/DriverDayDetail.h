#pragma once
// A driver's activities over one day or a short run of days, as the day detail shows and
// prints them: one line per activity period with its remarks, vehicle, card slot, country and
// time out of scope; the specific conditions of the days; the card data; the totals of rest,
// card-absent time, availability, work and driving split into day and night. Reads the
// archive through dm.
//
//   DriverDayDetail d;
//   d.BuildDriverActDataSet(driversId, day, day);   // lines in d.mtDriverAct, totals
//   d.refreshSpecificConditionData();               // d.specificConditions
//   const DriverCardInfo card = d.updateDriversInfo();

#include "archive/Tdm.h"
#include "core/MemTable.h"

#include <QImage>
#include <utility>
#include "reports/DayDetail.h"

#include <array>
#include <vector>

// The totals of a driver's days, in seconds.
struct TActivityCounter {
    int32_t riposo = 0, estrazioneCarta = 0;
    int32_t disponibilita = 0, dispGiorno = 0, dispNotte = 0;
    int32_t lavoro = 0, lavGiorno = 0, lavNotte = 0;
    int32_t guida = 0, guidaGiorno = 0, guidaNotte = 0, guidaOut = 0;
};

// The data of the card shown (DRIVERS_CARD), texts as the top panel shows them.
struct DriverCardInfo {
    bool found = false;
    QString drivingLicenceNumber, cardNumber, issuingState, authorityName;
    TDateTime issueDate, validityBegin, validityExpire;
};

// The driver's own data (DRIVERS).
struct DriverHeader {
    QString surname, firstName, language;
    TDateTime birthDate;
};

// The texts of the totals panel (and of the report's variables).
struct DriverTotalsText {
    QString riposo, estrazione, dispG, dispN, dispT, lavG, lavN, lavT, guiG, guiN, guiT, guiOut, totG, totN, totT;
};

class DriverDayDetail {
public:
    DriverDayDetail();

    // Builds the lines of the days from actDate to actDate2 (dates) into mtDriverAct and the
    // totals. False when the archive could not be read: the lines built so far stay.
    bool BuildDriverActDataSet(int driversId, TDateTime actDate, TDateTime actDate2);
    // The specific conditions of the days built (DRIVER_SPCOND with local times and texts).
    void refreshSpecificConditionData();
    // The card of the last activity record read; found false when there is none.
    DriverCardInfo updateDriversInfo() const;
    DriverHeader driverHeader() const;

    void updateActivityCounter(int activity, bool estrazioneCarta, TDateTime utcBegin, TDateTime utcEnd, int ttOut);
    void resetActivityCounter() { FactivityCounter = TActivityCounter(); }
    DriverTotalsText refreshActivityCounter() const;
    // One 24-hour chart per day built, drawn from the lines and the specific conditions as the
    // activity chart report draws its days (a bar running past midnight goes on the next day).
    std::vector<std::pair<TDateTime, QImage>> graficiGiornate() const;

    int driversId() const { return FdriversId; }
    TDateTime actDate() const { return FactDate; }
    TDateTime actDate2() const { return FactDate2; }

    MemTable mtDriverAct;
    std::vector<DriverOutOfScopeRow> specificConditions;
    TActivityCounter FactivityCounter;
    int FdriversCardId = 0;

private:
    struct Period {
        TDateTime start;
        int A = 0, P = 0, C = 0, S = 0;
    };
    struct VehicleUse {
        TDateTime firstUse, lastUse;
        QString vrn;
    };
    void readVehicleUses(TDateTime from, TDateTime to);
    QString getVrnFromUsedVehicles(TDateTime actBegin, TDateTime actEnd);
    void writeLine(const Period &p, TDateTime end, bool cardWasPresent);

    int FdriversId = 0;
    TDateTime FactDate, FactDate2;
    DayDetail::DayContext m_context{TLuoghiRegistrati::Driver};
    std::vector<VehicleUse> m_uses;
    size_t m_useRow = 0;
};
