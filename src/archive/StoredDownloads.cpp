/*
 * Builds the marks of stored files out of an existing download log. fillFromLog first looks for a
 * mark and stops if there is one; otherwise it walks the stored records in id order, reduces each
 * file name to a key through namePart and nameKey, and inserts the marks it has not yet seen. The
 * probe, the scan and the inserts share one transaction.
 */
#include "archive/StoredDownloads.h"

#include "archive/db/Database.h"
#include "archive/db/Statement.h"
#include "core/Constants.h"

#include <QSet>

#include <openssl/evp.h>

namespace StoredDownloads {

QString namePart(const QString &path)
{
    // A separator that is absent gives -1, so the later of the two wins and a bare name comes back
    // whole.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString nameKey(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), md, &len, EVP_sha1(), nullptr) != 1)
        return QString::fromLatin1(bytes.toHex().left(FILE_HASH_SIZE)); // no digest: never fails an import
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(len)).toHex().toUpper());
}

int fillFromLog(Database &db)
{
    Transaction &tra = db.transaction();
    {
        Statement marks(tra, QStringLiteral("SELECT FIRST 1 1 FROM DOWNLOAD_STORED"));
        marks.execute();
        if (marks.next())
            return 0;
    }
    Statement rows(tra, QStringLiteral("SELECT DOWNLOAD_INFO_ID, FILE_HASH, FNAME_SRC, DOWNLOAD_STATE, CHK_FIRMA_DISABLED "
                                       "FROM DOWNLOAD_INFO WHERE DOWNLOAD_STATE IN (:STORED, :SIGNATURE_FAILED) "
                                       "AND FILE_HASH IS NOT NULL ORDER BY DOWNLOAD_INFO_ID"));
    rows.setInt(QStringLiteral("STORED"), TACHO_SUCCESSFULL);
    rows.setInt(QStringLiteral("SIGNATURE_FAILED"), TACHO_SIGNATURE_FAILURE);
    Statement ins(tra, QStringLiteral("INSERT INTO DOWNLOAD_STORED (DOWNLOAD_INFO_ID, FILE_HASH, NAME_KEY, CHK_FIRMA_DISABLED) "
                                      "VALUES (:ID, :FILE_HASH, :NAME_KEY, :CHK)"));
    QSet<QString> seen;
    int written = 0;
    rows.execute();
    while (rows.next()) {
        const int id = rows.asInt(0);
        const QString hash = rows.asText(1);
        const QString key = nameKey(namePart(rows.isNull(2) ? QString() : rows.asText(2)));
        const int chk = !rows.isNull(4) && rows.asInt(4) == 1 ? 1 : 0;
        // Stored whole: imported under either signature setting.
        const bool whole = rows.asInt(3) == TACHO_SUCCESSFULL;
        // If record 3 failed its signature check under setting 1 and record 5 stores the same file
        // whole, 3 gets the mark for 1 and 5 only the one for 0; a later copy adds none.
        for (int c : {0, 1}) {
            if (!whole && c != chk)
                continue;
            const QString mark = hash + u'/' + key + u'/' + QString::number(c);
            if (seen.contains(mark))
                continue;
            seen.insert(mark);
            ins.setInt(QStringLiteral("ID"), id);
            ins.setText(QStringLiteral("FILE_HASH"), hash);
            ins.setText(QStringLiteral("NAME_KEY"), key);
            ins.setInt(QStringLiteral("CHK"), c);
            ins.execute();
            ++written;
        }
    }
    rows.close();
    // One commit after the last insert: were a partial set committed, the next call would find a
    // mark, return 0 and leave the remaining records without theirs.
    if (written > 0)
        tra.commitRetaining();
    return written;
}

} // namespace StoredDownloads
