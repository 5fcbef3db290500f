#pragma once
// The progress procedures of long operations. They talk to a sink: the progress window in
// the desktop program, a bar on the terminal for the command line, a recorder in tests.
// With no sink installed they only keep track of whether an operation is open.

#include <QString>
#include <QStringList>

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void start(const QString &title, const QString &fileName, const QString &info) = 0;
    virtual void setTitle(const QString &msg) = 0;
    virtual void setFileName(const QString &msg) = 0;
    virtual void setInfo(const QString &msg) = 0;
    virtual void setLimits(int min, int max) = 0;
    virtual void stepBy(int count) = 0;
    // Processes pending events and answers whether the user asked to stop.
    virtual bool stopRequested() = 0;
    virtual void stop() = 0;
};

// Installs a sink (not owned); nullptr removes it.
void setProgressSink(ProgressSink *sink);
ProgressSink *progressSink();

void ProgressInfoStart(const QString &ProgrssTitle, const QString &ProgressFName, const QString &ProgressInfo);
void ProgressUpdateTitle(const QString &msg);
void ProgressUpdateFileName(const QString &msg);
void ProgressUpdateInfo(const QString &msg);
void ProgressSetLimits(int Min, int max);
void ProgressStepBy(int count);
bool ProgressStoppedByUser();
void ProgressStop();
bool ProgressIsOpen();

// Makes sure ProgressStop runs on every exit path of a scope.
class ProgressGuard {
public:
    ProgressGuard() = default;
    ProgressGuard(const QString &title, const QString &fileName, const QString &info)
    {
        ProgressInfoStart(title, fileName, info);
    }
    ~ProgressGuard() { ProgressStop(); }
    ProgressGuard(const ProgressGuard &) = delete;
    ProgressGuard &operator=(const ProgressGuard &) = delete;
};

// One part of a longer operation: while an operation is open (the import of a list of files),
// the part shows its lines in that same window and leaves it open; alone it opens and closes
// a window of its own.
class ProgressPart {
public:
    ProgressPart(const QString &title, const QString &fileName, const QString &info);
    ~ProgressPart();
    ProgressPart(const ProgressPart &) = delete;
    ProgressPart &operator=(const ProgressPart &) = delete;

private:
    bool m_own;
};

// A sink that shows nothing, for work whose progress is told another way (or not at all);
// a subclass answers the polls its own way.
class QuietProgressSink : public ProgressSink {
public:
    void start(const QString &, const QString &, const QString &) override {}
    void setTitle(const QString &) override {}
    void setFileName(const QString &) override {}
    void setInfo(const QString &) override {}
    void setLimits(int, int) override {}
    void stepBy(int) override {}
    bool stopRequested() override { return false; }
    void stop() override {}
};

// Test sink: records every call as a line, and answers "stop" from the Nth poll on.
class RecordingProgressSink : public ProgressSink {
public:
    void start(const QString &t, const QString &f, const QString &i) override;
    void setTitle(const QString &msg) override { events << QStringLiteral("title ") + msg; }
    void setFileName(const QString &msg) override { events << QStringLiteral("file ") + msg; }
    void setInfo(const QString &msg) override { events << QStringLiteral("info ") + msg; }
    void setLimits(int min, int max) override;
    void stepBy(int count) override;
    bool stopRequested() override;
    void stop() override { events << QStringLiteral("stop"); }

    // 0 never stops; N answers true from the Nth poll on.
    void stopAfterPolls(int n) { m_stopAfter = n; }
    int polls() const { return m_polls; }
    int position = 0;
    QStringList events;

private:
    int m_stopAfter = 0;
    int m_polls = 0;
};

// Command line sink: a one-line bar on standard error when it is a terminal, nothing otherwise.
class TerminalProgressSink : public ProgressSink {
public:
    TerminalProgressSink();
    void start(const QString &t, const QString &f, const QString &i) override;
    void setTitle(const QString &msg) override { m_title = msg; draw(); }
    void setFileName(const QString &msg) override { m_file = msg; draw(); }
    void setInfo(const QString &msg) override { m_info = msg; draw(); }
    void setLimits(int min, int max) override { m_min = min; m_max = max; draw(); }
    void stepBy(int count) override { m_pos += count; draw(); }
    // Stopped by SIGTERM or Ctrl-C (core/Interrupt.h).
    bool stopRequested() override;
    void stop() override;
    bool enabled() const { return m_enabled; }

private:
    void draw();
    bool m_enabled;
    QString m_title, m_file, m_info;
    int m_min = 0, m_max = 100, m_pos = 0;
};
