#pragma once
// A download log for the history tests, written straight into the open archive (dm): card and
// VU rows of stored and refused files, with the marks of the stored ones as the import makes
// them (DOWNLOAD_STORED). Names, cards and plates are invented; operation times are the
// workstation's clock, download times UTC.

#include "archive/StoredDownloads.h"
#include "archive/Tdm.h"

#include <map>
#include <optional>
#include <vector>

namespace historyfixture {

struct LogRow {
    char tag = ' '; // the tests' name of the row
    TDateTime op{}, download{};
    std::optional<int> state{};
    QString surname{}, firstName{}, card{}; // a card download
    QString vrn{}, vin{};                   // a VU download
    int overview = 0, activities = 0, events = 0, speed = 0, technical = 0;
    TDateTime actBegin{}, actEnd{};
    int chk = 0;       // CHK_FIRMA_DISABLED
    bool mark = false; // a mark of a stored file names the row
    QString src{}, dst{};
};

inline TDateTime at(int y, int m, int d, int h = 0, int mi = 0) { return TDateTime::fromDateTime(y, m, d, h, mi); }

// A stored card (A), a refused card (B), a VU stored with a failed signature check (C), a
// refused VU (D), a stored card of "DE_LUCA" (E) and a refused one of "DELLUCA" (F). Newest
// operation first they read D C B A E F.
inline std::vector<LogRow> standardRows()
{
    std::vector<LogRow> rows;
    LogRow a{'A', at(2024, 3, 1, 9, 0), at(2024, 3, 1, 7, 30), 0, QStringLiteral("ROSSI"), QStringLiteral("MARIO"),
             QStringLiteral("I100000000000101")};
    a.actBegin = at(2024, 2, 1);
    a.actEnd = at(2024, 2, 29);
    a.mark = true;
    a.src = QStringLiteral("/scarichi/C_20240301_0730_ROSSI.DDD");
    a.dst = QStringLiteral("/backup/Conducenti/ROSSI_MARIO_I1000000000000/C_20240301_0730_ROSSI.DDD");
    rows.push_back(a);
    LogRow b{'B', at(2024, 3, 2, 10, 0), at(2024, 3, 2, 8, 0), 200, QStringLiteral("BIANCHI"), QStringLiteral("LUCA"),
             QStringLiteral("I200000000000101")};
    b.src = QStringLiteral("/scarichi/C_20240302_0800_BIANCHI.DDD");
    b.dst = QStringLiteral("/backup/Conducenti/BIANCHI_LUCA_I2000000000000/C_20240302_0800_BIANCHI.DDD");
    rows.push_back(b);
    LogRow c{'C', at(2024, 3, 3, 11, 0), at(2024, 3, 3, 10, 15), 201};
    c.vrn = QStringLiteral("AB123CD");
    c.vin = QStringLiteral("WDB9634031L000001");
    c.overview = 1;
    c.activities = 30;
    c.events = 1;
    c.speed = 0;
    c.technical = 1;
    c.actBegin = at(2024, 2, 1);
    c.actEnd = at(2024, 3, 2);
    c.chk = 1;
    c.mark = true;
    c.src = QStringLiteral("/scarichi/M_20240303_1015_AB123CD.DDD");
    c.dst = QStringLiteral("/backup/Veicoli/AB123CD/M_20240303_1015_AB123CD.DDD");
    rows.push_back(c);
    LogRow d{'D', at(2024, 3, 4, 12, 0), at(2024, 3, 4, 11, 0), 300};
    d.vrn = QStringLiteral("XY999ZZ");
    d.vin = QStringLiteral("VF1000000000000002");
    d.src = QStringLiteral("/scarichi/M_20240304_1100_XY999ZZ.DDD");
    rows.push_back(d);
    LogRow e{'E', at(2024, 2, 20, 8, 0), at(2024, 2, 20, 7, 0), 0, QStringLiteral("DE_LUCA"), QStringLiteral("ANNA"),
             QStringLiteral("I300000000000101")};
    e.mark = true;
    e.src = QStringLiteral("/scarichi/C_20240220_0700_DE_LUCA.DDD");
    e.dst = QStringLiteral("/backup/Conducenti/DE_LUCA_ANNA_I3000000000000/C_20240220_0700_DE_LUCA.DDD");
    rows.push_back(e);
    LogRow f{'F', at(2024, 2, 15, 16, 30), at(2024, 2, 15, 15, 0), 200, QStringLiteral("DELLUCA"), QStringLiteral("PIA"),
             QStringLiteral("I400000000000101")};
    f.src = QStringLiteral("/scarichi/C_20240215_1500_DELLUCA.DDD");
    rows.push_back(f);
    return rows;
}

inline void bindText(Statement &q, const char *name, const QString &v)
{
    if (v.isEmpty())
        q.setNull(QLatin1String(name));
    else
        q.setText(QLatin1String(name), v);
}

inline void bindTime(Statement &q, const char *name, TDateTime t)
{
    if (t.isZero())
        q.setNull(QLatin1String(name));
    else
        q.setTimestamp(QLatin1String(name), t);
}

// Writes one row (and its marks) and commits; returns its DOWNLOAD_INFO_ID.
inline int addRow(const LogRow &r)
{
    auto q = dm->creaQuery(QStringLiteral(
        "INSERT INTO DOWNLOAD_INFO (FNAME_SRC, FNAME_DST, FILE_HASH, UTENTI_ID, OP_DATE, DOWNLOAD_DATETIME, CD_CARD_NUMBER, "
        "CD_FIRST_NAME, CD_SURNAME, CD_ACT_BEGIN, CD_ACT_END, VU_VRN, VU_VIN, VU_ACT_BEGIN, VU_ACT_END, VU_OVERVIEW, "
        "VU_ACTIVITIES, VU_EVENTS_FAULTS, VU_DETAILED_SPEED, VU_TECHNICAL_DATA, DOWNLOAD_STATE, CHK_FIRMA_DISABLED) "
        "VALUES (:SRC, :DST, :HASH, 1, :OP, :DL, :CARD, :FIRST, :SUR, :CB, :CE, :VRN, :VIN, :VB, :VE, :OV, :AC, :EV, :SP, "
        ":TE, :STATE, :CHK) RETURNING DOWNLOAD_INFO_ID"));
    const bool vu = !r.vrn.isEmpty();
    const QString hash = QStringLiteral("%1").arg(QChar(r.tag)).repeated(40);
    bindText(*q, "SRC", r.src);
    bindText(*q, "DST", r.dst);
    q->setText(QStringLiteral("HASH"), hash);
    bindTime(*q, "OP", r.op);
    bindTime(*q, "DL", r.download);
    bindText(*q, "CARD", r.card);
    bindText(*q, "FIRST", r.firstName);
    bindText(*q, "SUR", r.surname);
    bindTime(*q, "CB", vu ? TDateTime() : r.actBegin);
    bindTime(*q, "CE", vu ? TDateTime() : r.actEnd);
    bindText(*q, "VRN", r.vrn);
    bindText(*q, "VIN", r.vin);
    bindTime(*q, "VB", vu ? r.actBegin : TDateTime());
    bindTime(*q, "VE", vu ? r.actEnd : TDateTime());
    for (auto [name, v] : {std::pair{"OV", r.overview}, std::pair{"AC", r.activities}, std::pair{"EV", r.events},
                           std::pair{"SP", r.speed}, std::pair{"TE", r.technical}}) {
        if (vu)
            q->setInt(QLatin1String(name), v);
        else
            q->setNull(QLatin1String(name));
    }
    if (r.state)
        q->setInt(QStringLiteral("STATE"), *r.state);
    else
        q->setNull(QStringLiteral("STATE"));
    q->setInt(QStringLiteral("CHK"), r.chk);
    q->execute();
    const int id = q->asInt(0);
    if (r.mark) {
        const QString key = StoredDownloads::nameKey(StoredDownloads::namePart(r.src));
        // Stored whole: a mark under either signature setting; with a failed check, under its own.
        for (int chk : {0, 1}) {
            if (r.state && *r.state != 0 && chk != r.chk)
                continue;
            auto m = dm->creaQuery(QStringLiteral("INSERT INTO DOWNLOAD_STORED (DOWNLOAD_INFO_ID, FILE_HASH, NAME_KEY, "
                                                  "CHK_FIRMA_DISABLED) VALUES (:ID, :HASH, :KEY, :CHK)"));
            m->setInt(QStringLiteral("ID"), id);
            m->setText(QStringLiteral("HASH"), hash);
            m->setText(QStringLiteral("KEY"), key);
            m->setInt(QStringLiteral("CHK"), chk);
            m->execute();
        }
    }
    dm->Transaction1().commitRetaining();
    return id;
}

// Empties the log and its marks, then writes the rows; returns their ids by tag.
inline std::map<char, int> fill(const std::vector<LogRow> &rows = standardRows())
{
    for (const char *t : {"DOWNLOAD_STORED", "DOWNLOAD_INFO"})
        dm->creaQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)))->execute();
    dm->Transaction1().commitRetaining();
    std::map<char, int> ids;
    for (const LogRow &r : rows)
        ids[r.tag] = addRow(r);
    return ids;
}

inline int count(const QString &table, const QString &where = QString())
{
    auto q = dm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM %1 %2").arg(table, where));
    q->execute();
    q->next();
    return q->asInt(0);
}

} // namespace historyfixture
