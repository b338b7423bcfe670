/*
 * Tests the database layer on whichever engine the run targets: connection-string parsing and
 * masking, static and forward-only cursors, parameters, filters, master-detail links, lookup
 * fields, editing, transactions, locks and German error texts. The DatabaseTest fixture opens a
 * fresh database for each test and fills a small school schema, so every test starts from the same
 * rows and may change them freely. The SqliteOnly tests use no fixture and no server, touching
 * only parsing or local files. Engine-dependent tests branch on usePostgres or skip themselves.
 * Messages and SQLSTATEs are compared exactly, through ThrownMessage or try/catch.
 */
#include "Database.h"
#include "DbTestSupport.h"
#include "TestSupportCore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// A small school: two pupils with section records and results, subjects.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // When the run's engine is unreachable, this skips before anything opens; conn stays null
        // and the test body does not run.
        VELTRA_REQUIRE_ENGINE();
        conn = std::make_unique<TADOConnection>(db_testing::freshDatabase());
        conn->Open();
        // The rows are chosen for the tests below. Pupil 3 has status 6 and a class containing a
        // quote, pupil 1 has sections in two years, and OhneSchluessel has no primary key.
        for (const char* sql : {
                 "CREATE TABLE Faecher (ID INTEGER PRIMARY KEY, FachKrz VARCHAR(20), Sortierung INTEGER)",
                 "CREATE TABLE Schueler (ID INTEGER PRIMARY KEY, Name VARCHAR(80), Vorname VARCHAR(80), "
                 "Klasse VARCHAR(20), Status INTEGER, Bemerkung TEXT)",
                 "CREATE TABLE Abschnitte (ID INTEGER PRIMARY KEY, Schueler_ID INTEGER, Jahr INTEGER)",
                 "CREATE TABLE Leistungen (ID INTEGER PRIMARY KEY, Abschnitt_ID INTEGER, Fach_ID INTEGER, "
                 "NotenKrz VARCHAR(2))",
                 "CREATE TABLE OhneSchluessel (A INTEGER)",
                 "INSERT INTO Faecher VALUES (1, 'D', 10), (2, 'M', 20), (3, 'E', 30)",
                 "INSERT INTO Schueler VALUES (1, 'Adler', 'Anna', '5a', 2, NULL), "
                 "(2, 'Berg', 'Ben', '5a', 2, 'x'), (3, 'Conrad', 'Clara', '5''b', 6, NULL)",
                 "INSERT INTO Abschnitte VALUES (10, 1, 2023), (11, 1, 2024), (20, 2, 2024)",
                 "INSERT INTO Leistungen VALUES (100, 11, 1, '2'), (101, 11, 2, '3-'), (102, 20, 3, '1'), "
                 "(103, 10, 1, '4')",
             })
            conn->Execute(QString::fromLatin1(sql));
    }

    // Walks the query from First to the end, so the cursor is left past the last row. Filtered or
    // detail queries yield only their visible rows.
    QStringList names(TADOQuery& q, const QString& field = QStringLiteral("Name")) {
        QStringList result;
        for (q.First(); !q.Eof(); q.Next()) result.append(q.FieldByName(field).AsString());
        return result;
    }

    // Null when SetUp skipped.
    std::unique_ptr<TADOConnection> conn;
};

}  // namespace

TEST(SqliteOnlyConnectionString, NamesTheEngineAndItsSettings) {
    struct Case {
        const char* text;
        TDbEngine engine;
        const char* file;
        const char* host;
        int port;
        const char* database;
        const char* user;
        const char* password;
    };
    // 5432 is expected whenever no port is given, for every engine. Keys match regardless of case,
    // and blanks around = and ; are ignored. A double-quoted value may hold semicolons, a
    // single-quoted password doubles its inner quote, and "server" is read as the host.
    const Case cases[] = {
        {"Data Source=/x/schule.db", TDbEngine::SQLite, "/x/schule.db", "", 5432, "", "", ""},
        // The Jet provider and its database password are accepted; SQLite ignores the password.
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\daten\\v.mdb;Jet OLEDB:Database Password=geheim;"
         "Persist Security Info=False",
         TDbEngine::SQLite, "C:\\daten\\v.mdb", "", 5432, "", "", ""},
        {"data source = \"/a;b/c.db\" ; Mode=Share Deny None", TDbEngine::SQLite, "/a;b/c.db", "", 5432, "", "", ""},
        {"Provider=PostgreSQL;Host=srv;Port=5433;Database=schild;User ID=lehrer;Password='p;w''x'",
         TDbEngine::PostgreSQL, "", "srv", 5433, "schild", "lehrer", "p;w'x"},
        {"PROVIDER=postgresql;server=/run/pg;database=d", TDbEngine::PostgreSQL, "", "/run/pg", 5432, "d", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TConnectionParams p = ParseConnectionString(QString::fromLatin1(c.text));
        EXPECT_EQ(p.Engine, c.engine);
        EXPECT_EQ(p.FileName, QString::fromLatin1(c.file));
        EXPECT_EQ(p.Host, QString::fromLatin1(c.host));
        EXPECT_EQ(p.Port, c.port);
        EXPECT_EQ(p.Database, QString::fromLatin1(c.database));
        EXPECT_EQ(p.User, QString::fromLatin1(c.user));
        EXPECT_EQ(p.Password, QString::fromLatin1(c.password));
    }
    // Rejected in turn: an unknown provider, a provider string without a data source, PostgreSQL
    // without a database, an unclosed quote, and a non-numeric port.
    for (const char* bad : {"Provider=SQLOLEDB;Data Source=x", "Provider=Microsoft.Jet.OLEDB.4.0",
                            "Provider=PostgreSQL;Host=h", "Data Source=\"offen", "Provider=PostgreSQL;Port=x;Database=d"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseConnectionString(QString::fromLatin1(bad)), EDatabaseError);
    }
}

TEST(SqliteOnlyConnection, AMissingFileIsAnErrorAndIsNotCreated) {
    const QString path = QDir(tempDir()).filePath(QStringLiteral("fehlt.db"));
    // A provider string other than a bare data source still maps to SQLite. Opening it must not
    // create the missing file, which a default SQLite open would do.
    TADOConnection conn(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path);
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { conn.Open(); }),
              QStringLiteral("Die Datenbank %1 wurde nicht gefunden.").arg(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(conn.Connected());
}

// Something that is there but no database file is named for what it is.
TEST(SqliteOnlyConnection, AFolderOrDeviceInsteadOfTheFileIsNamedForWhatItIs) {
    const QString dir = tempDir();
    const QString folder = QDir::toNativeSeparators(dir);
    // The folder case names the path with native separators, while the others keep it as given. A
    // missing parent folder counts as not found.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {dir, "Die Datenbank " + folder + " ist ein Ordner, keine Datenbankdatei; bitte die Datei in diesem Ordner mit ihrem Namen "
                                          "angeben (Data Source=" + folder + "/…)."},
        {"/dev/null", "Die Datenbank /dev/null ist keine gewöhnliche Datei und damit keine Datenbankdatei."},
        {dir + "/fehlt/x.db", "Die Datenbank " + dir + "/fehlt/x.db wurde nicht gefunden."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TADOConnection conn(QStringLiteral("Data Source=") + c.path);
        EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { conn.Open(); }), c.message);
        EXPECT_FALSE(conn.Connected());
    }
}

