// libFuzzer target: card download decoding must end cleanly, in bounded time and
// memory, on any input. (The JSON dump of what was decoded is run over the kept corpus
// by the regression test; here it would only slow the search thirtyfold.)

#include "tacho/TTachoFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Bytes bytes(data, size);
    TTachoFile f;
    f.detect(bytes);
    // Every input goes through the card walk, whatever its first bytes say.
    const bool ok = f.DriversParse(bytes);
    if (ok != (f.parseError == 0))
        __builtin_trap();
    // Which signed blocks a download carries is decided on the decoded file: any mix must
    // come to an answer.
    if (ok && f.DriversSignatureCheck(false) > 1)
        __builtin_trap();
    return 0;
}
