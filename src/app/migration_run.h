// SPDX-License-Identifier: GPL-3.0-or-later
// `cafe --migrate-to URL [--database FILE]`: moving a cafe's file onto a PostgreSQL server.
#pragma once

#include "store/clock.h"

#include <QString>
#include <ostream>

namespace app {

// Copies the database file into the empty server database at `url` (store::copy_file_to_server),
// prints the row counts of both sides and renames the file "<file>.migrated-YYYYMMDD". Refused
// while a program has the file open. Returns 0, or 1 after saying why on `errors`; the server is
// left as it was on any failure, and the file is renamed only after the copy was committed.
int migrate_to_server(const QString& database_path, const QString& url, const store::Clock& clock,
                      std::ostream& out, std::ostream& errors);

}  // namespace app
