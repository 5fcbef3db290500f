#pragma once
// Pieces shared by card and VU storage (TTachoFile::FileHasImported and
// TTachoFile::UpdateActivityDataInfo are defined in DownloadCommon.cpp).

// True when a DOWNLOAD_INFO row with that state means the file is in the archive already:
// stored (0), or stored with a failed signature check (201) under the same signature setting.
// Refused files (200, 300) can always be imported again.
bool downloadCountsAsImported(int downloadState, int chkFirmaDisabled, bool vuNoFirma);

#include <QString>

// A path as DOWNLOAD_INFO keeps it (FNAME_SRC, FNAME_DST: at most FULL_FILE_NAME_SIZE
// characters). Bytes of the name that are not UTF-8 are written "\xHH". A longer path loses
// the middle of its folder part, never its file name, which the duplicate test compares.
QString storedFileName(const QString &path);

#include "core/TDateTime.h"

#include <cstdint>
#include <exception>

// Whether a download date-time from one source can be believed: set, not after the import
// (a day of tolerance covers a name or clock written in local time) and not before the
// newest activity the file holds (0: none). A date that fails falls to the next source, so
// that a lying file name or clock can never push a holder's latest download into the future.
bool plausibleDownloadDate(TDateTime date, uint32_t newestActivity, TDateTime importTime);
// The file's last-modified time (local wall clock), zero when it cannot be read.
TDateTime fileModifiedDateTime(const QString &path);

// Recomputes DRIVERS.ULTIMO_DOWNLOAD (driver) or VEHICLES.ULTIMO_DOWNLOAD (vehicle) from the
// stored download records, so that a wrong value stored earlier is corrected. A record counts
// with its own date when that was plausible at its import, else with its newest activity.
// Throws DbError.
void recomputeDriverLatestDownload(int driversId);
void recomputeVehicleLatestDownload(int vehiclesId);

// Why a storage step failed, on one line for the user: the engine's reason, never the
// statement, which goes to the program's log (standard error) with the whole engine text.
// A conflict with another seat is noted (SeatConflicts).
QString failureText(const std::exception &e);

// Conflicts with another seat (a row its unit of work held or had just changed) met by the
// storage steps since the last reset: the pipeline runs the file's unit of work again for them.
namespace SeatConflicts {
void reset();
void note();
bool met();
} // namespace SeatConflicts

// Holds key in IMPORT_LOCKS until the unit of work ends, for a decision no unique key covers:
// another seat taking the same key waits, then meets a conflict and runs its unit of work
// again, when what this one created is there to find. Throws DbError (a conflict noted).
void holdImportLock(const QString &key);

class Statement;
// DOWNLOAD_INFO_ID of a new download record: the key its mark names (id > 0), else null for
// the generator's next value.
void bindDownloadInfoId(Statement &q, int id);

// The data module is there with an open archive: storage steps need it, and a statement on a
// closed one must never be attempted.
bool archiveOpen();
