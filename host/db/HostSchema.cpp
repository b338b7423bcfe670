/*
 * Describes the tables of the host and internal databases as data, turns that description into SQL
 * and uses it to create, check or analyse a database. hostTables and internTables build the lists,
 * which SchemaTables keeps. SchemaStatements renders each table through columnSql and joinNames as
 * one CREATE TABLE followed by its CREATE INDEX statements. CreateSchema and PrepareEmptySchema
 * first ask ExistingSchemaTables which schema tables the database already holds and then run those
 * statements, and AnalyzeDatabase uses the same lookup to limit ANALYZE on PostgreSQL.
 */
#include "HostSchema.h"

#include <QDir>

namespace {

using T = TColumnType;

// Braced values follow the field order of TColumnDef: Name, Type, Size, NotNull, Default,
// References; id() is an INTEGER NOT NULL without default.
TColumnDef id() { return {"ID", T::Integer, 0, true}; }
TColumnDef schulnr() { return {"SchulnrEigner", T::Integer, 0, true}; }
TColumnDef integer(const char* name) { return {name, T::Integer}; }
TColumnDef text(const char* name, int size) { return {name, T::Text, size}; }
TColumnDef memo(const char* name) { return {name, T::Memo}; }
// The default is written with its quotes because columnSql copies Default verbatim as an SQL
// literal, giving VARCHAR(1) NOT NULL DEFAULT '-'.
TColumnDef flag(const char* name) { return {name, T::Flag, 1, true, "'-'"}; }
// The target is copied after REFERENCES unchanged, so it must read "Table(Column)" and name a
// table that comes earlier in the same list.
TColumnDef ref(const char* name, const char* target) { return {name, T::Integer, 0, true, nullptr, target}; }

// Each entry reads {Name, Columns, PrimaryKey, Indexes, Unique}, with the indexes before the
// unique keys: Versetzung gets an index on (SchulnrEigner, Sichtbar, Klasse) and a unique key on
// (SchulnrEigner, Klasse). Referenced tables precede their users: Schueler before
// SchuelerLernabschnittsdaten, and that table and EigeneSchule_Faecher before
// SchuelerLeistungsdaten.
std::vector<TTableDef> hostTables() {
    return {
        {"EigeneSchule",
         {schulnr(), integer("SchulNr"), text("Bezeichnung1", 120), text("Ort", 60), text("Schulformkrz", 3),
          text("SchulformNr", 3), integer("Schuljahr"), integer("SchuljahrAbschnitt"),
          {"AnzahlAbschnitte", T::Integer, 0, true, "2"}, {"AnzJGS_Jahr", T::Integer, 0, true, "1"},
          memo("Einstellungen")},
         {"SchulnrEigner"}, {}, {}},
        {"EigeneSchule_Jahrgaenge",
         {id(), schulnr(), text("ASDJahrgang", 2), text("Bezeichnung", 40), text("SekStufe", 6), flag("Sichtbar")},
         {"ID"}, {{"SchulnrEigner", "ASDJahrgang"}}, {}},
        {"EigeneSchule_Faecher",
         {id(), schulnr(), text("FachKrz", 20), text("Bezeichnung", 80), text("StatistikKrz", 10),
          integer("Fachgruppe_ID"), flag("Sichtbar"), integer("Sortierung"), integer("SortierungS2"),
          text("Unterichtssprache", 2)},
         {"ID"}, {{"SchulnrEigner", "Sichtbar"}, {"SchulnrEigner", "FachKrz"}}, {}},
        {"EigeneSchule_Kursart",
         {schulnr(), text("Kursart", 5), text("InternBez", 20), text("Bezeichnung", 80)},
         {"SchulnrEigner", "Kursart"}, {}, {}},
        {"Versetzung",
         {id(), schulnr(), text("Klasse", 15), text("KlassenlehrerKrz", 10), text("StvKlassenlehrerKrz", 10),
          integer("Jahrgang_ID"), flag("Sichtbar")},
         {"ID"}, {{"SchulnrEigner", "Sichtbar", "Klasse"}}, {{"SchulnrEigner", "Klasse"}}},
        {"K_Foerderschwerpunkt",
         {id(), schulnr(), text("Bezeichnung", 80), text("StatistikKrz", 2)},
         {"ID"}, {{"SchulnrEigner"}}, {}},
        {"Kurse",
         {id(), schulnr(), text("KurzBez", 20), text("Zeugnisbez", 80), integer("Fach_ID"), integer("Jahr"),
          integer("Abschnitt"), text("Kursart", 5), text("LehrerKrz", 10)},
         {"ID"}, {{"SchulnrEigner"}}, {}},
        {"Schueler",
         {id(), schulnr(), text("Name", 120), text("Vorname", 80), integer("Geschlecht"), integer("Status"),
          flag("Geloescht"), text("Klasse", 15), integer("AktSchuljahr"), integer("AktAbschnitt"),
          text("ASDJahrgang", 2), text("ASDSchulform", 3), integer("Foerderschwerpunkt_ID"),
          integer("Foerderschwerpunkt2_ID")},
         {"ID"},
         {{"SchulnrEigner", "Klasse", "AktSchuljahr", "AktAbschnitt"}, {"SchulnrEigner", "Status", "ASDJahrgang"}},
         {}},
        {"SchuelerLernabschnittsdaten",
         {id(), schulnr(), ref("Schueler_ID", "Schueler(ID)"), integer("Jahr"), integer("Abschnitt"),
          flag("SemesterWertung"), flag("Wiederholung"), text("Klasse", 15), integer("Jahrgang_ID"),
          text("ASDJahrgang", 2), text("ASDSchulgliederung", 3), text("PruefOrdnung", 20), integer("SumFehlstd"),
          integer("SumFehlstdU"), text("AV_Leist", 2), text("AV_Zuv", 2), text("SV_Verant", 2),
          text("VersetzungKrz", 2), text("Abschluss", 20), memo("ZeugnisBem"), integer("Gesamtnote_GS"),
          integer("Gesamtnote_NW")},
         {"ID"}, {{"Schueler_ID", "Jahr", "Abschnitt"}, {"Jahrgang_ID"}}, {}},
        {"SchuelerLeistungsdaten",
         {id(), schulnr(), ref("Abschnitt_ID", "SchuelerLernabschnittsdaten(ID)"),
          ref("Fach_ID", "EigeneSchule_Faecher(ID)"), text("FachLehrer", 10), text("Kursart", 5),
          text("NotenKrz", 2), integer("Sortierung"), {"Hochrechnung", T::Integer, 0, true, "0"}, flag("Warnung"),
          integer("Kurs_ID"), integer("Fehlstd"), integer("uFehlstd"), flag("AufZeugnis")},
         {"ID"}, {{"Abschnitt_ID", "Sortierung"}, {"Fach_ID"}}, {}},
        {"SchuelerLD_PSFachBem",
         {id(), schulnr(), integer("Abschnitt_ID"), memo("LELS"), memo("ASV")},
         {"ID"}, {{"Abschnitt_ID"}}, {}},
        {"SchuelerZuweisungen",
         {{"Abschnitt_ID", T::Integer, 0, true}, {"Fach_ID", T::Integer, 0, true}, text("Kursart", 5), schulnr()},
         {"Abschnitt_ID", "Fach_ID"}, {}, {}},
        {"SchuelerBKFaecher",
         {id(), schulnr(), integer("Schueler_ID"), integer("Fach_ID"), text("FachKrz", 20), text("Vornote", 2),
          text("NoteSchriftlich", 2), text("NoteMuendlich", 2), text("NoteAbschluss", 2)},
         {"ID"}, {{"Schueler_ID", "Fach_ID"}, {"Fach_ID"}}, {}},
        {"SchuelerSprachenfolge",
         {id(), schulnr(), integer("Schueler_ID"), integer("Fach_ID"), text("Reihenfolge", 2),
          text("ASDJahrgangVon", 2)},
         {"ID"}, {{"Schueler_ID", "Fach_ID"}}, {}},
        {"Floskeln",
         {schulnr(), text("Kuerzel", 30), memo("FloskelText")},
         {"SchulnrEigner", "Kuerzel"}, {}, {}},
    };
}

// The internal database has a single table and no references, so its order is free.
std::vector<TTableDef> internTables() {
    return {
        {"PruefOrd_Optionen",
         {id(), text("OP_Schulformen", 100), text("OP_Jahrgaenge", 100), integer("OP_Reihenfolge"), text("OP_Art", 1),
          text("OP_POKrz", 30), text("OP_Bildungsgang", 1), text("OP_BKAnl_Typ", 60), text("OP_Krz", 20),
          text("OP_Bezeichnung", 120)},
         {"ID"}, {{"OP_Jahrgaenge", "OP_Reihenfolge"}}, {}},
    };
}

// Example: flag("Sichtbar") yields "Sichtbar VARCHAR(1) NOT NULL DEFAULT '-'", and
// ref("Schueler_ID", "Schueler(ID)") yields "Schueler_ID INTEGER NOT NULL REFERENCES
// Schueler(ID)". Flag shares the VARCHAR branch with Text and takes its length from Size.
QString columnSql(const TColumnDef& c) {
    QString sql = QString::fromLatin1(c.Name) + QLatin1Char(' ');
    switch (c.Type) {
    case T::Integer: sql += QStringLiteral("INTEGER"); break;
    case T::Text:
    case T::Flag: sql += QStringLiteral("VARCHAR(%1)").arg(c.Size); break;
    case T::Memo: sql += QStringLiteral("TEXT"); break;
    }
    if (c.NotNull) sql += QStringLiteral(" NOT NULL");
    if (c.Default) sql += QStringLiteral(" DEFAULT ") + QString::fromLatin1(c.Default);
    if (c.References) sql += QStringLiteral(" REFERENCES ") + QString::fromLatin1(c.References);
    return sql;
}

// Joins the names with ", " in the given order; an empty list yields an empty string.
QString joinNames(const std::vector<const char*>& names) {
    QStringList list;
    for (const char* n : names) list.append(QString::fromLatin1(n));
    return list.join(QStringLiteral(", "));
}

}  // namespace