// Values written into a connection string come back unchanged, whatever they hold;
// plain ones are written as they are.
TEST(SqliteOnlyConnectionString, ValuesAreWrittenSoTheyReadBack) {
    // A value is quoted when it holds ; or ", or starts with a single quote or a blank, and inner
    // double quotes are doubled. Blanks elsewhere need no quotes.
    struct Case {
        const char* value;
        const char* written;
    } cases[] = {
        {"/pfad/schule.db", "/pfad/schule.db"},
        {"/pfad mit blank/schule.db", "/pfad mit blank/schule.db"},
        {"/pfad;mit/semikolon.db", "\"/pfad;mit/semikolon.db\""},
        {"ge\"heim;wort", "\"ge\"\"heim;wort\""},
        {"'beginnt mit Hochkomma", "\"'beginnt mit Hochkomma\""},
        {" blank am Anfang", "\" blank am Anfang\""},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(ConnectionStringValue(value), QString::fromUtf8(c.written)) << c.value;
        // Each written value is read back twice: once as the whole string, and once between other
        // keys with User ID after it, to prove the quoting ends at the right semicolon.
        EXPECT_EQ(ParseConnectionString("Data Source=" + ConnectionStringValue(value)).FileName, value) << c.value;
        const TConnectionParams pg = ParseConnectionString("Provider=PostgreSQL;Database=d;Password=" + ConnectionStringValue(value) + ";User ID=u");
        EXPECT_EQ(pg.Password, value) << c.value;
        EXPECT_EQ(pg.User, "u") << c.value;
    }
}

TEST(SqliteOnlyConnectionString, PasswordsAreMaskedInEveryMessage) {
    struct Case {
        const char* text;
        const char* masked;
    };
    // Everything from the password key's = to the end of its value becomes ***, including
    // surrounding blanks, whichever spelling the key uses. An unclosed quote masks to the end of
    // the string, and masking works even where the rest would not parse, as the stray "kaputt"
    // shows.
    const Case cases[] = {
        {"Provider=PostgreSQL;Host=h;Database=d;User ID=u;Password=geheim",
         "Provider=PostgreSQL;Host=h;Database=d;User ID=u;Password=***"},
        {"PWD = 'ge;heim''s' ;Database=d", "PWD =***;Database=d"},
        {"password=\"geheim", "password=***"},
        {"Jet OLEDB:Database Password=geheim;Data Source=x.mdb", "Jet OLEDB:Database Password=***;Data Source=x.mdb"},
        {"Data Source=/x/schule.db", "Data Source=/x/schule.db"},
        {"Password=geheim;kaputt;Database=d", "Password=***;kaputt;Database=d"},
    };
    for (const Case& c : cases) EXPECT_EQ(MaskedConnectionString(QString::fromLatin1(c.text)), QString::fromLatin1(c.masked));
    // None of these parse, and each error text carries the masked string, so the password never
    // appears in the message.
    for (const char* bad : {"Provider=PostgreSQL;Password=geheim;kaputt;Database=d", "Password=\"geheim;Data Source=x",
                            "Pwd=geheim;Data Source=\"offen"}) {
        SCOPED_TRACE(bad);
        const QString message = ThrownMessage<EDatabaseError>([&] { ParseConnectionString(QString::fromLatin1(bad)); });
        EXPECT_EQ(message, QStringLiteral("Die Verbindungszeichenfolge ist ungültig: ") + MaskedConnectionString(QString::fromLatin1(bad)));
        EXPECT_FALSE(message.contains(QStringLiteral("geheim")));
    }
}

// Engine texts arrive with what was being done and with which file first.
TEST(SqliteOnlyConnection, MessagesNameTheDatabaseAndWhatWasBeingDone) {
    const QString junk = QDir(tempDir()).filePath(QStringLiteral("keine.db"));
    // The file has text content rather than being empty, so the open reaches the engine and fails
    // there. The engine's text follows the German lead-in.
    writeFile(junk, QByteArray("Dies ist keine Datenbank, sondern ein Text, der lang genug ist.\n").repeated(20));
    TADOConnection notADatabase(QStringLiteral("Data Source=") + junk);
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { notADatabase.Open(); }),
              QStringLiteral("Die Datenbank %1 konnte nicht geöffnet werden: file is not a database").arg(junk));
    EXPECT_FALSE(notADatabase.Connected());

    const QString empty = QDir(tempDir()).filePath(QStringLiteral("ohne_tabellen.db"));
    // An empty file opens as an empty database, so the open succeeds and each statement then fails
    // on the missing table.
    writeFile(empty, QByteArray());
    TADOConnection conn(QStringLiteral("Data Source=") + empty);
    // Reads and the write below differ only in the German lead-in; the engine text after the colon
    // is the same.
    const QString reading = QStringLiteral("Fehler beim Lesen aus der Datenbank %1: no such table: Nichtda").arg(empty);
    struct Case {
        std::function<void()> run;
        QString message;
    };
    const Case cases[] = {
        {[&] { RunStatement(conn, QStringLiteral("SELECT * FROM Nichtda")); }, reading},
        {[&] {
             TADOQuery q(&conn);
             // Leading whitespace and a lower-case select are still classed as a read.
             q.SetSQL(QStringLiteral("\n  select * FROM Nichtda"));
             q.Open();
         },
         reading},
        {[&] {
             TADOQuery q(&conn);
             // The forward-only path with a bound parameter gives the same message as the static
             // one.
             q.SetForwardOnly(true);
             q.SetSQL(QStringLiteral("SELECT * FROM Nichtda WHERE ID = :ID"));
             q.ParamByName(QStringLiteral("ID")).SetValue(1);
             q.Open();
         },
         reading},
        {[&] { conn.Execute(QStringLiteral("DELETE FROM Nichtda")); },
         QStringLiteral("Fehler beim Schreiben in die Datenbank %1: no such table: Nichtda").arg(empty)},
    };
    // The last case, a DELETE, counts as a write.
    for (const Case& c : cases) EXPECT_EQ(ThrownMessage<EDatabaseError>(c.run), c.message);
}

TEST(SqliteOnlyQuoting, DoublesSingleQuotes) {
    // Each single quote is doubled and the whole is wrapped in quotes, so a null string gives an
    // empty literal.
    EXPECT_EQ(QuotedStr(QStringLiteral("5'a")), QStringLiteral("'5''a'"));
    EXPECT_EQ(QuotedStr(QString()), QStringLiteral("''"));
    EXPECT_EQ(QuotedStr(QStringLiteral("''")), QStringLiteral("''''''"));
}

