#pragma once
// Moves a school from one database to another, for example from the embedded
// SQLite file to a PostgreSQL server and back.
#include "Database.h"

#include <QString>
#include <functional>
#include <vector>

// Reports the rows of a table copied so far out of its rows in all: when a
// table with rows starts, after every TCopyProgressStep rows and when it is done.
using TCopyProgress = std::function<void(const QString& table, qint64 copied, qint64 total)>;
constexpr qint64 TCopyProgressStep = 50000;

struct TCopiedTable {
    QString Name;
    qint64 Rows = 0;
};

// Copies every table of each schema (host, internal) that the source holds into
// the target, in one transaction on the target (the caller's, when one is open:
// the caller then analyses and commits). The target must hold none of
// those tables (they are created) or all of them, empty. Rows are read in
// primary-key order from one consistent view of the source; before the commit
// every target table's row count is compared with the source's. Raises
// EDatabaseError; the target is then unchanged.
std::vector<TCopiedTable> CopyDatabase(TADOConnection& source, TADOConnection& target,
                                       const TCopyProgress& progress = {});