// The function-local statics are built on the first call only, so the returned reference stays
// valid for the rest of the program; any kind other than Host yields the internal list.
const std::vector<TTableDef>& SchemaTables(TSchemaKind kind) {
    static const std::vector<TTableDef> host = hostTables();
    static const std::vector<TTableDef> intern = internTables();
    return kind == TSchemaKind::Host ? host : intern;
}

QStringList SchemaStatements(TSchemaKind kind, TDbEngine engine) {
    // The types chosen (INTEGER, VARCHAR(n), TEXT) mean the same on both engines,
    // so the text is shared; SQLite does not enforce the lengths, PostgreSQL does.
    Q_UNUSED(engine);
    // For each table its CREATE TABLE comes before its indexes, and tables follow SchemaTables
    // order, so every referenced table exists when a REFERENCES clause is executed.
    QStringList statements;
    for (const TTableDef& t : SchemaTables(kind)) {
        QStringList parts;
        for (const TColumnDef& c : t.Columns) parts.append(columnSql(c));
        // Table constraints follow all column definitions, as the CREATE TABLE syntax requires.
        parts.append(QStringLiteral("PRIMARY KEY (%1)").arg(joinNames(t.PrimaryKey)));
        for (const auto& u : t.Unique) parts.append(QStringLiteral("UNIQUE (%1)").arg(joinNames(u)));
        statements.append(QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(QString::fromLatin1(t.Name), parts.join(QStringLiteral(",\n  "))));
        // Index numbers restart at 1 for each table, and the table name is part of each index
        // name, so names stay distinct: Schueler gets IX_Schueler_1 and IX_Schueler_2, Versetzung
        // gets IX_Versetzung_1.
        int n = 0;
        for (const auto& idx : t.Indexes)
            statements.append(QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%3)")
                                  .arg(QString::fromLatin1(t.Name)).arg(++n).arg(joinNames(idx)));
    }
    return statements;
}

