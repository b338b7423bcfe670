/*
 * Builds a small school for the conference tests in two databases, a host one and an internal one,
 * by creating each schema and running fixed insert statements into it. It also runs the conference
 * command in this process with the check box draw command registered, and reads query results back
 * as joined text rows. KonfTest shares one pair of connection strings across all tests of the
 * binary. SetUpTestSuite fills them once, and SetUp runs before each test, skipping it when the
 * database server is unavailable and otherwise resetting the registry store.
 */
#include "KonfFixture.h"

#include "Database.h"
#include "DrawCommandRegistry.h"
#include "DbTestSupport.h"
#include "HostSchema.h"
#include "KvUtils.h"
#include "TestSupportCore.h"
#include "ZareduvadCommand.h"
#include "myDrawCheckBox.h"

#include <cstdio>
#include <vector>

#include <QStringList>

namespace konf_testing {
namespace {

// Two schools; 300 is a comprehensive school (GE) in 2024/25, section 1.
const QStringList kSchool = {
    "INSERT INTO EigeneSchule (SchulnrEigner, Schulformkrz, Schuljahr, SchuljahrAbschnitt, AnzahlAbschnitte, "
    "Einstellungen) VALUES (300, 'ge ', 2024, 1, 2, '[Einstellungen]\r\nSchuljahresliste=2023\r\n[Farben]\r\n1=255\r\n'), "
    "(301, 'GY', 2024, 1, 2, NULL)",
    "INSERT INTO EigeneSchule_Jahrgaenge (ID, SchulnrEigner, ASDJahrgang) VALUES (3, 300, '07'), (7, 300, 'EF'), "
    "(9, 301, '07')",
    "INSERT INTO EigeneSchule_Kursart (SchulnrEigner, Kursart, InternBez) VALUES (300, 'PUK', 'PUK'), (300, 'E', 'E'), "
    "(300, 'G', 'G'), (300, 'WPI', 'WP1'), (300, 'AGGT', 'AG'), (300, 'ZUV', 'ZU'), (301, 'E', 'X')",
    "INSERT INTO EigeneSchule_Faecher (ID, SchulnrEigner, FachKrz, StatistikKrz, Fachgruppe_ID, Sichtbar, Sortierung) "
    "VALUES (1, 300, 'D', 'D', 1, '+', 10), (2, 300, 'E', 'E', 1, '+', 20), (3, 300, 'M', 'M', 3, '+', 20), "
    "(4, 300, 'KR', 'KR', 5, '+', 100), (5, 300, 'ER', 'ER', 5, '+', 101), (6, 300, 'BI', 'BI', 3, '+', 5), "
    "(7, 300, 'AG', 'AG', 7, '+', 120), (9, 300, 'SW', 'SW', 2, '+', 56), (10, 301, 'D', 'D', 1, '+', 10)",
    "INSERT INTO Kurse (ID, SchulnrEigner, KurzBez) VALUES (50, 300, 'AG-Robotik'), (51, 301, 'Fremd')",
    "INSERT INTO Versetzung (ID, SchulnrEigner, Klasse, KlassenlehrerKrz, StvKlassenlehrerKrz, Jahrgang_ID, Sichtbar) "
    "VALUES (1, 300, '07a', 'ABC', 'DEF', 3, '+'), (2, 300, 'EF', 'GHI', NULL, 7, '+'), (3, 300, '07z', 'ZZZ', NULL, 3, '-'), "
    "(4, 301, '05a', 'XXX', NULL, 9, '+')",
    // 101-103 in 07a; 104 deleted, 105 left the school, 106 another class, 107 another school.
    "INSERT INTO Schueler (ID, SchulnrEigner, Name, Vorname, Status, Geloescht, Klasse, AktSchuljahr, AktAbschnitt) "
    "VALUES (101, 300, 'Zander', 'Anna', 2, '-', '07a', 2024, 1), (102, 300, 'Adler', 'Ben', 6, '-', '07a', 2024, 1), "
    "(103, 300, 'Meier', 'Carl', 2, '-', '07a', 2024, 1), (104, 300, 'Berg', 'Dana', 2, '+', '07a', 2024, 1), "
    "(105, 300, 'Claus', 'Eva', 8, '-', '07a', 2024, 1), (106, 300, 'Elf', 'Finn', 2, '-', 'EF', 2024, 1), "
    "(107, 301, 'Fremd', 'Gina', 2, '-', '07a', 2024, 1)",
    "INSERT INTO SchuelerLernabschnittsdaten (ID, SchulnrEigner, Schueler_ID, Jahr, Abschnitt, SemesterWertung, "
    "Wiederholung, ASDJahrgang, SumFehlstd, SumFehlstdU, AV_Leist, AV_Zuv, SV_Verant, VersetzungKrz, Abschluss, "
    "ZeugnisBem, Gesamtnote_GS, Gesamtnote_NW, PruefOrdnung) VALUES "
    "(1001, 300, 101, 2024, 1, '+', '-', '07', 12, NULL, '2', '3', '1', NULL, NULL, '{\\rtf1\\ansi Gut}', 3, NULL, 'APO-SI'), "
    "(1002, 300, 102, 2024, 1, '+', '-', '07', NULL, NULL, NULL, NULL, NULL, 'V', NULL, NULL, NULL, 2, NULL), "
    "(1003, 300, 101, 2023, 1, '+', '+', '06', 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
    "(1004, 300, 101, 2022, 1, '+', '+', '05', 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
    "(1005, 300, 103, 2024, 1, '-', '-', '07', 40, 40, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
    "(1006, 300, 106, 2024, 1, '+', '-', 'EF', 1, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
    "INSERT INTO SchuelerLeistungsdaten (ID, SchulnrEigner, Abschnitt_ID, Fach_ID, FachLehrer, Kursart, NotenKrz, "
    "Sortierung, Hochrechnung, Warnung, Kurs_ID, AufZeugnis) VALUES "
    "(5001, 300, 1001, 1, 'MUE', 'PUK', '2+', 10, 0, '+', NULL, '+'), "
    "(5002, 300, 1001, 2, 'SMI', 'E', '3', 20, -1, '-', NULL, '+'), "
    "(5003, 300, 1001, 4, 'KAL', 'PUK', '1', 100, 0, '-', NULL, '+'), "
    "(5007, 300, 1001, 5, 'PFA', 'PUK', '4', 101, 0, '-', NULL, '+'), "
    "(5004, 300, 1001, 7, 'ROB', 'AGGT', '2', 120, 0, '-', 50, '+'), "
    "(5005, 300, 1001, 7, 'XY', 'AGGT', NULL, 121, 0, '-', 51, '+'), "
    "(5006, 300, 1001, 9, 'WPL', 'WPI', '4-', 56, -1, '+', NULL, '+'), "
    "(5008, 300, 1001, 3, 'NIX', 'G', '1', 20, 0, '-', NULL, '-'), "
    "(5101, 300, 1002, 3, 'LEH', 'G', '5', 20, 0, '-', NULL, '+'), "
    "(5102, 300, 1002, 5, 'PFA', 'PUK', '6', 101, 0, '-', NULL, '+'), "
    "(5103, 300, 1002, 7, 'TEA', 'AGGT', '2', 120, 0, '-', NULL, '+'), "
    "(5104, 300, 1002, 6, 'BIO', 'PUK', NULL, 5, 0, '-', NULL, '+'), "
    "(5201, 300, 1006, 4, 'KAL', 'GKM', '11', 100, 0, '-', NULL, '+')",
    "INSERT INTO SchuelerLD_PSFachBem (ID, SchulnrEigner, Abschnitt_ID, LELS, ASV) VALUES "
    "(7001, 300, 1001, 'Lern', '{\\rtf1\\ansi Sozial}')",
};

// Examination-rule options for the internal database: rows 1 to 3 apply to school form GE and
// grade 07, row 4 to GY. School forms and grades are written between dashes, and OP_Reihenfolge
// orders the rows within one form and grade.
const QStringList kIntern = {
    "INSERT INTO PruefOrd_Optionen (ID, OP_Schulformen, OP_Jahrgaenge, OP_Reihenfolge, OP_Art, OP_POKrz, "
    "OP_Bildungsgang, OP_Krz) VALUES (1, '-GE-H-', '-07-08-', 1, 'A', 'APO-SI', 'A', 'HA9'), "
    "(2, '-GE-', '-07-', 2, 'A', 'APO-SI', 'A', 'FOR'), (3, '-GE-', '-07-', 3, 'B', 'APO-SI', 'A', 'NIE'), "
    "(4, '-GY-', '-07-', 1, 'A', 'APO-SI', 'A', 'GYM')",
};

}  // namespace

// Both connections are fresh, empty databases from the run's engine, and they are returned through
// the out parameters before being filled.
void CreateSchool(QString& hostConn, QString& internConn) {
    hostConn = db_testing::freshDatabase();
    internConn = db_testing::freshDatabase();
    FillSchool(hostConn, internConn);
}

// Each schema is created before its inserts run, and the statements run in list order. The
// internal database gets the Intern kind of schema and only the examination-rule rows.
void FillSchool(const QString& hostConn, const QString& internConn) {
    TADOConnection host(hostConn), intern(internConn);
    CreateSchema(host);
    for (const QString& s : kSchool) host.Execute(s);
    CreateSchema(intern, TSchemaKind::Intern);
    for (const QString& s : kIntern) intern.Execute(s);
}
// The function-local static is built once, on first call, by the lambda, and C++ makes that
// initialisation happen exactly once even across threads. The reference stays valid for the rest
// of the program.
const TDrawCommandRegistry& DrawCommands() {
    static const TDrawCommandRegistry registry = [] {
        TDrawCommandRegistry r;
        RegisterMyDrawCheckBox(r);
        return r;
    }();
    return registry;
}

// RunInProcess hands the lambda argc, argv and two stdio streams, and the lambda passes them on to
// the command together with the shared draw command registry.
TCommandResult RunConferenceCommand(const QStringList& args) {
    return testing_support::RunInProcess("conference", args, [](int argc, char** argv, std::FILE* o, std::FILE* e) {
        return RunZareduvadCommand(DrawCommands(), argc, argv, o, e);
    });
}

// When the server is unavailable nothing is created, and SetUp then skips each test. Because
// hostConn is a static member shared by every suite derived from KonfTest, the isEmpty check means
// the school is built only once per binary.
void KonfTest::SetUpTestSuite() {
    if (!db_testing::unavailableReason().isEmpty()) return;
    if (hostConn.isEmpty()) CreateSchool(hostConn, internConn);
}

// GTEST_SKIP here stops the test before its body runs, so tests never touch a missing server.
void KonfTest::SetUp() {
    const QString why = db_testing::unavailableReason();
    if (!why.isEmpty()) GTEST_SKIP() << "PostgreSQL-Server nicht verfügbar: " << why.toStdString();
    testing_support::freshRegistry();
}
// Each row's fields are converted with AsString and joined by "|", with NULL written as null; for
// example, a row holding 7, NULL and 'EF' becomes "7|null|EF". An empty result gives an empty
// list.
QStringList Rows(const QString& connection, const QString& sql) {
    TADOConnection con(connection);
    TADOQuery q(&con);
    q.SetSQL(sql);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList values;
        for (int i = 0; i < q.FieldCount(); ++i) values << (q.Fields(i).IsNull() ? QStringLiteral("null") : q.Fields(i).AsString());
        out << values.join('|');
    }
    return out;
}

}  // namespace konf_testing
