#pragma once
// Widget tests that judge a window's size against the screen it opens on: the offscreen
// platform's default screen (800 x 600) is smaller than any office's, so these tests run on a
// virtual 1920 x 1080 one. Call before the application object is made:
//
//   int main(int argc, char **argv) { useOfficeScreen(); QApplication app(argc, argv); ... }

#include <QByteArray>
#include <QDir>
#include <QFile>

inline void useOfficeScreen()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    const QString config = QDir::temp().filePath(QStringLiteral("cronarca-office-screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false, "screens": [
        {"name": "office", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
}

// QTEST_MAIN on the office screen.
#define OFFICE_SCREEN_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        useOfficeScreen();                                                                                             \
        QApplication app(argc, argv);                                                                                  \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
