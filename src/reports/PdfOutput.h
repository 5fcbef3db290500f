#pragma once
// A PDF written page by page into memory, then put in place whole: a file already there is
// replaced only by a complete document.
//
// Painting a page into a PDF is the slow part of a long report (every glyph is placed and the
// page compressed), so runs of consecutive pages are painted on worker threads, each run into
// a PDF document of its own, and the documents joined in order (PdfJoin) as they are done.
// Only a few runs wait at a time: the pages held stay few whatever the length of the report.
// A report of a single run is painted on the caller's thread.

#include "reports/PdfJoin.h"
#include "reports/PreparedReport.h"

#include <QString>

#include <atomic>
#include <deque>
#include <future>
#include <memory>

class WorkerThreads;

class PdfOutput {
public:
    static constexpr int DefaultPagesPerPart = 32;
    // Threads at most: beyond them a report gains little (the layout on the caller's thread
    // paces them) while the pages waiting for a thread grow.
    static constexpr int MostThreads = 8;

    // pagesPerPart: the pages of a run painted into one document (0: the default).
    explicit PdfOutput(int pagesPerPart = 0);
    // For tests: the pages of a run of the outputs made from now on, so that a short report is
    // painted in several runs; 0 restores the default.
    static void setPagesPerPart(int pages);
    ~PdfOutput();
    PdfOutput(const PdfOutput &) = delete;
    PdfOutput &operator=(const PdfOutput &) = delete;

    // The pages the document will have, when known before the first is added: runs of even
    // length.
    void expectPages(int total);
    // Adds a page; the one moved in is taken over (the caller drops it anyway).
    void add(const PreparedReport &report, const PreparedPage &page);
    void add(const PreparedReport &report, PreparedPage &&page);
    // Writes the file; false with the reason when nothing was added or it cannot be written.
    bool finish(const QString &path, QString *error);

private:
    struct Part;
    Part &filling();
    void submit();
    void joinOldest();
    void join(Part &part);

    int m_pagesPerPart;
    QString m_why;
    PdfJoin m_join;
    std::unique_ptr<Part> m_filling;
    std::deque<std::pair<std::shared_ptr<Part>, std::future<void>>> m_waiting;
    std::atomic<bool> m_cancel{false};
    // Last: its threads end before anything they use.
    std::unique_ptr<WorkerThreads> m_workers;
};
