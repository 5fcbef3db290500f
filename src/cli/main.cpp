// `cronarca`: the command line. It links only what the headless commands use, so that a
// command starts as fast as a small tool; the desktop program (no command) and the commands
// that paint pages run in `cronarca-desktop`, installed beside it, which this replaces itself with.
#include "cli/Cli.h"
#include "core/Codec.h"

#include <QCoreApplication>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
std::string desktopExecutable(const char *argv0)
{
    const char *name = "cronarca-desktop";
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir;
    if (n > 0)
        dir.assign(self, size_t(n));
    else if (argv0 && std::strchr(argv0, '/'))
        dir = argv0;
    else
        return name; // looked up on PATH, like this program was
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

int execDesktop(char **argv)
{
    const std::string program = desktopExecutable(argv[0]);
    argv[0] = const_cast<char *>(program.c_str());
    if (program.find('/') == std::string::npos)
        execvp(program.c_str(), argv);
    else
        execv(program.c_str(), argv);
    fprintf(stderr, "cronarca: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return ExitFailed;
}
} // namespace

int main(int argc, char **argv)
{
    CliParse parse = parseCommandLine(commandLineArguments(argc, argv));
    if (parse.desktop || (parse.command && parse.command->paints))
        return execDesktop(argv);
    if (parse.exitCode >= 0)
        return parse.exitCode;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
    InitApplication();
    return runCommand(parse);
}
