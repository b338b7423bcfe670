/*
 * Makes one database's setup all or nothing and takes back a run killed between committing the
 * internal and the host database. TSetupDatabase::open either stages a new private SQLite file
 * beside the target or opens the given database, then begins the run's transaction; markInProgress
 * writes the mark inside that transaction, and commit analyses, commits and moves a staged file
 * into place. RecoverInterruptedSetup reads the mark from the internal database, then either drops
 * it through FinishSetupMark when hostDone reports the host committed, or undoes what its Art
 * value says the run made. setupIdentity gives the host name that is stored in the mark and
 * compared with it.
 */
#include "SetupDatabase.h"

#include "SafeFile.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The mark table holds one row: the host identity and one of the three Art values below.
const QString kMarkTable = QStringLiteral("Veltra_Einrichtung");
// How the marked database was made, and so how a killed run is taken back.
const QString kMadeFile = QStringLiteral("Datei");       // a new file: removed
const QString kMadeTables = QStringLiteral("Tabellen");  // tables created: dropped
const QString kMadeRows = QStringLiteral("Zeilen");      // empty tables filled: emptied

// The host database as the mark names it: the SQLite file by its absolute
// path (its folder's links resolved), or server, port and database.
QString setupIdentity(const QString& connectionString) {
    const TConnectionParams p = ParseConnectionString(connectionString);
    if (p.Engine == TDbEngine::PostgreSQL) return QStringLiteral("%1:%2/%3").arg(p.Host).arg(p.Port).arg(p.Database);
    const QFileInfo file(QDir::cleanPath(QDir::current().absoluteFilePath(p.FileName)));
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    // Only the folder is made canonical, so this works before the file exists; when the folder
    // cannot be resolved, the cleaned absolute path is used as it is.
    return folder.isEmpty() ? file.filePath() : QDir(folder).filePath(file.fileName());
}

void rollbackQuietly(TADOConnection& conn) {
    try {
        if (conn.InTransaction()) conn.RollbackTrans();
    } catch (const Exception&) {
        // The first failure is the one to report.
    }
}

}  // namespace

bool IsMissingSqliteFile(const QString& connectionString) {
    const TConnectionParams p = ParseConnectionString(connectionString);
    // A dangling link is an entry: it is neither followed nor replaced.
    return p.Engine == TDbEngine::SQLite && !SafeFile::entryExists(p.FileName);
}

TSetupDatabase::TSetupDatabase(const QString& connectionString, bool replaceFile)
    : FConnectionString(connectionString), FReplaceFile(replaceFile) {}

// The transaction is rolled back and the connection released before the stage, so the staged file
// is closed when the stage goes.
TSetupDatabase::~TSetupDatabase() {
    if (FConn) {
        rollbackQuietly(*FConn);
        FConn.reset();
    }
    FStage.reset();
}

void TSetupDatabase::open() {
    const TConnectionParams p = ParseConnectionString(FConnectionString);
    // Stages only for SQLite, and only when replacing or when nothing exists at the path;
    // PostgreSQL and an existing file are filled in place inside the transaction.
    if (p.Engine == TDbEngine::SQLite && (FReplaceFile || !SafeFile::entryExists(p.FileName))) {
        FFile = QDir::cleanPath(QDir::current().absoluteFilePath(p.FileName));
        const QString folder = QFileInfo(FFile).path();
        // A missing folder is reported as ENOENT before any stage is made.
        if (!QFileInfo(folder).isDir())
            throw EInOutError(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2")
                                  .arg(QDir::toNativeSeparators(p.FileName), SysErrorMessage(ENOENT)));
        FStage = std::make_unique<TSetupStage>(folder);
        const QString staged = FStage->path(QFileInfo(FFile).fileName());
        // Private: it will hold pupil data.
        const int fd = ::open(QFile::encodeName(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            throw EInOutError(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2")
                                  .arg(QDir::toNativeSeparators(p.FileName), SysErrorMessage(errno)));
        ::close(fd);
        // The connection names the staged file, so the target path stays untouched until commit.
        FConn = std::make_unique<TADOConnection>(QStringLiteral("Data Source=") + ConnectionStringValue(staged));
    } else {
        FConn = std::make_unique<TADOConnection>(FConnectionString);
    }
    FConn->Open();
    FConn->BeginTrans();
}

void TSetupDatabase::markInProgress(const QString& hostConnectionString, bool createdTables) {
    FConn->Execute(QStringLiteral("CREATE TABLE %1 (Hostdatenbank VARCHAR(1000) NOT NULL, Art VARCHAR(10) NOT NULL)").arg(kMarkTable));
    // A new file is marked Datei whatever createdTables says, since removing the file takes back
    // everything.
    RunStatement(*FConn, QStringLiteral("INSERT INTO %1 (Hostdatenbank, Art) VALUES (:Host, :Art)").arg(kMarkTable),
                 {{QStringLiteral("Host"), setupIdentity(hostConnectionString)},
                  {QStringLiteral("Art"), isNewFile() ? kMadeFile : createdTables ? kMadeTables : kMadeRows}});
}

void TSetupDatabase::commit() {
    // The statistics are gathered inside the transaction, so they are committed with the data.
    AnalyzeDatabase(*FConn);
    FConn->CommitTrans();
    if (!FStage) return;
    const QString staged = FStage->path(QFileInfo(FFile).fileName());
    // The connection is closed before the rename so the placed file is complete and no longer held
    // open.
    FConn.reset();
    FStage->place(staged, FFile);
}

void FinishSetupMark(const QString& connectionString) {
    TADOConnection conn(connectionString);
    // IF EXISTS lets the call repeat harmlessly after a run that already removed the mark.
    conn.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kMarkTable));
}

