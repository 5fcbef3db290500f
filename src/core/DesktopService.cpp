/*
 * Holds one program-wide pointer to the implementation; it starts at the recorder and is never
 * null.
 */
#include "core/DesktopService.h"

namespace {
RecordingDesktopService defaultService;
DesktopService *current = &defaultService;
} // namespace

DesktopService &desktopService() { return *current; }
void setDesktopService(DesktopService *impl) { current = impl ? impl : &defaultService; }
