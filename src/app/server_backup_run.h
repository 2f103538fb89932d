// SPDX-License-Identifier: GPL-3.0-or-later
// The console actions on a server's dumps: --backup-now, --list-backups and --restore with
// --server URL.
#pragma once

#include "store/clock.h"

#include <QString>
#include <ostream>

namespace app {

// Each returns the exit code, 0 or 1, after saying why on `errors` when it fails. The password,
// when the server asks for one, comes from PGPASSFILE or ~/.pgpass.

// Dumps the server database into `folder` and applies the keeping rule to its dumps; prints the
// dump's path and size.
int dump_server_now(const QString& url, const QString& folder, const store::Clock& clock,
                    std::ostream& out, std::ostream& errors);
// Lists the dumps in `folder` with their dates, sizes and check results.
int list_server_dumps(const QString& url, const QString& folder, std::ostream& out,
                      std::ostream& errors);
// Restores `dump` into the empty server database.
int restore_server_dump(const QString& url, const QString& dump, std::ostream& out,
                        std::ostream& errors);

}  // namespace app