TEST(SqliteOnlyParameters, ParsesNamesOutsideQuotesOnly) {
    // Text in either quote style, a doubled quote inside a literal and the :: cast are not
    // parameters. Each remaining :name becomes ? and is listed once per occurrence, so Id appears
    // twice.
    const TParsedStatement p = ParseParameters(
        QStringLiteral("SELECT ':nein', \"a:b\" FROM T WHERE X=:Id AND Y = :id2 AND Z=:Id AND t::text='x''s:y'"));
    EXPECT_EQ(p.Occurrences, QStringList({"Id", "id2", "Id"}));
    EXPECT_EQ(p.Sql, QStringLiteral("SELECT ':nein', \"a:b\" FROM T WHERE X=? AND Y = ? AND Z=? AND t::text='x''s:y'"));
}

TEST_F(DatabaseTest, NavigatesAStaticCursor) {
    TADOQuery q(conn.get());
    q.SetSQL(QStringLiteral("SELECT * FROM Schueler ORDER BY Name"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    // RecNo counts from 1; on an empty result it is 0.
    EXPECT_EQ(q.RecNo(), 1);
    q.Last();
    // Last sets Eof even though a row is current. Next past the end also leaves the cursor on that
    // row.
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecNo(), 3);
    // Field names match regardless of case.
    EXPECT_EQ(q.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("Conrad"));
    q.Next();  // at the end: stays on the last row
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Conrad"));
    // Prior from the last row clears Eof.
    q.Prior();
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.RecNo(), 2);
    // The second Prior, already on row 1, sets Bof without moving.
    q.Prior();
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(names(q), QStringList({"Adler", "Berg", "Conrad"}));

    q.Close();
    q.SetSQL(QStringLiteral("SELECT * FROM Schueler WHERE ID < 0"));
    q.Open();
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Bof());
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.RecNo(), 0);
    // The fields of an empty query read as null.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("Name")).IsNull());
    // A null integer field reads as 0 instead of throwing.
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), 0);
}

TEST_F(DatabaseTest, ReadsFieldsAsTextIntegerFloatAndNull) {
    TADOQuery q(conn.get());
    // Faktor is computed: Berg has status 2, and 2 * 1.5 gives 3.0 as a float column.
    q.SetSQL(QStringLiteral("SELECT ID, Name, Bemerkung, Status * 1.5 AS Faktor, Klasse FROM Schueler WHERE ID = 2"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsString(), QStringLiteral("2"));
    EXPECT_FALSE(q.FieldByName(QStringLiteral("Bemerkung")).IsNull());
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("Faktor")).AsFloat(), 3.0);
    EXPECT_EQ(q.FieldNames().size(), 5);
    EXPECT_THROW(q.FieldByName(QStringLiteral("Klasse")).AsInteger(), EConvertError);  // "5a"
    // FieldByName throws for an unknown name, while FindField returns an invalid field that can be
    // tested.
    EXPECT_THROW(q.FieldByName(QStringLiteral("Gibtsnicht")), EDatabaseError);
    EXPECT_FALSE(q.FindField(QStringLiteral("Gibtsnicht")).IsValid());
    q.Close();
    q.SetSQL(QStringLiteral("SELECT Bemerkung FROM Schueler WHERE ID = 1"));
    q.Open();
    EXPECT_TRUE(q.FieldByName(QStringLiteral("Bemerkung")).IsNull());
    // A null text reads as a null QString.
    EXPECT_EQ(q.FieldByName(QStringLiteral("Bemerkung")).AsString(), QString());
}

TEST_F(DatabaseTest, BindsNamedParametersAndKeepsQuotesIntact) {
    TADOQuery q(conn.get());
    // :St appears twice but is one parameter, and ':Klasse' inside quotes is literal text, so
    // ParamNames lists two names.
    q.SetSQL(QStringLiteral("SELECT Name FROM Schueler WHERE Klasse = :Klasse AND (Status = :St OR :St = 0) "
                            "AND Name <> ':Klasse' ORDER BY Name"));
    EXPECT_EQ(q.ParamNames(), QStringList({"Klasse", "St"}));
    // Parameter names match regardless of case, and the quote in "5'b" needs no escaping when
    // bound.
    q.ParamByName(QStringLiteral("klasse")).SetValue(QStringLiteral("5'b"));
    q.ParamByName(QStringLiteral("St")).SetValue(6);
    q.Open();
    EXPECT_EQ(names(q), QStringList{"Conrad"});
    // A new text keeps the values of parameters of the same name.
    q.SetSQL(QStringLiteral("SELECT Name FROM Schueler WHERE Klasse = :Klasse"));
    q.Open();
    EXPECT_EQ(names(q), QStringList{"Conrad"});
    // St is not in the new text, so asking for it throws.
    EXPECT_THROW(q.ParamByName(QStringLiteral("St")), EDatabaseError);
    // The same class as a literal through the quoting helper.
    q.SetSQL(QStringLiteral("SELECT Name FROM Schueler WHERE Klasse = %1").arg(QuotedStr(QStringLiteral("5'b"))));
    q.Open();
    EXPECT_EQ(names(q), QStringList{"Conrad"});
}

TEST_F(DatabaseTest, LocatesByOneOrTwoFields) {
    TADOQuery q(conn.get());
    q.SetSQL(QStringLiteral("SELECT * FROM Leistungen ORDER BY ID"));
    q.Open();
    // Locate moves to the first matching row and reports whether it found one.
    EXPECT_TRUE(q.Locate(QStringLiteral("ID"), 102));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NotenKrz")).AsString(), QStringLiteral("1"));
    // Several fields are separated by semicolons and take values in the same order. Section 11
    // with subject 2 finds ID 101.
    EXPECT_TRUE(q.Locate(QStringLiteral("Abschnitt_ID;Fach_ID"), QVariantList{11, 2}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), 101);
    // A number given as text finds the number.
    EXPECT_TRUE(q.Locate(QStringLiteral("id"), QStringLiteral("100")));
    // ID 100 is the first row in ID order.
    EXPECT_EQ(q.RecNo(), 1);
    // Section 20 has only subject 3, so nothing matches and the cursor stays on row 1.
    EXPECT_FALSE(q.Locate(QStringLiteral("Abschnitt_ID;Fach_ID"), QVariantList{20, 1}));
    EXPECT_EQ(q.RecNo(), 1);  // stays where it was
    EXPECT_FALSE(q.Locate(QStringLiteral("NotenKrz"), QStringLiteral("3")));  // "3-" is not "3"
    // Two field names with one value is a mismatch that throws.
    EXPECT_THROW(q.Locate(QStringLiteral("ID;Fach_ID"), QVariantList{1}), EDatabaseError);
}

