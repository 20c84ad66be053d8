#include "tavro/platform/localtime.h"

#include <QtGlobal>
#include <ctime>

namespace tavro {

void LoadLocalTimeZoneOnce()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // The system's own zone, read once: the C library's documented spelling, which Qt also reads
    // as the system's zone.
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

} // namespace tavro
