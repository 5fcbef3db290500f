#include "TTachoFile.h"
#include "vu/VuObjects.h"

bool TTachoFile::VehiclesParse(Bytes)
{
    parseError = 1;
    return false;
}

int TTachoFile::GetTrep(Bytes)
{
    return TREP_UNDEFINED;
}
