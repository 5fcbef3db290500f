// What the schema upgrade costs every start on an archive that is already up to date: reading
// the system tables and finding nothing to do. One figure per line.

#include "archive/ArchiveCreator.h"
#include "archive/db/Database.h"
#include "archive/SchemaUpgrade.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    using Clock = std::chrono::steady_clock;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/TACHO.FDB");
    ArchiveCreator::create(path);
    Database db;
    db.open(path);
    std::vector<double> us;
    for (int i = 0; i < 25; ++i) {
        const auto t0 = Clock::now();
        const SchemaUpgrade::Result r = SchemaUpgrade::doUpdates(db);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (!r.executed.isEmpty()) {
            fprintf(stderr, "an up-to-date archive should need no statement\n");
            return 1;
        }
    }
    std::sort(us.begin(), us.end());
    printf("schema upgrade up_to_date median_us %.1f\n", us[us.size() / 2]);
    return 0;
}
