/*
 * Passes the progress calls of long operations to the one installed sink and remembers whether an
 * operation is open. Updates, steps and polls reach the sink only between ProgressInfoStart and
 * ProgressStop. ProgressPart uses the same flag to join an open operation or run its own. The
 * recording and terminal sinks are implemented here as well.
 */
#include "core/Progress.h"

#include "core/Interrupt.h"

#include <cstdio>
#include <unistd.h>

namespace {
ProgressSink *sink = nullptr;
bool open = false;
} // namespace

void setProgressSink(ProgressSink *s) { sink = s; }
ProgressSink *progressSink() { return sink; }
bool ProgressIsOpen() { return open; }

void ProgressInfoStart(const QString &title, const QString &fname, const QString &info)
{
    if (open)
        ProgressStop(); // at most one operation window at a time
    // Set even without a sink, so nested parts still see an open operation.
    open = true;
    if (sink)
        sink->start(title, fname, info);
}

void ProgressUpdateTitle(const QString &msg)
{
    if (open && sink)
        sink->setTitle(msg);
}

void ProgressUpdateFileName(const QString &msg)
{
    if (open && sink)
        sink->setFileName(msg);
}

void ProgressUpdateInfo(const QString &msg)
{
    if (open && sink)
        sink->setInfo(msg);
}

void ProgressSetLimits(int min, int max)
{
    if (open && sink)
        sink->setLimits(min, max);
}

void ProgressStepBy(int count)
{
    if (open && sink)
        sink->stepBy(count);
}

bool ProgressStoppedByUser()
{
    if (!open || !sink)
        return false;
    return sink->stopRequested();
}

void ProgressStop()
{
    if (!open)
        return;
    // Cleared before the sink is called, so a repeated stop, such as a guard's after an explicit
    // one, does nothing.
    open = false;
    if (sink)
        sink->stop();
}

void RecordingProgressSink::start(const QString &t, const QString &f, const QString &i)
{
    position = 0;
    events << QStringLiteral("start %1|%2|%3").arg(t, f, i);
}

void RecordingProgressSink::setLimits(int min, int max) { events << QStringLiteral("limits %1 %2").arg(min).arg(max); }

void RecordingProgressSink::stepBy(int count)
{
    position += count;
    events << QStringLiteral("step %1").arg(count);
}

bool RecordingProgressSink::stopRequested()
{
    ++m_polls;
    // With a limit of 3, polls 1 and 2 answer false, the third and later ones true.
    return m_stopAfter > 0 && m_polls >= m_stopAfter;
}

bool TerminalProgressSink::stopRequested() { return interruptRequested(); }

// Redirecting either stream turns the bar off.
TerminalProgressSink::TerminalProgressSink() : m_enabled(isatty(STDERR_FILENO) && isatty(STDOUT_FILENO)) {}

void TerminalProgressSink::start(const QString &t, const QString &f, const QString &i)
{
    m_title = t;
    m_file = f;
    m_info = i;
    m_min = 0;
    m_max = 100;
    m_pos = 0;
    draw();
}

void TerminalProgressSink::draw()
{
    if (!m_enabled)
        return;
    const int width = 30;
    // An empty range counts as 1, avoiding a division by zero.
    const int span = m_max > m_min ? m_max - m_min : 1;
    // For limits 0 to 200 and position 50, 50 * 30 / 200 gives 7 filled cells. Positions outside
    // the limits are clamped, as a negative fill would break the bar's width.
    int filled = int(qBound(0LL, (long long)(m_pos - m_min) * width / span, (long long)width));
    QString bar = QString(filled, u'#') + QString(width - filled, u'.');
    QString text = QStringLiteral("[%1] %2 %3").arg(bar, m_file, m_info).left(110);
    // Returns to the line's start and erases it, so a shorter text leaves no remains.
    fprintf(stderr, "\r\033[K%s", text.toUtf8().constData());
    fflush(stderr);
}

void TerminalProgressSink::stop()
{
    if (!m_enabled)
        return;
    fprintf(stderr, "\r\033[K");
    fflush(stderr);
}

// Ownership is read from the flag before ProgressInfoStart sets it.
ProgressPart::ProgressPart(const QString &title, const QString &fileName, const QString &info) : m_own(!open)
{
    if (m_own) {
        ProgressInfoStart(title, fileName, info);
        return;
    }
    ProgressUpdateTitle(title);
    ProgressUpdateFileName(fileName);
    ProgressUpdateInfo(info);
}

ProgressPart::~ProgressPart()
{
    if (m_own)
        ProgressStop();
}