TEST_F(DatabaseTest, FiltersTheOpenStatementInItsOrder) {
    TADOQuery q(conn.get());
    q.SetSQL(QStringLiteral("SELECT * FROM Schueler ORDER BY Name DESC"));
    q.Open();
    // The filter keeps the statement's DESC order. Every pupil matches one of the two literals, so
    // all three come back in reverse name order.
    q.SetFilter(QStringLiteral("Klasse LIKE %1 OR Klasse=%2").arg(QuotedStr(QStringLiteral("5a%")), QuotedStr(QStringLiteral("5'b"))));
    q.SetFiltered(true);
    EXPECT_EQ(names(q), QStringList({"Conrad", "Berg", "Adler"}));
    // Changing the filter while filtered applies it at once.
    q.SetFilter(QStringLiteral("Status=2 AND Name <> 'Berg'"));
    EXPECT_EQ(names(q), QStringList({"Adler"}));
    // RecordCount counts only the rows the filter lets through.
    EXPECT_EQ(q.RecordCount(), 1);
    q.SetFiltered(false);
    EXPECT_EQ(q.RecordCount(), 3);
    // A broken expression raises, and the query stays unfiltered.
    q.SetFilter(QStringLiteral("Gibtsnicht = 1"));
    // The failure leaves Filtered false, so all rows show again, and the filter text is quoted in
    // the message.
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { q.SetFiltered(true); }),
              QStringLiteral("Der Filter \"Gibtsnicht = 1\" kann nicht angewendet werden: no such column: Gibtsnicht"));
    EXPECT_FALSE(q.Filtered());
    EXPECT_EQ(q.RecordCount(), 3);
    // A filter set before opening applies on open.
    q.Close();
    q.SetFilter(QStringLiteral("Vorname = 'Ben'"));
    q.SetFiltered(true);
    // Filtered, set while closed, takes effect during Open.
    q.Open();
    EXPECT_EQ(names(q), QStringList({"Berg"}));
}

TEST_F(DatabaseTest, DetailsFollowTheirMaster) {
    TADOQuery pupils(conn.get()), sections(conn.get()), results(conn.get());
    pupils.SetSQL(QStringLiteral("SELECT * FROM Schueler WHERE Status=2 ORDER BY Name"));
    // The detail's :ID and the grandchild's :Id take their values from the field of that name in
    // the master's current row, matched regardless of case.
    sections.SetSQL(QStringLiteral("SELECT * FROM Abschnitte WHERE Schueler_ID=:ID AND Jahr=2024"));
    results.SetSQL(QStringLiteral("SELECT * FROM Leistungen WHERE Abschnitt_ID=:Id ORDER BY ID"));
    sections.SetMasterSource(&pupils);
    results.SetMasterSource(&sections);
    int resultOpens = 0;
    // Counts re-opens of the grandchild, to show that one master move triggers exactly one.
    QObject::connect(&results, &TADOQuery::AfterOpen, [&] { ++resultOpens; });
    // Opened before its master, a detail uses its own parameter values (null: no rows).
    sections.Open();
    results.Open();
    EXPECT_TRUE(sections.IsEmpty());
    // Opening the master refreshes both levels: Adler's 2024 section is 11, and it has two
    // results.
    pupils.Open();
    EXPECT_EQ(sections.FieldByName(QStringLiteral("ID")).AsInteger(), 11);
    EXPECT_EQ(names(results, QStringLiteral("NotenKrz")), QStringList({"2", "3-"}));
    resultOpens = 0;
    // Moving to Berg re-opens sections, and results follows the new section 20.
    pupils.Next();
    EXPECT_EQ(resultOpens, 1);  // the grandchild re-opens once per move
    EXPECT_EQ(sections.FieldByName(QStringLiteral("ID")).AsInteger(), 20);
    EXPECT_EQ(names(results, QStringLiteral("NotenKrz")), QStringList({"1"}));
    EXPECT_TRUE(pupils.Locate(QStringLiteral("Name"), QStringLiteral("Adler")));
    // Locate back to Adler brings his two results back.
    EXPECT_EQ(results.RecordCount(), 2);
    // A master without rows, or closed, leaves its details empty.
    pupils.SetFilter(QStringLiteral("Name = 'Niemand'"));
    pupils.SetFiltered(true);
    // An empty master gives empty details at both levels.
    EXPECT_TRUE(sections.IsEmpty());
    EXPECT_TRUE(results.IsEmpty());
    pupils.SetFiltered(false);
    EXPECT_EQ(results.RecordCount(), 2);
    // Closing the master keeps the details open but empty.
    pupils.Close();
    EXPECT_TRUE(sections.Active());
    EXPECT_TRUE(sections.IsEmpty());
    EXPECT_TRUE(results.IsEmpty());
    // A detail cannot be its own master's master.
    EXPECT_THROW(pupils.SetMasterSource(&results), EDatabaseError);
}

TEST_F(DatabaseTest, LookupFieldsReadFromAnotherQuery) {
    TADOQuery subjects(conn.get()), results(conn.get());
    subjects.SetSQL(QStringLiteral("SELECT * FROM Faecher"));
    subjects.Open();
    subjects.Last();
    results.SetSQL(QStringLiteral("SELECT * FROM Leistungen ORDER BY ID"));
    // Fachkrz is computed for each row by finding Fach_ID in subjects' ID column and reading
    // FachKrz there.
    results.AddLookupField(QStringLiteral("Fachkrz"), &subjects, QStringLiteral("Fach_ID"), QStringLiteral("ID"),
                           QStringLiteral("FachKrz"));
    results.Open();
    EXPECT_EQ(names(results, QStringLiteral("FACHKRZ")), QStringList({"D", "M", "E", "D"}));
    EXPECT_EQ(subjects.RecNo(), 3);  // the lookup does not move the other query
    // Lookup fields take part in filters.
    results.SetFilter(QStringLiteral("Fachkrz = 'D'"));
    results.SetFiltered(true);
    // IDs 100 and 103 both have subject 1, which is D.
    EXPECT_EQ(names(results, QStringLiteral("ID")), QStringList({"100", "103"}));
    results.Edit();
    // A lookup field is read-only even in edit mode.
    EXPECT_THROW(results.FieldByName(QStringLiteral("Fachkrz")).SetAsString(QStringLiteral("X")), EDatabaseError);
    results.Cancel();
}

