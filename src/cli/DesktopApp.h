#pragma once
#include "cli/Cli.h"
// Starts the desktop program; returns its exit status.
int runDesktop(int &argc, char **argv, const CliContext &context);