namespace {
// Opens no transaction of its own; the caller's transaction, if any, decides whether the
// statements are kept.
void runSchemaStatements(TADOConnection& connection, TSchemaKind kind) {
    for (const QString& sql : SchemaStatements(kind, connection.Engine())) connection.Execute(sql);
}
}  // namespace

// The match ignores case because unquoted names may come back folded (PostgreSQL lowercases them);
// the result keeps the schema spelling, so callers can compare it case-sensitively with
// SchemaTables.
QStringList ExistingSchemaTables(TADOConnection& connection, TSchemaKind kind) {
    const QStringList existing = connection.GetTableNames();
    QStringList found;
    for (const TTableDef& t : SchemaTables(kind)) {
        const QString name = QString::fromLatin1(t.Name);
        if (existing.contains(name, Qt::CaseInsensitive)) found.append(name);
    }
    return found;
}

// Any schema table already present stops the run before the transaction, and the message names the
// first one in schema order.
void CreateSchema(TADOConnection& connection, TSchemaKind kind) {
    connection.Open();
    const QStringList existing = ExistingSchemaTables(connection, kind);
    if (!existing.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Datenbank enthält bereits die Tabelle %1.").arg(existing.first()));
    connection.BeginTrans();
    try {
        runSchemaStatements(connection, kind);
        connection.CommitTrans();
    } catch (...) {
        // Rolls back only while a transaction is still open and then rethrows the original
        // exception unchanged.
        if (connection.InTransaction()) connection.RollbackTrans();
        throw;
    }
}

// Three outcomes: no schema table present means create them and return true; all present and all
// empty means return false; a partial set or any row raises.
bool PrepareEmptySchema(TADOConnection& connection, TSchemaKind kind) {
    const QStringList existing = ExistingSchemaTables(connection, kind);
    if (existing.isEmpty()) {
        // Inside the caller's transaction the statements run directly rather than through
        // CreateSchema, which begins its own transaction, so the caller's rollback also removes
        // the new tables.
        if (connection.InTransaction()) runSchemaStatements(connection, kind);
        else CreateSchema(connection, kind);
        return true;
    }
    for (const TTableDef& t : SchemaTables(kind)) {
        const QString name = QString::fromLatin1(t.Name);
        // Exact comparison is enough here because ExistingSchemaTables returns the schema
        // spelling.
        if (!existing.contains(name))
            throw EDatabaseError(QStringLiteral("Der Datenbank %1 fehlt die Tabelle %2; sie hat nur einen Teil der Tabellen.")
                                     .arg(DatabaseDisplayName(connection.ConnectionString()), name));
        const TStatementResult r = RunStatement(connection, QStringLiteral("SELECT COUNT(*) FROM %1").arg(name));
        // A count query that returns no row is taken as zero rows.
        const qint64 rows = r.Rows.isEmpty() ? 0 : r.Rows.first().value(0).toLongLong();
        if (rows > 0)
            throw EDatabaseError(QStringLiteral("Die Datenbank %1 ist nicht leer: Die Tabelle %2 enthält %3 Zeilen.")
                                     .arg(DatabaseDisplayName(connection.ConnectionString()), name)
                                     .arg(rows));
    }
    return false;
}

void AnalyzeDatabase(TADOConnection& connection) {
    connection.Open();
    if (connection.Engine() != TDbEngine::PostgreSQL) {
        // On engines other than PostgreSQL a bare ANALYZE covers the whole database.
        connection.Execute(QStringLiteral("ANALYZE"));
        return;
    }
    // A plain ANALYZE on PostgreSQL visits every table of the database, the
    // system's too, and a user who does not own them gets a warning for each:
    // only the tables of our schemas are analysed.
    QStringList tables;
    // Both lists are gathered because one database usually holds only the host or only the
    // internal tables, and a missing table just contributes nothing; one ANALYZE lists all names,
    // and none is run when no schema table exists.
    for (const TSchemaKind kind : {TSchemaKind::Host, TSchemaKind::Intern}) tables += ExistingSchemaTables(connection, kind);
    if (!tables.isEmpty()) connection.Execute(QStringLiteral("ANALYZE ") + tables.join(QStringLiteral(", ")));
}

