// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/platform.h"

#include <cstdlib> // defines __GLIBC__ where the GNU C library is in use

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#endif

namespace marqivo::platform {

#if defined(__linux__) && defined(__GLIBC__)

void useLargePagesForHeap(char **argv)
{
    if (std::getenv("GLIBC_TUNABLES") || std::getenv("MARQIVO_NO_TUNING"))
        return;
    if (setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // The restart failed: go on as we are, without the setting.
    unsetenv("GLIBC_TUNABLES");
}

#else

void useLargePagesForHeap(char **) {}

#endif

} // namespace marqivo::platform