TEST_F(DatabaseTest, CommandsReturnTheAffectedRows) {
    TADOCommand cmd(conn.get());
    cmd.SetCommandText(QStringLiteral("UPDATE Leistungen SET NotenKrz=:Note WHERE Abschnitt_ID=:A"));
    cmd.ParamByName(QStringLiteral("Note")).SetValue(QStringLiteral("5"));
    cmd.ParamByName(QStringLiteral("A")).SetValue(11);
    // Section 11 has two results, so two rows change.
    EXPECT_EQ(cmd.Execute(), 2);
    EXPECT_EQ(conn->Execute(QStringLiteral("DELETE FROM Leistungen WHERE ID=999")), 0);
    // QuotedStr doubles only the single quote; the double quotes in the text stay as they are.
    EXPECT_EQ(conn->Execute(QStringLiteral("UPDATE Schueler SET Bemerkung=%1 WHERE ID=1")
                                .arg(QuotedStr(QStringLiteral("Sagt: \"Geht's?\"")))),
              1);
    TADOQuery q(conn.get());
    q.SetSQL(QStringLiteral("SELECT Bemerkung FROM Schueler WHERE ID=1"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("Bemerkung")).AsString(), QStringLiteral("Sagt: \"Geht's?\""));
}

TEST_F(DatabaseTest, ErrorsCarryTheEngineMessageAndTheStatement) {
    const QString bad = QStringLiteral("SELECT Nichtda FROM Schueler");
    TADOQuery q(conn.get());
    q.SetSQL(bad);
    try {
        q.Open();
        FAIL() << "opened a broken statement";
    } catch (const EDatabaseError& e) {
        // Statement() returns the text that failed.
        EXPECT_EQ(e.Statement(), bad);
        // The check ignores case, since the engine may report the column name in another case.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("nichtda"), Qt::CaseInsensitive)) << e.what();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Fehler beim Lesen aus der Datenbank %1: ").arg(conn->DisplayName())))
            << e.what();
    }
    // A failed Open leaves the query closed.
    EXPECT_FALSE(q.Active());
    const QString dup = QStringLiteral("INSERT INTO Faecher VALUES (1, 'X', 1)");
    try {
        conn->Execute(dup);
        FAIL() << "inserted a duplicate key";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Statement(), dup);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Fehler beim Schreiben in die Datenbank %1: ").arg(conn->DisplayName())))
            << e.what();
        // The message is longer than the prefix, so the engine's text was appended.
        EXPECT_GT(e.Message().size(), QStringLiteral("Fehler beim Schreiben in die Datenbank %1: ").arg(conn->DisplayName()).size());
    }
    // A query with neither a connection nor a connection string refuses to open.
    TADOQuery noConnection;
    noConnection.SetSQL(QStringLiteral("SELECT 1"));
    EXPECT_THROW(noConnection.Open(), EDatabaseError);
}

// A full disk and a lost server are said as what they are, not as the engine
// noticed them.
TEST_F(DatabaseTest, AFullDiskAndALostServerAreSaidInGerman) {
    const QString insert = QStringLiteral("INSERT INTO Schueler (ID, Name, Bemerkung) VALUES (%1, 'X', '%2')");
    QString expected;
    if (!db_testing::usePostgres()) {
        // The file may not grow: as a full disk does it.
        const QVariant pages = RunStatement(*conn, QStringLiteral("PRAGMA page_count")).Rows.value(0).value(0);
        conn->Execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.toInt()));
        expected = QString::fromUtf8("Der Datenträger ist voll");
    } else {
        // The server ends the session, as a restart or a cut network does.
        TADOConnection admin(conn->ConnectionString());
        // This session's backend pid is terminated from a second connection to the same database.
        const QVariant pid = RunStatement(*conn, QStringLiteral("SELECT pg_backend_pid()")).Rows.value(0).value(0);
        admin.Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.toInt()));
        expected = QStringLiteral("Verbindung zum Datenbankserver verloren");
    }
    try {
        // Up to 200 inserts of 4000 characters each. The loop ends only through the expected
        // error.
        for (int i = 0; i < 200; ++i) conn->Execute(insert.arg(1000 + i).arg(QString(4000, QLatin1Char('x'))));
        FAIL() << "wrote without room or server";
    } catch (const EDatabaseError& e) {
        // Only the end is fixed: the German sentence stands last in the message.
        EXPECT_TRUE(e.Message().endsWith(expected)) << e.what();
    }
}

TEST_F(DatabaseTest, EditAndPostWriteTheCurrentRow) {
    TADOQuery q(conn.get());
    // A single-table select with a table alias can still be edited and posted.
    q.SetSQL(QStringLiteral("SELECT * FROM Leistungen L WHERE Abschnitt_ID = 11 ORDER BY ID"));
    q.Open();
    q.Next();
    q.Edit();
    q.FieldByName(QStringLiteral("notenkrz")).SetAsString(QStringLiteral("1'"));
    // The edited value is visible before Post.
    EXPECT_EQ(q.FieldByName(QStringLiteral("NotenKrz")).AsString(), QStringLiteral("1'"));
    q.Post();
    EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NotenKrz")).AsString(), QStringLiteral("1'"));
    // Cancel forgets the change; moving cancels as well.
    q.First();
    q.Edit();
    q.FieldByName(QStringLiteral("NotenKrz")).SetAsString(QStringLiteral("6"));
    q.Cancel();
    q.Edit();
    q.FieldByName(QStringLiteral("NotenKrz")).Clear();
    // Moving with an edit pending cancels it, so the cleared field is never written; the check
    // still sees "2" for ID 100.
    q.Next();
    TADOQuery check(conn.get());
    check.SetSQL(QStringLiteral("SELECT ID, NotenKrz FROM Leistungen ORDER BY ID"));
    check.Open();
    EXPECT_EQ(names(check, QStringLiteral("NotenKrz")), QStringList({"2", "1'", "1", "4"}));
    // Setting a field outside edit mode, and posting a join, fail.
    EXPECT_THROW(q.FieldByName(QStringLiteral("NotenKrz")).SetAsString(QStringLiteral("1")), EDatabaseError);
    TADOQuery join(conn.get());
    join.SetSQL(QStringLiteral("SELECT L.ID, L.NotenKrz FROM Leistungen L, Faecher F WHERE L.Fach_ID = F.ID"));
    join.Open();
    join.Edit();
    join.FieldByName(QStringLiteral("NotenKrz")).SetAsString(QStringLiteral("1"));
    // A row built from two tables cannot be posted.
    EXPECT_THROW(join.Post(), EDatabaseError);
    TADOQuery noKey(conn.get());
    conn->Execute(QStringLiteral("INSERT INTO OhneSchluessel VALUES (1)"));
    noKey.SetSQL(QStringLiteral("SELECT * FROM OhneSchluessel"));
    noKey.Open();
    noKey.Edit();
    noKey.FieldByName(QStringLiteral("A")).SetAsInteger(2);
    // A table without a primary key refuses Post as well.
    EXPECT_THROW(noKey.Post(), EDatabaseError);
}

TEST_F(DatabaseTest, PostOfARowThatVanishedFails) {
    TADOQuery q(conn.get());
    q.SetSQL(QStringLiteral("SELECT * FROM Faecher WHERE ID = 3"));
    q.Open();
    conn->Execute(QStringLiteral("DELETE FROM Faecher WHERE ID = 3"));
    q.Edit();
    q.FieldByName(QStringLiteral("FachKrz")).SetAsString(QStringLiteral("EN"));
    // Post finds no row to update and throws instead of succeeding with zero rows changed.
    EXPECT_THROW(q.Post(), EDatabaseError);
}

