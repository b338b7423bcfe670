#pragma once
// A complete, realistic demo installation: a German comprehensive school
// (school form "GE", grades 05-10 and the upper school EF, Q1, Q2) in the host
// database, the exam-regulation options in the internal database, and a group
// directory with the phrase file. The same seed gives the same contents.
#include "Database.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TDemoOptions {
    TDemoOptions() = default;
    TDemoOptions(quint32 aSeed, int aPupils) : Seed(aSeed), Pupils(aPupils) {}
    quint32 Seed = 1;
    int Pupils = 600;
    // Connection strings of the databases to fill; empty: a SQLite file in the
    // installation folder. A given database must hold no tables of the schema or
    // only empty ones (the tables are created when it holds none).
    QString HostDatabase;
    QString InternDatabase;
    // Called after each step of InstallDemo (databases filled, files written,
    // each put in place), for tests that stop a run there.
    std::function<void()> OnStep;
};

// The sizes of a demo school: at least one pupil in every grade.
constexpr int DemoMinPupils = 9;
constexpr int DemoMaxPupils = 200000;

// The school number of the demo school (SchulnrEigner).
constexpr int DemoSchulnr = 156789;
// Current school year and section of the demo school: the second half-year,
// when the exams of grade 10 are exported, so the export's preselected section
// (the year's last) and the conference's (the current one) both hold data.
constexpr int DemoSchuljahr = 2024;
constexpr int DemoAbschnitt = 2;

struct TDemoSummary {
    int Schulnr = DemoSchulnr;
    int Pupils = 0;
    QStringList Classes;
    int SectionRecords = 0;
    int Results = 0;
};

// Fills a host database whose tables exist and are empty.
TDemoSummary FillDemoSchool(TADOConnection& host, const TDemoOptions& options);
// Fills the internal database (PruefOrd_Optionen) whose table exists and is empty.
void FillDemoIntern(TADOConnection& intern);
// The phrases of the demo school: "key=text" entries, keys beginning with "#".
QStringList DemoPhrases();

struct TDemoInstallation {
    QString Dir;
    QString HostDb;    // SQLite file; empty when the school went into another database
    QString InternDb;  // likewise
    QString GroupDir;
    QString PlanFile;  // the timetable of the demo school (plan file, version 30)
    QString HostConnectionString;
    QString InternConnectionString;
    int Schulnr = DemoSchulnr;
    TDemoSummary Summary;
};

// Writes the timetable of the demo school: its classes, teachers and subjects,
// rooms, and a full week of lessons without clashes. The lessons depend only
// on the classes and the seed, and every stamp in the file is a fixed date, so
// the same seed gives the same bytes.
// A plan file holds at most about 250 classes: a larger school's plan has the
// first classes of every grade (DemoPlanClasses).
void WriteDemoPlan(const QString& path, const QStringList& classes, quint32 seed);
// The classes of the school that its plan file holds, in the file's order.
QStringList DemoPlanClasses(const QStringList& schoolClasses);

// The files of an installation in dir, whether or not they exist yet.
TDemoInstallation DemoInstallationIn(const QString& dir);
// True when dir holds the host database of an installation.
bool DemoInstallationExists(const QString& dir);
// Writes the installation into dir (never ""). Existing installation files
// are replaced only with force; otherwise EInOutError. All or nothing: every
// database, the group folder and the plan file are built beside their places
// (files in a stage in dir, a database the options name in one transaction)
// and put in place only when all are complete, the internal database first and
// the host database last; a failure on the way leaves nothing new. A run killed
// in the middle leaves only what the next run recognises and removes (see
// TSetupStage, TSetupDatabase), so the same call can be made again. Every
// database gets its planner statistics (ANALYZE), as a user's queries need
// them from the start.
TDemoInstallation InstallDemo(const QString& dir, const TDemoOptions& options, bool force);
// Finishes or takes back what a killed InstallDemo with these targets left
// (InstallDemo does this first too), so that checking for an installation
// sees the one that is there.
void RecoverInterruptedDemo(const QString& dir, const TDemoOptions& options);
// True when the host database of the connection string holds a school.
bool DemoSchoolExistsIn(const QString& connectionString);
