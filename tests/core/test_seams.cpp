/*
 * Checks the replaceable points where the program meets the user: progress display, message boxes
 * and desktop requests. Each test installs a recorder, calls the global functions as the program
 * does, and then reads what was recorded. The recorders are local variables while the installed
 * pointer is global, so it has to be taken back before the test ends or later calls would reach a
 * destroyed object.
 */
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "core/Progress.h"

#include <gtest/gtest.h>

TEST(ProgressProcedures, doNothingWithoutAnOpenOperation)
{
    RecordingProgressSink sink;
    setProgressSink(&sink);
    ProgressUpdateTitle(QStringLiteral("x"));
    ProgressUpdateInfo(QStringLiteral("x"));
    ProgressStepBy(1);
    // With no operation open there is nothing to stop, so a loop polling this outside a progress
    // display runs to its end.
    EXPECT_FALSE(ProgressStoppedByUser());
    ProgressStop();
    EXPECT_TRUE(sink.events.isEmpty());
    setProgressSink(nullptr);
}

TEST(ProgressProcedures, recorderStopsALoopAndTheGuardAlwaysCloses)
{
    RecordingProgressSink sink;
    // The third poll answers true: the polls at i = 0 and i = 1 let the body run and the one at i
    // = 2 breaks out, which gives the 2 processed and position 2 below.
    sink.stopAfterPolls(3);
    setProgressSink(&sink);
    int processed = 0;
    try {
        ProgressGuard guard(QStringLiteral("Importazione"), QStringLiteral("a.ddd"), QString());
        ProgressSetLimits(0, 10);
        for (int i = 0; i < 10; ++i) {
            if (ProgressStoppedByUser())
                break;
            ++processed;
            ProgressStepBy(1);
        }
        // Nothing here calls ProgressStop(), so the closing "stop" event can come only from the
        // guard's destructor as the exception leaves the block.
        throw std::runtime_error("failure after the loop");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(processed, 2);
    EXPECT_FALSE(ProgressIsOpen());
    EXPECT_EQ(sink.events.first().toStdString(), "start Importazione|a.ddd|");
    EXPECT_EQ(sink.events.last().toStdString(), "stop");
    EXPECT_EQ(sink.position, 2);
    setProgressSink(nullptr);
}

TEST(ScriptedInteraction, recordsTextsAndPlaysBackAnswers)
{
    ScriptedInteraction ui;
    ScopedInteraction scoped(&ui);
    // Each queued answer serves one prompt. Once none is left, a question gives false, a text
    // input no value and a save dialog an empty name, so a prompt nobody planned for cannot block
    // a test.
    ui.queueAnswer(true);
    ui.queueText(QStringLiteral("mario"));
    ui.queueFiles({QStringLiteral("/tmp/a.ddd")});
    userInteraction().warning(QStringLiteral("Attenzione"));
    EXPECT_TRUE(userInteraction().question(QStringLiteral("Continuare?")));
    EXPECT_FALSE(userInteraction().question(QStringLiteral("Ancora?")));
    EXPECT_EQ(userInteraction().textInput(QStringLiteral("Login"), QStringLiteral("Utente")).value(), QStringLiteral("mario"));
    EXPECT_FALSE(userInteraction().textInput(QStringLiteral("Login"), QStringLiteral("Utente")).has_value());
    EXPECT_EQ(userInteraction().chooseOpenFiles(QStringLiteral("Apri"), QString(), QString()).size(), 1);
    EXPECT_TRUE(userInteraction().chooseSaveFile(QStringLiteral("Salva"), QString(), QString()).isEmpty());
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Warning), QStringList{QStringLiteral("Attenzione")});
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Question).size(), 2);
}

TEST(DesktopService, recorderTakesEveryRequest)
{
    RecordingDesktopService rec;
    setDesktopService(&rec);
    desktopService().openUrl(QStringLiteral("https://example.invalid/x"));
    desktopService().showInFileManager(QStringLiteral("/tmp/a b.pdf"));
    EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("url https://example.invalid/x"), QStringLiteral("show /tmp/a b.pdf")}));
    setDesktopService(nullptr);
}
