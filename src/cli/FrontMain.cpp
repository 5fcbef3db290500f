// `cronarca`: the program's front. It links nothing but the C++ runtime, so `--version` costs
// what a small tool costs, and hands every other command line to the executable that runs it.
#include "cli/Launch.h"

#include <cstdio>

int main(int argc, char **argv)
{
    switch (chooseRunner(argc, argv)) {
    case Runner::Version:
        std::fputs("cronarca " CRONARCA_VERSION "\n", stdout);
        return 0;
    case Runner::Desktop: return execSibling("cronarca-desktop", argv);
    case Runner::Decoder: return execSibling("cronarca-decode", argv);
    case Runner::Headless: break;
    }
    return execSibling("cronarca-cli", argv);
}
