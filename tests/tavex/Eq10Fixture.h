#pragma once
// A small school database for the export tests: two schools (100 and 200) in one
// database (an SQLite file, or any database by connection string), with the
// tables and columns the export reads.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace eq10_testing {
// Creates the tables (only the columns the export names) in a new SQLite file
// and returns its connection string.
QString CreateSchema(const QString& fileName);
// The schema plus the demo pupils below.
QString CreateSchool(const QString& fileName);
// The same tables and pupils in the empty database of a connection string.
void CreateTables(const QString& connStr);
void FillSchool(const QString& connStr);
// A test's own folder with a fresh school database, the export library's start-up,
// a fresh registry store and no debug viewer. Returns the folder; db receives the
// connection string.
QString PrepareEq10Case(const QString& prefix, QString& db);
// Two pupils "Kurz, Lea" in class 10c of school 100 (IDs 21 with D, E, M and 22
// with D, M, section 2023/24.2), whose results and exam subjects were entered
// interleaved and in another order than their IDs.
void AddNamesakes(const QString& connStr);
// Gives Ben (ID 2) the grade code O' and Anna (ID 1) the code \' (backslash,
// quote), both known to school 100.
void AddOddGradeCodes(const QString& connStr);
// What the real host printed and returned for "veltra eq10 ARGS", run offscreen
// without a debug viewer.
struct TCommandResult {
    int code = -1;
    QString out, err;
};
TCommandResult RunEq10Command(const QStringList& args);
// Runs statements on a database.
void Exec(const QString& connStr, const QStringList& statements);
// Lines joined with CR LF after each, in Windows-1252.
QByteArray AnsiLines(const QStringList& lines);
}  // namespace eq10_testing
