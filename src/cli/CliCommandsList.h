#pragma once
// The table of commands lives in CliCommandsList.cpp; each command is a function in its own file.
#include "cli/Cli.h"