void RemoveSetupLeftoversBeside(const QString& connectionString) {
    const TConnectionParams p = ParseConnectionString(connectionString);
    if (p.Engine == TDbEngine::SQLite) TSetupStage::removeLeftovers(QFileInfo(QDir::current().absoluteFilePath(p.FileName)).path());
}

void RecoverInterruptedSetup(const QString& hostConnectionString, const QString& internConnectionString,
                             const std::function<bool(TADOConnection& host)>& hostDone) {
    RemoveSetupLeftoversBeside(hostConnectionString);
    if (!internConnectionString.isEmpty()) RemoveSetupLeftoversBeside(internConnectionString);
    // Without an internal database, or when its SQLite file is absent, there is no mark to act on.
    if (internConnectionString.isEmpty() || IsMissingSqliteFile(internConnectionString)) return;
    QString host, made;
    {
        TADOConnection intern(internConnectionString);
        if (!intern.GetTableNames().contains(kMarkTable, Qt::CaseInsensitive)) return;
        const TStatementResult mark = RunStatement(intern, QStringLiteral("SELECT Hostdatenbank, Art FROM %1").arg(kMarkTable));
        host = mark.Rows.value(0).value(0).toString();
        made = mark.Rows.value(0).value(1).toString();
    }
    // A mark naming another host belongs to another installation and is neither finished nor
    // undone.
    if (host != setupIdentity(hostConnectionString))
        throw EDatabaseError(QStringLiteral("Die Datenbank %1 stammt aus einer abgebrochenen Einrichtung mit der Host-Datenbank %2; "
                                            "derselbe Aufruf mit dieser Host-Datenbank räumt sie auf.")
                                 .arg(DatabaseDisplayName(internConnectionString), host));
    bool done = false;
    // A missing host SQLite file counts as not committed and is not opened, so no empty file is
    // created.
    if (!IsMissingSqliteFile(hostConnectionString)) {
        TADOConnection conn(hostConnectionString);
        done = hostDone(conn);
    }
    if (done) {
        FinishSetupMark(internConnectionString);
        return;
    }
    if (made == kMadeFile) {
        const QString file = ParseConnectionString(internConnectionString).FileName;
        // A file that is already gone counts as removed.
        if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT)
            throw EInOutError(QStringLiteral("Die Datei %1 einer abgebrochenen Einrichtung kann nicht entfernt werden: %2")
                                  .arg(QDir::toNativeSeparators(file), SysErrorMessage(errno)));
        return;
    }
    TADOConnection intern(internConnectionString);
    intern.BeginTrans();
    try {
        const std::vector<TTableDef>& tables = SchemaTables(TSchemaKind::Intern);
        const QStringList present = ExistingSchemaTables(intern, TSchemaKind::Intern);
        // Tables are visited in reverse schema order so that referencing tables go first. Those
        // the run created are dropped and those it filled are emptied, and the mark is dropped in
        // the same transaction so that recovery itself is all or nothing.
        for (auto t = tables.rbegin(); t != tables.rend(); ++t) {
            const QString name = QString::fromLatin1(t->Name);
            if (!present.contains(name)) continue;
            intern.Execute((made == kMadeTables ? QStringLiteral("DROP TABLE %1") : QStringLiteral("DELETE FROM %1")).arg(name));
        }
        intern.Execute(QStringLiteral("DROP TABLE %1").arg(kMarkTable));
        intern.CommitTrans();
    } catch (...) {
        rollbackQuietly(intern);
        throw;
    }
}
