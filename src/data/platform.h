// SPDX-License-Identifier: GPL-3.0-or-later
// The few things the program does differently per operating system.
#pragma once

namespace marqivo::platform {

// On Linux with the GNU C library: restarts the program once with the memory allocator told to
// back its heap with transparent huge pages. A large import allocates a few hundred thousand
// small texts in a fresh process, and with ordinary pages a fifth of its time went to page
// faults. Does nothing elsewhere, when the environment already tunes the allocator, or when
// MARQIVO_NO_TUNING is set. Call first thing in main(), before any thread starts.
void useLargePagesForHeap(char **argv);

} // namespace marqivo::platform
