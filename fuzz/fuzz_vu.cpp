// libFuzzer target: VU download decoding must end cleanly, in bounded time and memory, on
// any input. (The JSON dump of what was decoded runs over the kept regression inputs in
// the unit tests; here it would only slow the search.)

#include "tacho/TTachoFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Bytes bytes(data, size);
    TTachoFile f;
    f.detect(bytes);
    // Every input goes through the VU walk, whatever its first bytes say.
    const bool ok = f.VehiclesParse(bytes);
    if (ok != (f.parseError == 0))
        __builtin_trap();
    return 0;
}
