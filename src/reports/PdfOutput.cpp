#include "reports/PdfOutput.h"

#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "core/WorkerThreads.h"
#include "reports/PagePainter.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <exception>

// A run of pages and, once painted, its document.
struct PdfOutput::Part {
    std::vector<PreparedPage> pages;
    std::vector<int> totals; // what [PAGES] printed when each page was added
    QByteArray pdf;
    QString why;
};

namespace {

std::atomic<int> pagesPerPartSet{0};

void paintPart(std::vector<PreparedPage> &pages, const std::vector<int> &totals, const std::atomic<bool> &cancel,
               QByteArray &pdf, QString &why)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Cronarca Export"));
    writer.setCreator(QStringLiteral("Cronarca"));
    writer.setResolution(600);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    QPainter painter;
    PreparedReport numbers; // the page count only: what the texts of a page read from the report
    for (size_t i = 0; i < pages.size() && !cancel; ++i) {
        writer.setPageLayout(pageLayout(pages[i]));
        if (i == 0) {
            if (!painter.begin(&writer)) {
                why = QStringLiteral("impossibile creare il documento PDF");
                return;
            }
        } else {
            writer.newPage();
        }
        numbers.knownPageCount = totals[i];
        paintPreparedPage(painter, numbers, pages[i], writer.resolution() / 25.4);
        pages[i] = PreparedPage(); // painted: dropped now rather than with the part
    }
    if (painter.isActive() && !painter.end())
        why = QStringLiteral("impossibile creare il documento PDF");
    pdf = std::move(buffer.buffer());
}

} // namespace

void PdfOutput::setPagesPerPart(int pages) { pagesPerPartSet = std::max(0, pages); }

PdfOutput::PdfOutput(int pagesPerPart)
    : m_pagesPerPart(pagesPerPart > 0 ? pagesPerPart : pagesPerPartSet > 0 ? pagesPerPartSet.load() : DefaultPagesPerPart),
      m_join("\n/Author (Cronarca)\n/Subject (Cronarca Export)")
{
}

void PdfOutput::expectPages(int total)
{
    if (total <= 0 || m_filling || !m_waiting.empty())
        return;
    // Runs of about the same length, none much longer than asked: a report of a run and a bit
    // is painted as one (here, without a thread), 1,000 pages as 31 runs of 32 or 33.
    const int parts = std::max(1, int(std::lround(double(total) / m_pagesPerPart)));
    m_pagesPerPart = (total + parts - 1) / parts;
}

PdfOutput::~PdfOutput()
{
    m_cancel = true; // parts still waiting are not wanted any more
    m_workers.reset();
}

PdfOutput::Part &PdfOutput::filling()
{
    if (!m_filling)
        m_filling = std::make_unique<Part>();
    return *m_filling;
}

void PdfOutput::add(const PreparedReport &report, const PreparedPage &page) { add(report, PreparedPage(page)); }

void PdfOutput::add(const PreparedReport &report, PreparedPage &&page)
{
    if (!m_why.isEmpty())
        return;
    if (interruptRequested()) {
        m_why = QStringLiteral("interrotto");
        return;
    }
    Part &part = filling();
    for (PageItem &item : page.items) {
        // Playing a picture moves a read position kept in the data its copies share: a drawing
        // held elsewhere too (a report kept for the preview) is painted from a copy of its own.
        if (item.kind == PageItem::Kind::Drawing && item.drawing && item.drawing.use_count() > 1) {
            auto copy = std::make_shared<QPicture>();
            copy->setData(item.drawing->data(), item.drawing->size());
            item.drawing = std::move(copy);
        }
    }
    // Held until painted: no room for more items than it has.
    page.items.shrink_to_fit();
    part.pages.push_back(std::move(page));
    part.totals.push_back(report.totalPages());
    if (int(part.pages.size()) >= m_pagesPerPart)
        submit();
}

void PdfOutput::submit()
{
    std::shared_ptr<Part> part(std::move(m_filling));
    if (!m_workers)
        m_workers = std::make_unique<WorkerThreads>(WorkerThreads::suitableCount(MostThreads));
    auto done = std::make_shared<std::promise<void>>();
    m_waiting.emplace_back(part, done->get_future());
    m_workers->run([part, done, this] {
        try {
            paintPart(part->pages, part->totals, m_cancel, part->pdf, part->why);
        } catch (const std::exception &) { // out of memory: the output fails, the program goes on
            part->why = QStringLiteral("memoria insufficiente per il documento PDF");
        }
        done->set_value();
    });
    // Each thread painting a part and one more ready for the first thread free.
    while (int(m_waiting.size()) > m_workers->most() + 1)
        joinOldest();
}

void PdfOutput::joinOldest()
{
    auto [part, done] = std::move(m_waiting.front());
    m_waiting.pop_front();
    done.wait();
    join(*part);
}

void PdfOutput::join(Part &part)
{
    if (!m_why.isEmpty())
        return;
    if (!part.why.isEmpty())
        m_why = part.why;
    else
        m_join.append(part.pdf, &m_why);
    part.pdf.clear();
}

bool PdfOutput::finish(const QString &path, QString *error)
{
    if (m_filling && m_why.isEmpty()) {
        if (m_waiting.empty()) {
            // A single part: painted here, without a thread.
            paintPart(m_filling->pages, m_filling->totals, m_cancel, m_filling->pdf, m_filling->why);
            join(*m_filling);
            m_filling.reset();
        } else {
            submit();
        }
    }
    if (!m_why.isEmpty())
        m_cancel = true;
    while (!m_waiting.empty())
        joinOldest();
    if (m_why.isEmpty() && m_join.documentCount() == 0)
        m_why = QStringLiteral("nessuna pagina");
    if (m_why.isEmpty())
        replaceFileWith(path, m_join.finish(), m_why);
    if (!m_why.isEmpty() && error)
        *error = m_why;
    return m_why.isEmpty();
}
