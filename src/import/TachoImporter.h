#pragma once
// The import frame's per-file step over the real pipeline (TTachoFile::ParseFile).

#include "import/ImportFrame.h"

FileImporter tachoFileImporter();
