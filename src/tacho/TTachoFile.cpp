#include "TTachoFile.h"

#include "card/CardEFs.h"
#include "vu/VuObjects.h"

TTachoFile::TTachoFile() = default;
TTachoFile::~TTachoFile() = default;
