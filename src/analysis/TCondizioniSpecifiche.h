#pragma once
// The specific conditions of a driver or a vehicle over a period: the periods out of the
// regulation's scope and the ferry or train crossings, with the two questions the analysis and
// the day views ask of them.

#include "archive/ArchiveConnection.h"
#include "core/TDateTime.h"

#include <utility>
#include <vector>

struct TOutOfScope {
    TDateTime inizio, fine; // UTC, as stored
};

struct TFarryTrainCrossing {
    TDateTime attivazione_tempo; // local time
    TDateTime utc;               // the same instant in UTC, as stored
};

class TCondizioniSpecifiche {
public:
    // tipoId 0 for a driver, any other value for a vehicle. Loads at once from the archive
    // (the program's connection unless another is given); throws DbError when the archive
    // cannot be read.
    TCondizioniSpecifiche(int tipoId, int id, TDateTime startTime, TDateTime endTime, ArchiveConnection archive = {});
    // Empty, for callers that build the lists from rows of their own.
    TCondizioniSpecifiche() = default;

    void RefreshDataSet(TDateTime startTime, TDateTime endTime);
    // Rows (ENTRY_TIME in UTC, SPECIFIC_CONDITION_TYPE) in time order into the two lists.
    void BuildFromRows(const std::vector<std::pair<TDateTime, int>> &rows);

    // Minutes of [startTime, endTime] (UTC) that fall inside out-of-scope periods.
    int getTimeOutOfScope(TDateTime startTime, TDateTime endTime) const;

    int tipoId = 0;
    int vehiclesId = 0, driversId = 0;
    TDateTime startTime, endTime;
    std::vector<TOutOfScope> outOfScopeList;
    std::vector<TFarryTrainCrossing> farryTrainCrossingList;

private:
    void BuildDataSet();

    ArchiveConnection m_archive;
};