TEST_F(DatabaseTest, TransactionsCommitAndRollBack) {
    conn->BeginTrans();
    conn->Execute(QStringLiteral("UPDATE Faecher SET Sortierung = 99"));
    // The rollback undoes the 99 on every row, and the commit keeps only ID 1's change, giving 5,
    // 20, 30.
    conn->RollbackTrans();
    conn->BeginTrans();
    conn->Execute(QStringLiteral("UPDATE Faecher SET Sortierung = 5 WHERE ID = 1"));
    conn->CommitTrans();
    TADOQuery q(conn.get());
    q.SetSQL(QStringLiteral("SELECT Sortierung FROM Faecher ORDER BY ID"));
    q.Open();
    EXPECT_EQ(names(q, QStringLiteral("Sortierung")), QStringList({"5", "20", "30"}));
    // Commit with no transaction open throws.
    EXPECT_THROW(conn->CommitTrans(), EDatabaseError);
}

// A write transaction holds the write lock from its start; statements prepared
// once run many times in it; a savepoint undoes one statement.
TEST_F(DatabaseTest, WriteTransactionsAndStatementsPreparedOnce) {
    conn->BeginWriteTrans();
    {
        // Scoped so the prepared statements are gone before CommitTrans.
        TPreparedStatements statements(*conn);
        // Each update matches only while Sortierung still holds id*10, so each run changes exactly
        // one row and the values become 100, 200, 300.
        for (int id : {1, 2, 3})
            EXPECT_EQ(statements.Run(QStringLiteral("UPDATE Faecher SET Sortierung=:s WHERE ID=:id AND Sortierung=:alt"),
                                     {{QStringLiteral("s"), id * 100}, {QStringLiteral("id"), id}, {QStringLiteral("alt"), id * 10}})
                          .RowsAffected,
                      1);
        statements.Run(QStringLiteral("SAVEPOINT eins"));
        // The value carries a percent sign, a quote and a backslash to check that binding keeps
        // them. The savepoint rollback then discards it, so FachKrz stays D.
        statements.Run(QStringLiteral("UPDATE Faecher SET FachKrz=:k WHERE ID=:id"), {{QStringLiteral("k"), "%1 '\\"}, {QStringLiteral("id"), 1}});
        statements.Run(QStringLiteral("ROLLBACK TO SAVEPOINT eins"));
        statements.Run(QStringLiteral("RELEASE SAVEPOINT eins"));
        const TStatementResult r =
            statements.Run(QStringLiteral("SELECT Sortierung FROM Faecher WHERE ID>=:id ORDER BY ID"), {{QStringLiteral("id"), 2}});
        EXPECT_EQ(r.Rows.size(), 2);
        // Running with the parameter missing throws but leaves the transaction open.
        EXPECT_THROW(statements.Run(QStringLiteral("UPDATE Faecher SET Sortierung=:s"), {}), EDatabaseError);
        EXPECT_TRUE(conn->TransactionOpen());
    }
    conn->CommitTrans();
    TADOQuery q(conn.get());
    q.SetSQL(QStringLiteral("SELECT FachKrz, Sortierung FROM Faecher ORDER BY ID"));
    q.Open();
    EXPECT_EQ(names(q, QStringLiteral("Sortierung")), QStringList({"100", "200", "300"}));
    EXPECT_EQ(names(q, QStringLiteral("FachKrz")), QStringList({"D", "M", "E"}));
}

// A connection lost inside a transaction is an error that ends it; it is not
// reopened behind the transaction's back.
TEST_F(DatabaseTest, ALostConnectionEndsTheTransaction) {
    if (!db_testing::usePostgres()) GTEST_SKIP() << "Eine Verbindung geht nur bei PostgreSQL verloren.";
    conn->BeginWriteTrans();
    conn->Execute(QStringLiteral("UPDATE Faecher SET Sortierung = 1"));
    const int pid = RunStatement(*conn, QStringLiteral("SELECT pg_backend_pid()")).Rows.value(0).value(0).toInt();
    TADOConnection other(conn->ConnectionString());
    // Terminating the backend from another connection ends the session while the update is still
    // uncommitted.
    RunStatement(other, QStringLiteral("SELECT pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}});
    // The first statement afterwards throws ETransactionEnded. Later statements and Commit still
    // fail, because the connection is not reopened into a new transaction.
    EXPECT_THROW(conn->Execute(QStringLiteral("UPDATE Faecher SET Sortierung = 2")), ETransactionEnded);
    EXPECT_THROW(conn->Execute(QStringLiteral("UPDATE Faecher SET Sortierung = 3")), EDatabaseError);
    EXPECT_THROW(conn->CommitTrans(), EDatabaseError);
    TADOQuery q(&other);
    q.SetSQL(QStringLiteral("SELECT Sortierung FROM Faecher ORDER BY ID"));
    q.Open();
    // The uncommitted update was lost with the session, so the original values remain.
    EXPECT_EQ(names(q, QStringLiteral("Sortierung")), QStringList({"10", "20", "30"}));
}

// A write transaction waits for a lock another connection holds no longer than
// the bound, then fails as a whole with the lock's SQLSTATE and a German sentence.
TEST_F(DatabaseTest, AWriteTransactionWaitsForAHeldLockOnlyUpToTheBound) {
    TADOConnection holder(conn->ConnectionString());
    holder.BeginTrans();
    // The holder's open transaction keeps ID 1 locked until its rollback below.
    holder.Execute(QStringLiteral("UPDATE Faecher SET Sortierung = 11 WHERE ID = 1"));
    QElapsedTimer t;
    t.start();
    try {
        // SQLite fails at the start (the write lock), PostgreSQL at the held row.
        conn->BeginWriteTrans();
        conn->Execute(QStringLiteral("UPDATE Faecher SET Sortierung = 12 WHERE ID = 1"));
        ADD_FAILURE() << "Die gesperrte Zeile wurde geschrieben.";
    } catch (const ETransactionEnded& e) {
        EXPECT_EQ(e.SqlState(), sqlstate::LockNotAvailable);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("gesperrt"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Fehler beim "))) << e.Message().toStdString();
    }
    const qint64 waited = t.elapsed();
    // The wait must last about kDbLockWaitMs: at least half a second less, and at most five
    // seconds more.
    EXPECT_GE(waited, kDbLockWaitMs - 500);
    EXPECT_LT(waited, kDbLockWaitMs + 5000);
    // The failure may already have ended conn's transaction, so it is rolled back only if one is
    // still open.
    if (conn->InTransaction()) conn->RollbackTrans();
    holder.RollbackTrans();
    // The bound is the transaction's: afterwards the session waits as before.
    if (db_testing::usePostgres()) {
        // lock_timeout 0 means no limit, PostgreSQL's default.
        EXPECT_EQ(RunStatement(*conn, QStringLiteral("SHOW lock_timeout")).Rows.value(0).value(0).toString(), "0");
    }
}

// The failures callers act on carry their SQLSTATE on both engines, and the engine's
// English text comes after a German sentence.
TEST_F(DatabaseTest, FailuresCarryTheirSqlStateAndAGermanSentenceFirst) {
    try {
        conn->Execute(QStringLiteral("INSERT INTO Faecher VALUES (1, 'X', 1)"));
        ADD_FAILURE() << "Der doppelte Schlüssel wurde angenommen.";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.SqlState(), sqlstate::UniqueViolation);
        // The German sentence follows a colon, and the engine text follows it in parentheses.
        EXPECT_TRUE(e.Message().contains(QStringLiteral(": Der Schlüsselwert ist schon vergeben ("))) << e.Message().toStdString();
    }
    // Read-only transactions are tested on PostgreSQL only.
    if (!db_testing::usePostgres()) return;
    conn->BeginTrans();
    conn->Execute(QStringLiteral("SET TRANSACTION READ ONLY"));
    try {
        conn->Execute(QStringLiteral("UPDATE Faecher SET Sortierung = 1"));
        ADD_FAILURE() << "Die Änderung in einer Nur-Lese-Transaktion wurde angenommen.";
    } catch (const ETransactionEnded& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral(": Die Verbindung darf die Datenbank nur lesen (cannot execute UPDATE")))
            << e.Message().toStdString();
    }
    conn->RollbackTrans();
}

