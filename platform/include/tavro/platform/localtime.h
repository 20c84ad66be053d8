#pragma once

namespace tavro {

// Has the C library load the local time zone once for the process. With TZ unset it looks at
// /etc/localtime again for every local date-time made (a file-system call each: about half of the
// program's own time reading 200,000 rows with a date-time each); TZ naming that same file keeps
// the zone loaded. A TZ already set is left as it is. Called first thing in main(), before any
// thread starts.
void LoadLocalTimeZoneOnce();

} // namespace tavro
