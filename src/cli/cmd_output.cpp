// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

namespace marqivo::cli {

void registerOutputCommands() {}

} // namespace marqivo::cli
