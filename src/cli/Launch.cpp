/*
 * Picks the executable for a command line and turns the process into it. chooseRunner() walks the
 * arguments without changing them and stops at the first one that settles the matter, asking
 * commandPaints() about a command name. execSibling() takes an executable's name, has
 * siblingPath() make a path of it and calls exec, so its last lines run only when that failed.
 */
#include "cli/Launch.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
const char *const paintingCommands[] = {"report"};

bool startsWith(const char *s, const char *prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

std::string siblingPath(const char *name, const char *argv0)
{
    char self[PATH_MAX];
    // readlink() writes no terminating zero, so the length n is what bounds the copy into dir.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir;
    if (n > 0)
        dir.assign(self, size_t(n));
    else if (argv0 && std::strchr(argv0, '/'))
        dir = argv0;
    else
        return name; // looked up on PATH, like this program was
    // Keeps everything up to the last slash: "/opt/app/cronarca" and "cronarca-cli" give
    // "/opt/app/cronarca-cli".
    return dir.substr(0, dir.rfind('/') + 1) + name;
}
} // namespace

bool commandPaints(const char *name)
{
    for (const char *p : paintingCommands)
        if (std::strcmp(name, p) == 0)
            return true;
    return false;
}

Runner chooseRunner(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
            return Runner::Headless;
        if (std::strcmp(a, "--version") == 0)
            return Runner::Version;
        // The value is stepped over, so in `--archive decode report` the command is report, not
        // decode.
        if (std::strcmp(a, "--archive") == 0 || std::strcmp(a, "--workdir") == 0) {
            if (i + 1 >= argc)
                return Runner::Headless; // a missing value: the usage error is told there
            ++i;
            continue;
        }
        if (startsWith(a, "--archive=") || startsWith(a, "--workdir="))
            continue;
        // A lone "-" is not an option here; it goes on as a command name and ends as Headless.
        if (a[0] == '-' && a[1] != '\0')
            return Runner::Headless; // an unknown option, told there
        if (std::strcmp(a, "decode") == 0)
            return Runner::Decoder;
        return commandPaints(a) ? Runner::Desktop : Runner::Headless;
    }
    return Runner::Desktop;
}

int execSibling(const char *name, char **argv)
{
    const std::string program = siblingPath(name, argv[0]);
    argv[0] = const_cast<char *>(program.c_str());
    if (program.find('/') == std::string::npos)
        execvp(program.c_str(), argv);
    else
        execv(program.c_str(), argv);
    std::fprintf(stderr, "cronarca: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}