// A statement bound set before the open holds from the open on (PostgreSQL; SQLite has none).
TEST_F(DatabaseTest, AStatementRunningLongerThanItsBoundIsCancelled) {
    if (!db_testing::usePostgres()) GTEST_SKIP() << "Nur PostgreSQL bricht lange Anweisungen ab.";
    TADOConnection bounded;
    // The bound is set while the connection is still closed and applied to the session when it
    // opens.
    bounded.SetStatementTimeout(300);
    bounded.Open(conn->ConnectionString());
    QElapsedTimer t;
    t.start();
    try {
        RunStatement(bounded, QStringLiteral("SELECT pg_sleep(5)"));
        ADD_FAILURE() << "Die Anweisung lief ohne Grenze.";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.SqlState(), sqlstate::QueryCanceled);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("vom Datenbankserver abgebrochen"))) << e.Message().toStdString();
    }
    // Well under pg_sleep's 5 seconds, so the bound really cut the statement short.
    EXPECT_LT(t.elapsed(), 3000);
    // Reopened, the connection keeps its bound.
    bounded.Close();
    // RunStatement on the closed connection opens it again, and the session still has its 300 ms
    // bound.
    EXPECT_EQ(RunStatement(bounded, QStringLiteral("SHOW statement_timeout")).Rows.value(0).value(0).toString(), "300ms");
}

TEST_F(DatabaseTest, AQueryWithAConnectionStringOfItsOwn) {
    TADOQuery q;
    // The query opens its own connection from the string instead of sharing a TADOConnection.
    q.SetConnectionString(conn->ConnectionString());
    q.SetSQL(QStringLiteral("SELECT COUNT(*) AS N FROM Schueler"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("N")).AsInteger(), 3);
}

// A forward-only cursor reads the same rows in the same order, one at a time,
// while other statements keep running on the connection.
TEST_F(DatabaseTest, AForwardOnlyCursorReadsEveryRowOnceWhileOthersUseTheConnection) {
    TADOQuery q(conn.get());
    q.SetForwardOnly(true);
    q.SetSQL(QStringLiteral("SELECT S.Name, S.Bemerkung, L.NotenKrz FROM Schueler S, Abschnitte A, Leistungen L "
                            "WHERE S.ID = A.Schueler_ID AND A.ID = L.Abschnitt_ID AND S.Status = :Status ORDER BY L.ID"));
    q.ParamByName(QStringLiteral("Status")).SetValue(2);
    q.Open();
    EXPECT_EQ(q.RecordCount(), -1);  // unknown until the end
    EXPECT_FALSE(q.IsEmpty());
    q.First();  // still on the first row: allowed
    // Field handles are taken once and read the current row at each step.
    const TField name = q.FieldByName(QStringLiteral("Name"));
    const TField note = q.FieldByName(QStringLiteral("NotenKrz"));
    const TField bemerkung = q.FieldByName(QStringLiteral("Bemerkung"));
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        rows << name.AsString() + QLatin1Char('/') + note.AsString() + QLatin1Char('/') +
                    (bemerkung.IsNull() ? QStringLiteral("null") : bemerkung.AsString());
        // RecNo still counts rows as they are read.
        EXPECT_EQ(q.RecNo(), rows.size());
        // Reads and writes of other statements in the middle of the run cut nothing off.
        TADOQuery other(conn.get());
        other.SetSQL(QStringLiteral("SELECT * FROM Faecher ORDER BY ID"));
        other.Open();
        EXPECT_EQ(other.RecordCount(), 3);
        // Every pass also writes on the same connection, which the streaming cursor must survive.
        EXPECT_EQ(conn->Execute(QStringLiteral("UPDATE Faecher SET Sortierung = Sortierung + 1 WHERE ID = 1")), 1);
    }
    // Ordered by L.ID: 100 and 101 are Adler's 2024 results, 102 is Berg's, and 103 is Adler's
    // 2023 result. Pupil 3 has status 6 and is excluded.
    EXPECT_EQ(rows, QStringList({"Adler/2/null", "Adler/3-/null", "Berg/1/x", "Adler/4/null"}));
    q.Next();  // at the end: stays there
    EXPECT_TRUE(q.Eof());

    // The statement runs again from its start.
    q.Requery();
    // After Requery the same handle reads the first row again.
    EXPECT_EQ(note.AsString(), QStringLiteral("2"));
    q.Close();
    q.SetSQL(QStringLiteral("SELECT * FROM Schueler WHERE ID < 0"));
    q.Open();
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("Name")).IsNull());
}

