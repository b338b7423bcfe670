#pragma once
// The tables of the host database and of the host's internal database, as the
// plug-ins read and write them. One description yields the DDL for SQLite and
// for PostgreSQL; names are unquoted so both engines match them without regard
// to case.
#include "Database.h"

#include <QString>
#include <QStringList>
#include <vector>

enum class TSchemaKind { Host, Intern };

enum class TColumnType { Integer, Text, Memo, Flag };

struct TColumnDef {
    const char* Name;
    TColumnType Type;
    int Size = 0;              // Text: maximum length
    bool NotNull = false;
    const char* Default = nullptr;  // SQL literal
    const char* References = nullptr;  // "Table(Column)"
};

struct TTableDef {
    const char* Name;
    std::vector<TColumnDef> Columns;
    std::vector<const char*> PrimaryKey;
    std::vector<std::vector<const char*>> Indexes;
    std::vector<std::vector<const char*>> Unique;
};

// The tables of one database, in an order that satisfies the foreign keys.
const std::vector<TTableDef>& SchemaTables(TSchemaKind kind);

// CREATE TABLE and CREATE INDEX statements, in order.
QStringList SchemaStatements(TSchemaKind kind, TDbEngine engine);

// Creates the tables in an empty database, in one transaction. Raises
// EDatabaseError, naming the table, when one of them exists already.
void CreateSchema(TADOConnection& connection, TSchemaKind kind = TSchemaKind::Host);

// The schema's tables that the database holds (schema spelling), in schema order.
QStringList ExistingSchemaTables(TADOConnection& connection, TSchemaKind kind);

// Readies a database to take the rows of a schema: creates the tables when it
// holds none of them, accepts them when it holds all and every one is empty.
// Anything else raises EDatabaseError naming the table. Inside an open
// transaction the tables are created in it, so a later failure undoes them too.
// Returns true when it created the tables.
bool PrepareEmptySchema(TADOConnection& connection, TSchemaKind kind);

// Gathers the planner statistics of every table (SQLite and PostgreSQL alike):
// without them SQLite may choose a plan thousands of times slower.
void AnalyzeDatabase(TADOConnection& connection);
