#pragma once
// The selectivity the engine keeps for each index, which its optimiser chooses plans by. The
// engine computes it when an index is made (on an empty table: nothing) and never again unless
// told, so an archive filled by imports keeps statistics of 0 and the optimiser may prefer an
// index that leads with a time over the one that leads with the driver.
//
// Recomputed when the archive has grown by a significant share since the last time: after an
// import (every few files of a long one, and at its end) and at the start of the program. The
// growth is read from the key generators of the large tables (no table is counted) and the
// rows given at the last recompute are kept in a generator of their own, so the test is one
// small query. The indexes are recomputed in one transaction that does not wait: other seats
// keep reading and writing meanwhile, and when another seat recomputes them at the same moment
// the work is left to it.

#include <cstdint>

class Database;

namespace IndexStatistics {

// Rows given so far to the archive's large tables (their key generators, summed).
int64_t rowsGiven(Database &db);
// rowsGiven() when the statistics were last recomputed.
int64_t rowsAtLastRefresh(Database &db);
// Whether statistics computed with atLast rows given are old for an archive that has now.
bool stale(int64_t now, int64_t atLast);
// Recomputes the statistics of every index of the archive's own tables and records the rows
// given. Returns how many indexes were recomputed (0 when another seat's recompute was in the
// way); throws DbError when the archive cannot be read.
int refresh(Database &db);
// refresh() when stale(); false when nothing was to be done or it failed (the statistics are
// then as they were, which is never wrong, only slower).
bool refreshWhenGrown(Database &db);

} // namespace IndexStatistics