TEST_F(DatabaseTest, AForwardOnlyCursorRefusesToGoBack) {
    TADOQuery q(conn.get());
    q.SetForwardOnly(true);
    q.SetSQL(QStringLiteral("SELECT * FROM Schueler ORDER BY ID"));
    q.Open();
    q.Next();
    ASSERT_EQ(q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Berg"));
    // Every step back, and everything that needs random access (Locate, Edit, a filter), throws on
    // a forward-only cursor.
    EXPECT_THROW(q.First(), EDatabaseError);
    EXPECT_THROW(q.Prior(), EDatabaseError);
    EXPECT_THROW(q.Last(), EDatabaseError);
    EXPECT_THROW(q.Locate(QStringLiteral("ID"), 1), EDatabaseError);
    EXPECT_THROW(q.Edit(), EDatabaseError);
    q.SetFilter(QStringLiteral("Status = 2"));
    EXPECT_THROW(q.SetFiltered(true), EDatabaseError);
    // Nothing of that moved the cursor.
    EXPECT_EQ(q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Berg"));
    // A filter set before Open is refused at Open.
    q.Close();
    // Setting Filtered while closed is accepted; the conflict surfaces only at Open, which leaves
    // the query closed.
    q.SetFiltered(true);
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_FALSE(q.Active());
}

TEST_F(DatabaseTest, AForwardOnlyCursorClosesWithItsConnection) {
    TADOQuery q(conn.get());
    q.SetForwardOnly(true);
    q.SetSQL(QStringLiteral("SELECT * FROM Schueler ORDER BY ID"));
    q.Open();
    // Closing the connection closes its forward-only queries with it.
    conn->Close();
    EXPECT_FALSE(q.Active());
    // Opening again opens the connection again.
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Adler"));
}

// Both cursors give the same values of the same types, parameters bound alike.
TEST_F(DatabaseTest, AForwardOnlyCursorReadsTheValuesTheStaticOneReads) {
    // SQLite accepts any type name, so this table definition works on both engines.
    conn->Execute(QStringLiteral("CREATE TABLE Werte (ID INTEGER PRIMARY KEY, T VARCHAR(40), I INTEGER, R DOUBLE PRECISION, "
                                 "N VARCHAR(10), B BYTEA, E VARCHAR(10))"));
    TADOCommand insert(conn.get());
    insert.SetCommandText(QStringLiteral("INSERT INTO Werte VALUES (:id, :t, :i, :r, :n, :b, :e)"));
    // Row 1 mixes non-ASCII text with blanks at both ends, a negative integer, a null, a short
    // blob of raw bytes and an empty text. Row 2 holds plain values and an empty blob.
    const QList<QVariantList> rows{
        {1, QString::fromUtf8(" Müßig-Ærø € 😀 "), -42, 2.5, QVariant(), QByteArray("\x00\xFFz", 3), QString()},
        {2, QStringLiteral("ascii"), 7, -0.125, QStringLiteral("n"), QByteArray(), QStringLiteral("x")},
    };
    for (const QVariantList& r : rows) {
        const char* names[] = {"id", "t", "i", "r", "n", "b", "e"};
        for (int k = 0; k < r.size(); ++k) insert.ParamByName(QString::fromLatin1(names[k])).SetValue(r[k]);
        insert.Execute();
    }
    auto read = [&](bool forwardOnly) {
        TADOQuery q(conn.get());
        q.SetForwardOnly(forwardOnly);
        // A null text parameter matches the empty text stored for it.
        q.SetSQL(QStringLiteral("SELECT * FROM Werte WHERE E = :e OR ID = :id ORDER BY ID"));
        q.ParamByName(QStringLiteral("e")).SetValue(QString());
        // ID = 2 brings in row 2 whether or not E matches.
        q.ParamByName(QStringLiteral("id")).SetValue(2);
        q.Open();
        QList<QVariantList> values;
        for (q.First(); !q.Eof(); q.Next()) {
            QVariantList v;
            // Null fields become an invalid QVariant, so a null compares equal between the two
            // cursors.
            for (int i = 0; i < q.FieldCount(); ++i) v << (q.Fields(i).IsNull() ? QVariant() : q.Fields(i).Value());
            values << v;
        }
        return values;
    };
    const QList<QVariantList> full = read(false);
    const QList<QVariantList> streamed = read(true);
    ASSERT_EQ(full.size(), 2);
    ASSERT_EQ(streamed.size(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < full[r].size(); ++c) {
            SCOPED_TRACE(testing::Message() << "Zeile " << r << ", Spalte " << c);
            // Types are compared separately, since QVariant equality can hold between numeric
            // values of different types.
            EXPECT_EQ(streamed[r][c].typeId(), full[r][c].typeId());
            EXPECT_EQ(streamed[r][c], full[r][c]);
        }
    EXPECT_EQ(streamed[0][1].toString(), QString::fromUtf8(" Müßig-Ærø € 😀 "));
    EXPECT_EQ(streamed[0][5].toByteArray(), QByteArray("\x00\xFFz", 3));
}

// Texts quoted by QuotedStr stay texts on a server whose default would let a
// backslash escape the closing quote: every session turns the setting on.
TEST_F(DatabaseTest, BackslashesStayLiteralWhateverTheServersDefault) {
    const TConnectionParams p = ParseConnectionString(conn->ConnectionString());
    if (p.Engine == TDbEngine::PostgreSQL) {
        // The setting changes for the database, so only sessions started afterwards see it.
        conn->Execute(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = off").arg(p.Database));
        // Premise: a plain session of this database starts with the setting off.
        {
            // Opened through QSql directly, so none of the connection layer's session setup
            // applies.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("raw_session"));
            raw.setHostName(p.Host);
            raw.setPort(p.Port);
            raw.setDatabaseName(p.Database);
            raw.setUserName(p.User);
            ASSERT_TRUE(raw.open());
            QSqlQuery q(raw);
            ASSERT_TRUE(q.exec(QStringLiteral("SHOW standard_conforming_strings")) && q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("off"));
        }
        // Removed after the scope above has released every handle of the connection.
        QSqlDatabase::removeDatabase(QStringLiteral("raw_session"));
    }
    // A new TADOConnection starts its session after the change, which is the case under test.
    TADOConnection fresh(conn->ConnectionString());
    // With backslash escaping on, the leading backslash would escape the closing quote, and the
    // rest would run as SQL.
    const QString hostile = QStringLiteral("\\'); DROP TABLE Faecher; --");
    TADOQuery q(&fresh);
    q.SetSQL(QStringLiteral("SELECT ") + QuotedStr(QStringLiteral("a\\")) + QStringLiteral(" AS A, ") + QuotedStr(hostile) +
             QStringLiteral(" AS B FROM Faecher WHERE ID = 1"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("A")).AsString(), QStringLiteral("a\\"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("B")).AsString(), hostile);
    fresh.Execute(QStringLiteral("UPDATE Schueler SET Name = ") + QuotedStr(QStringLiteral("\\")) +
                  QStringLiteral(", Vorname = ") + QuotedStr(hostile) + QStringLiteral(" WHERE ID = 2"));
    const TStatementResult r = RunStatement(*conn, QStringLiteral("SELECT Name, Vorname FROM Schueler WHERE ID = 2"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toString(), QStringLiteral("\\"));
    EXPECT_EQ(r.Rows[0][1].toString(), hostile);
    // Faecher still has three rows, so nothing inside the quoted text ran as a statement.
    EXPECT_EQ(RunStatement(*conn, QStringLiteral("SELECT COUNT(*) FROM Faecher")).Rows[0][0].toInt(), 3);
}
