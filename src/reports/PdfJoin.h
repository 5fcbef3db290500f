#pragma once
// Joins PDF documents of consecutive pages, each as QPdfWriter writes it, into one document: the
// pages painted on several threads, a run of pages a document each, become one file.
//
// The objects of each document are renumbered after those of the documents before it; the page
// tree of each becomes a branch of one page tree; the catalog and the information dictionary
// of the first document are kept (entries added to the latter), the other documents' dropped;
// a picture already written for an earlier document is not written again. Streams are copied
// as they are. Each document is read as it is appended, so the caller may
// drop it then.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

class PdfJoin {
public:
    // infoEntries: added to the information dictionary, e.g. "\n/Author (Cronarca)".
    explicit PdfJoin(QByteArray infoEntries = {});

    // Appends the pages of one document; false, with the reason, when it is not a document as
    // QPdfWriter writes them (nothing of it is appended then).
    bool append(const QByteArray &pdf, QString *error = nullptr);
    int pageCount() const { return m_pages; }
    int documentCount() const { return int(m_branches.size()); }
    // The joined document (emptied from the joiner); empty when nothing was appended.
    QByteArray finish();

private:
    // Fixed numbers of the joined document's own objects.
    static constexpr int CatalogObject = 1, PagesObject = 2, InfoObject = 3;

    void writeObject(int number, const QByteArray &body);

    QByteArray m_infoEntries;
    QByteArray m_out;
    std::vector<qint64> m_offsets{0, -1, -1, -1}; // by object number; -1 not written yet
    std::vector<int> m_branches;                 // the appended documents' page trees
    QHash<QByteArray, int> m_pictures;           // digest of each picture written: its number
    int m_pages = 0;
};
