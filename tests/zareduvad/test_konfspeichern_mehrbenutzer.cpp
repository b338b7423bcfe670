// Saving with several users and with faults in the middle of a save: two
// processes saving the same class, new keys made at the same moment, a writer
// holding the SQLite lock, a read-only file, a full disk and a PostgreSQL
// server restarted during the save. A save either commits what it could write
// and names what it left, or says that nothing was saved and leaves the
// database exactly as it was.
#include "Database.h"
#include "DbTestSupport.h"
#include "KonfFixture.h"
#include "Konferenz.h"
#include "TestSupportCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace {

class KonfMehrbenutzerTest : public konf_testing::KonfTest {
protected:
    void SetUp() override {
        KonfTest::SetUp();
        if (IsSkipped()) return;
        konf_testing::CreateSchool(host, intern);
    }

    std::unique_ptr<TKonferenz> load(const QString& klasse = QStringLiteral("07a"), const QString& conn = {}) {
        auto k = std::make_unique<TKonferenz>(conn.isEmpty() ? host : conn, intern, tempDir(), konf_testing::kSchule);
        k->OnMessage = [](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
        k->InitZareduvad();
        k->LoadSettings();
        if (!k->LoadKlasse(klasse, 2024, 1)) return nullptr;
        return k;
    }

    konf_testing::TCommandResult edit(const QStringList& extra, const QString& klasse = QStringLiteral("07a")) {
        static int n = 0;
        return konf_testing::RunConferenceCommand(
            QStringList{"edit", "--db", host, "--intern", intern, "--school", QString::number(konf_testing::kSchule), "--class",
                        klasse, "--section", "2024/25.1", "--format", "cells", "--out",
                        tempDir() + QStringLiteral("/mehr%1.txt").arg(++n)} +
            extra);
    }

    QStringList rows(const QString& sql, const QString& conn = {}) { return konf_testing::Rows(conn.isEmpty() ? host : conn, sql); }
    // Everything a save may touch, to compare before and after.
    QStringList everything(const QString& conn = {}) {
        return rows("SELECT ID, NotenKrz, Warnung FROM SchuelerLeistungsdaten ORDER BY ID", conn) +
               rows("SELECT ID, SumFehlstd, SumFehlstdU, AV_Leist, VersetzungKrz, ZeugnisBem FROM SchuelerLernabschnittsdaten "
                    "ORDER BY ID",
                    conn) +
               rows("SELECT ID, Abschnitt_ID, LELS, ASV FROM SchuelerLD_PSFachBem ORDER BY ID", conn) +
               rows("SELECT Abschnitt_ID, Fach_ID, Kursart FROM SchuelerZuweisungen ORDER BY Abschnitt_ID, Fach_ID", conn);
    }

    // The SQLite file of the host database.
    QString hostFile() const { return ParseConnectionString(host).FileName; }

    QString host, intern;
};

// Inside a child of together(): the pipe ends of the barrier.
int barrierFds[2] = {-1, -1};

// Runs each body in a process of its own. Each loads, calls barrier() and then
// saves; the barrier lets all of them go at the same moment. Returns the exit codes.
std::vector<int> together(const std::vector<std::function<int()>>& bodies) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return {};
    barrierFds[0] = go[0];
    barrierFds[1] = ready[1];
    std::vector<pid_t> children;
    for (const auto& body : bodies) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(body());
        children.push_back(pid);
    }
    char c = 0;
    for (size_t i = 0; i < children.size(); ++i)
        if (::read(ready[0], &c, 1) != 1) break;
    const std::string release(children.size(), 'x');
    const bool released = ::write(go[1], release.data(), release.size()) == ssize_t(release.size());
    std::vector<int> codes;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        codes.push_back(!released ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
    return codes;
}

bool barrier() {
    char c = 'r';
    return ::write(barrierFds[1], &c, 1) == 1 && ::read(barrierFds[0], &c, 1) == 1;
}

// A save in a child: its messages go to stderr, the code tells whether all was saved.
int saveInChild(TKonferenz& k) {
    if (!barrier()) return 4;
    const TKonfSaveResult r = k.Saver().SaveLeistungsdaten();
    for (const QString& m : r.Messages()) std::fprintf(stderr, "%s\n", qPrintable(m));
    return r.Complete() ? 0 : 1;
}

TEST_F(KonfMehrbenutzerTest, ASecondUsersSaveIsKeptAndATrueConflictIsReported) {
    auto k = load();
    ASSERT_TRUE(k);
    // A subject teacher saves Adler's M while the class is open here.
    const auto other = edit({"--set", "1,15=4", "--save"});
    ASSERT_EQ(other.Code, 0) << other.Err.toStdString();
    // Here Zander's D and hours change; Adler's M stays as loaded and is not written back.
    k->Rules().TextChanged(11, 3, "!1");
    k->Rules().TextChanged(1, 3, "20");
    TKonfSaveResult saved = k->Saver().SaveLeistungsdaten();
    EXPECT_TRUE(saved.Complete()) << saved.Messages().join('\n').toStdString();
    EXPECT_EQ(saved.Summary(), "Gespeichert: 1 Schüler, 2 Änderungen");
    EXPECT_TRUE(rows("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5101").contains("4"));
    EXPECT_TRUE(rows("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5001").contains("1"));

    // Now both change Zander's D: the other one saves first.
    ASSERT_EQ(edit({"--set", "3,11=!2", "--save"}).Code, 0);
    k->Rules().TextChanged(11, 3, "!3");
    k->Rules().TextChanged(2, 3, "5");
    saved = k->Saver().SaveLeistungsdaten();
    EXPECT_FALSE(saved.Complete());
    EXPECT_EQ(saved.Konflikte, QStringList({"Die Note in D von Zander, Anna wurde inzwischen geändert (geladen 1, jetzt 2, "
                                            "Ihre Eingabe 3) und nicht gespeichert."}));
    EXPECT_EQ(saved.Aenderungen, 1);  // the unexcused hours
    EXPECT_TRUE(rows("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5001").contains("2"));
    EXPECT_EQ(rows("SELECT SumFehlstd, SumFehlstdU FROM SchuelerLernabschnittsdaten WHERE ID=1001"), QStringList({"20|5"}));
    // Saving again without a reload still leaves the other user's grade alone.
    saved = k->Saver().SaveLeistungsdaten();
    EXPECT_EQ(saved.Konflikte.size(), 1);
    EXPECT_TRUE(rows("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5001").contains("2"));
}

// Two processes save the same class at the same moment: changes of different
// cells both survive; the same cell changed by both is one save and one conflict.
TEST_F(KonfMehrbenutzerTest, TwoProcessesSavingTheSameClassAtOnce) {
    auto process = [this](int col, int row, const QString& text) {
        return [=, this]() -> int {
            auto k = load();
            if (!k) return 3;
            k->Rules().TextChanged(col, row, text);
            return saveInChild(*k);
        };
    };
    for (int round = 0; round < 3; ++round) {
        const QString a = QString::number(1 + round), b = QString::number(2 + round);
        // Zander's D and Adler's M.
        EXPECT_EQ(together({process(11, 3, "!" + a), process(15, 1, b)}), std::vector<int>({0, 0})) << round;
        EXPECT_TRUE(rows("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5001").contains(a)) << round;
        EXPECT_TRUE(rows("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5101").contains(b)) << round;
    }
    // Both change the same grade from the same load: one wins, the other is told and exits 1.
    std::vector<int> codes = together({process(15, 1, "5"), process(15, 1, "6")});
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, std::vector<int>({0, 1}));
    const QStringList m = rows("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5101");
    EXPECT_TRUE(m == QStringList{"5"} || m == QStringList{"6"}) << m.join(',').toStdString();
}

// Two saves that both make a remark record at the same moment (different
// classes, and the same pupil in two columns) both succeed.
TEST_F(KonfMehrbenutzerTest, NewRemarkKeysAtTheSameMomentDoNotCollide) {
    auto probe07a = load(QStringLiteral("07a")), probeEF = load(QStringLiteral("EF"));
    ASSERT_TRUE(probe07a && probeEF);
    const int aue07a = probe07a->AUECol(), asv07a = probe07a->ASVCol(), aueEF = probeEF->AUECol();
    probe07a.reset();
    probeEF.reset();
    auto process = [this](const QString& klasse, int col, const QString& text) {
        return [=, this]() -> int {
            auto k = load(klasse);
            if (!k) return 3;
            k->Rules().SetRemark(col, 1, text);
            return saveInChild(*k);
        };
    };
    // Row 1 of 07a (Adler) and of EF (Elf) have no remark record yet.
    EXPECT_EQ(together({process("07a", aue07a, "Adler AUE"), process("EF", aueEF, "Elf AUE"),
                        process("07a", asv07a, "Adler ASV")}),
              std::vector<int>({0, 0, 0}));
    EXPECT_EQ(rows("SELECT Abschnitt_ID, LELS, ASV FROM SchuelerLD_PSFachBem ORDER BY Abschnitt_ID"),
              QStringList({"1001|Lern|{\\rtf1\\ansi Sozial}", "1002|Adler AUE|Adler ASV", "1006|Elf AUE|null"}));
    EXPECT_EQ(rows("SELECT COUNT(DISTINCT ID), COUNT(*) FROM SchuelerLD_PSFachBem"), QStringList({"3|3"}));
}

// Two users save different values of one class at the same moment, round after
// round: one makes a remark record and changes a pupil's hours, the other changes
// the same pupil's other hours and writes that pupil's existing remark record.
// Both keep every change (no save may lock the remark table while holding rows).
TEST_F(KonfMehrbenutzerTest, TwoUsersOneMakingARemarkRecordBothKeepTheirChanges) {
    auto probe = load();
    ASSERT_TRUE(probe);
    const int aue = probe->AUECol(), asv = probe->ASVCol();
    probe.reset();
    TADOConnection con(host);
    for (int round = 0; round < 50; ++round) {
        const QString n = QString::number(round), hours = QString::number(40 + round),
                      unexcused = QString::number(1 + round % 9);
        const auto maker = [&, this]() -> int {
            auto k = load();
            if (!k) return 3;
            k->Rules().SetRemark(aue, 1, "Adler " + n);  // Adler has no remark record
            k->Rules().TextChanged(1, 3, hours);         // Zander's hours
            return saveInChild(*k);
        };
        const auto writer = [&, this]() -> int {
            auto k = load();
            if (!k) return 3;
            k->Rules().TextChanged(2, 3, unexcused);     // Zander's unexcused hours
            k->Rules().SetRemark(asv, 3, "Zander " + n);  // in Zander's existing record
            return saveInChild(*k);
        };
        ASSERT_EQ(together({maker, writer}), std::vector<int>({0, 0})) << "Runde " << round;
        ASSERT_EQ(rows("SELECT SumFehlstd, SumFehlstdU FROM SchuelerLernabschnittsdaten WHERE ID=1001"),
                  QStringList({hours + "|" + unexcused}))
            << "Runde " << round;
        ASSERT_EQ(rows("SELECT LELS FROM SchuelerLD_PSFachBem WHERE Abschnitt_ID=1002"), QStringList({"Adler " + n})) << "Runde " << round;
        ASSERT_EQ(rows("SELECT ASV FROM SchuelerLD_PSFachBem WHERE Abschnitt_ID=1001"), QStringList({"Zander " + n})) << "Runde " << round;
        // The next round makes Adler's record anew.
        con.Execute(QStringLiteral("DELETE FROM SchuelerLD_PSFachBem WHERE Abschnitt_ID=1002"));
    }
}

// Another session holds a row the save writes, in a transaction it leaves open:
// the save gives up after the lock wait, says so and writes nothing, also not
// the row it wrote before.
TEST_F(KonfMehrbenutzerTest, ARowHeldByAnotherSessionEndsTheSaveWithinTheBound) {
    const QStringList before = everything();
    TADOConnection holder(host);
    holder.BeginTrans();
    holder.Execute(QStringLiteral("UPDATE SchuelerLeistungsdaten SET Warnung=Warnung WHERE ID=5001"));  // Zander's D
    QElapsedTimer t;
    t.start();
    const auto r = edit({"--set", "1,15=4", "--set", "3,11=1", "--save"});
    const qint64 waited = t.elapsed();
    holder.RollbackTrans();
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err.trimmed(), "Die Daten sind gerade von einem anderen Benutzer gesperrt; es wurde nichts gespeichert.");
    EXPECT_GE(waited, kDbLockWaitMs - 500);
    EXPECT_LT(waited, kDbLockWaitMs + 10000);
    EXPECT_EQ(everything(), before);
}

// A save PostgreSQL ends to break a deadlock is run once more, unseen, and
// completes; when the second try meets a deadlock too, the save ends with one
// German sentence and nothing written.
TEST_F(KonfMehrbenutzerTest, ASaveEndedByADeadlockIsRunOnceMore) {
    if (!db_testing::usePostgres()) GTEST_SKIP() << "Verklemmungen löst nur PostgreSQL auf.";
    struct TCase {
        int Deadlocks;
        const char* Adler;   // M, row 1: written before the other session's row
        const char* Zander;  // D, row 3: the row the other session holds
    };
    for (const TCase c : {TCase{1, "3", "4"}, TCase{2, "1", "6"}}) {
        SCOPED_TRACE(c.Deadlocks);
        const QStringList before = everything();
        auto k = load();
        ASSERT_TRUE(k);
        k->Rules().TextChanged(15, 1, c.Adler);
        k->Rules().TextChanged(11, 3, c.Zander);
        int go[2], held[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(held), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(go[1]);
            ::close(held[0]);
            // Takes Zander's D while the save holds Adler's M, then asks for Adler's M. It
            // waits longer than the save before looking for a deadlock: the save is ended.
            try {
                TADOConnection other(host);
                char ch = 0;
                for (int i = 0; i < c.Deadlocks; ++i) {
                    if (::read(go[0], &ch, 1) != 1) ::_exit(2);
                    other.BeginTrans();
                    other.Execute("SET LOCAL deadlock_timeout = '30s'");
                    other.Execute("UPDATE SchuelerLeistungsdaten SET NotenKrz='6' WHERE ID=5001");
                    if (::write(held[1], "h", 1) != 1) ::_exit(2);
                    other.Execute("UPDATE SchuelerLeistungsdaten SET NotenKrz='6' WHERE ID=5101");
                    other.RollbackTrans();
                    if (::write(held[1], "d", 1) != 1) ::_exit(2);
                }
            } catch (const Exception& e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
                ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(held[1]);
        int rowOfTry = 0, started = 0, ended = 0;
        const auto answer = [&](char expected) {
            char ch = 0;
            pollfd fd{held[0], POLLIN, 0};
            if (::poll(&fd, 1, 20000) != 1 || ::read(held[0], &ch, 1) != 1 || ch != expected)
                ADD_FAILURE() << "Die andere Sitzung antwortet nicht.";
        };
        k->OnProgressStart = [&](int, const QString&, TKonfProgress) {
            rowOfTry = 0;
            // The next try begins once the other session has ended its transaction: on a
            // busy machine it could otherwise take Adler's M first and deadlock once more.
            for (; ended < started; ++ended) answer('d');
        };
        k->OnProgressStep = [&] {
            // After Adler's row of a try, while the other session has deadlocks to give.
            if (++rowOfTry != 1 || started == c.Deadlocks) return;
            ++started;
            if (::write(go[1], "g", 1) != 1) ADD_FAILURE() << "Die andere Sitzung antwortet nicht.";
            answer('h');
        };
        const TKonfSaveResult saved = k->Saver().SaveLeistungsdaten();
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(go[1]);
        ::close(held[0]);
        EXPECT_EQ(started, c.Deadlocks);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (c.Deadlocks == 1) {
            EXPECT_TRUE(saved.Complete()) << saved.Messages().join('\n').toStdString();
            // Counted once: the two grades and Zander's warning mark, which the entry without "!" takes away.
            EXPECT_EQ(saved.Summary(), "Gespeichert: 2 Schüler, 3 Änderungen");
            EXPECT_EQ(rows("SELECT ID, NotenKrz, Warnung FROM SchuelerLeistungsdaten WHERE ID IN (5001, 5101) ORDER BY ID"),
                      QStringList({QStringLiteral("5001|%1|-").arg(c.Zander), QStringLiteral("5101|%1|-").arg(c.Adler)}));
        } else {
            EXPECT_EQ(saved.Messages().size(), 1);
            EXPECT_TRUE(saved.Aborted.startsWith("Es wurde nichts gespeichert: Fehler beim Schreiben in die Datenbank "))
                << saved.Aborted.toStdString();
            EXPECT_TRUE(saved.Aborted.contains("Gegenseitige Sperre mit einem anderen Benutzer")) << saved.Aborted.toStdString();
            EXPECT_EQ(everything(), before);
        }
    }
}

// Another writer holds SQLite's write lock for 2 s: the save waits for it and succeeds.
TEST_F(KonfMehrbenutzerTest, TheSaveWaitsForAWriterHoldingTheLock) {
    if (db_testing::usePostgres()) GTEST_SKIP() << "Die Schreibsperre der ganzen Datei gibt es nur bei SQLite.";
    auto k = load();
    ASSERT_TRUE(k);
    // A new remark record: the save reads the next key before it writes.
    k->Rules().SetRemark(k->AUECol(), 1, "Adler AUE");
    k->Rules().TextChanged(11, 3, "!1");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        TADOConnection con(host);
        con.BeginWriteTrans();
        con.Execute("UPDATE Schueler SET Name='Fremder' WHERE ID=107");
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        ::usleep(2000 * 1000);
        con.CommitTrans();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    QElapsedTimer t;
    t.start();
    const TKonfSaveResult saved = k->Saver().SaveLeistungsdaten();
    const qint64 waited = t.elapsed();
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(saved.Complete()) << saved.Messages().join('\n').toStdString();
    EXPECT_GE(waited, 1000);
    EXPECT_TRUE(rows("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5001").contains("1"));
    EXPECT_EQ(rows("SELECT Name FROM Schueler WHERE ID=107"), QStringList({"Fremder"}));
}

// A folder of its own on a small tmpfs; skipped when this system cannot mount one.
class TSmallDisk {
public:
    explicit TSmallDisk(const char* size) {
        if (!FDir.isValid()) return;
        FMounted = ::mount("tmpfs", FDir.path().toLocal8Bit().constData(), "tmpfs", 0,
                           (QByteArray("size=") + size).constData()) == 0;
    }
    ~TSmallDisk() {
        if (FMounted) ::umount2(FDir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }
    QString Path() const { return FDir.path(); }
    bool ReadOnly() {
        return ::mount("tmpfs", FDir.path().toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir FDir;
    bool FMounted = false;
};

// A copy of the host database in a folder of that disk.
QString copyInto(const QString& file, const QString& folder) {
    const QString target = QDir(folder).filePath(QStringLiteral("host.sqlite"));
    QFile::copy(file, target);
    return QStringLiteral("Data Source=") + target;
}

// A read-only file (SQLite) or a server that lets this session only read
// (PostgreSQL): one German sentence, the engine's text after it, exit 1.
TEST_F(KonfMehrbenutzerTest, AReadOnlyDatabaseGivesOneMessageAndExit1) {
    std::optional<TSmallDisk> disk;
    QString said;
    if (db_testing::usePostgres()) {
        TADOConnection admin(host);
        admin.Execute(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(ParseConnectionString(host).Database));
        said = QStringLiteral(": Die Verbindung darf die Datenbank nur lesen (cannot execute UPDATE in a read-only transaction)");
    } else {
        disk.emplace("4m");
        if (!disk->Mounted()) GTEST_SKIP() << "Kein tmpfs einzuhängen (mount braucht Root-Rechte): " << std::strerror(errno);
        host = copyInto(hostFile(), disk->Path());
        ASSERT_TRUE(disk->ReadOnly()) << std::strerror(errno);
        said = QStringLiteral("schreibgeschützt");
    }
    const QStringList before = everything();
    const auto r = edit({"--set", "3,11=1", "--set", "1,15=4", "--set", "1,1=3", "--save"});
    EXPECT_EQ(r.Code, 1);
    const QStringList lines = r.Err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << r.Err.toStdString();
    EXPECT_TRUE(lines.first().startsWith("Es wurde nichts gespeichert: Fehler beim ")) << r.Err.toStdString();
    EXPECT_TRUE(lines.first().contains(said)) << r.Err.toStdString();
    EXPECT_EQ(everything(), before);
}

TEST_F(KonfMehrbenutzerTest, AFullDiskLeavesTheDatabaseAsItWas) {
    if (db_testing::usePostgres()) GTEST_SKIP() << "Die volle Platte wird mit einer SQLite-Datei auf tmpfs geprüft.";
    TSmallDisk disk("2m");
    if (!disk.Mounted()) GTEST_SKIP() << "Kein tmpfs einzuhängen (mount braucht Root-Rechte): " << std::strerror(errno);
    host = copyInto(hostFile(), disk.Path());
    const QStringList before = everything();
    // Fill the disk up to 8 KiB: the first pages the save writes find no room.
    {
        QFile filler(QDir(disk.Path()).filePath("fueller"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - 8 * 1024)));
    }
    const QString big = QString(30000, QChar('a'));
    auto k = load(QStringLiteral("07a"), host);
    ASSERT_TRUE(k);
    k->Rules().TextChanged(11, 3, "1");
    k->Rules().TextChanged(15, 1, "4");
    for (int row : {1, 3})
        for (int col : {k->BemCol(), k->AUECol(), k->ASVCol()}) k->Rules().SetRemark(col, row, big + QString::number(col));
    const TKonfSaveResult saved = k->Saver().SaveLeistungsdaten();
    EXPECT_FALSE(saved.Complete());
    EXPECT_TRUE(saved.Aborted.startsWith("Es wurde nichts gespeichert: ")) << saved.Messages().join('\n').toStdString();
    EXPECT_TRUE(saved.Aborted.contains("Der Datenträger ist voll")) << saved.Aborted.toStdString();
    EXPECT_EQ(saved.Messages().size(), 1);
    k.reset();
    EXPECT_EQ(everything(), before);
}

// A throwaway PostgreSQL server of its own, so that it can be restarted.
class TPrivatePostgres {
public:
    TPrivatePostgres() {
        const QStringList bins = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (bins.isEmpty() || ::geteuid() != 0) return;
        FBin = "/usr/lib/postgresql/" + bins.last() + "/bin/";
        FDir = QDir::tempPath() + QStringLiteral("/veltra-pgr.%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(FDir);
        if (!run("chown", {"postgres", FDir}) ||
            !asServer("initdb", {"-D", FDir + "/data", "-A", "trust", "-U", "veltra", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"}))
            return;
        FStarted = pgCtl("start");
    }
    ~TPrivatePostgres() {
        if (FStarted) asServer("pg_ctl", {"-D", FDir + "/data", "-m", "immediate", "-w", "stop"});
        if (!FDir.isEmpty()) QDir(FDir).removeRecursively();
    }
    bool Started() const { return FStarted; }
    bool Restart() { return pgCtl("restart"); }
    QString Database(const QString& name) {
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "pgr_admin");
            admin.setHostName(FDir);
            admin.setPort(kPort);
            admin.setUserName("veltra");
            admin.setDatabaseName("postgres");
            if (admin.open()) QSqlQuery(admin).exec("CREATE DATABASE " + name);
        }
        QSqlDatabase::removeDatabase("pgr_admin");
        return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=veltra;Password=").arg(FDir).arg(kPort).arg(name);
    }

private:
    static constexpr int kPort = 54341;
    bool run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool asServer(const QString& tool, const QStringList& args) {
        return run("runuser", QStringList{"-u", "postgres", "--", FBin + tool} + args);
    }
    bool pgCtl(const QString& action) {
        return asServer("pg_ctl", {"-D", FDir + "/data", "-l", FDir + "/server.log", "-w", "-t", "60", "-m", "fast", "-o",
                                   QStringLiteral("-c listen_addresses= -k %1 -p %2 -F").arg(FDir).arg(kPort), action});
    }
    QString FBin, FDir;
    bool FStarted = false;
};

TEST_F(KonfMehrbenutzerTest, APostgresRestartDuringTheSaveLeavesTheDatabaseAsItWas) {
    if (!db_testing::usePostgres()) GTEST_SKIP() << "Der Neustart des Servers betrifft nur PostgreSQL.";
    TPrivatePostgres server;
    if (!server.Started()) GTEST_SKIP() << "Kein eigener PostgreSQL-Server zu starten (braucht Root und den Benutzer postgres).";
    host = server.Database("konf_host");
    intern = server.Database("konf_intern");
    konf_testing::FillSchool(host, intern);
    const QStringList before = everything();
    auto k = load();
    ASSERT_TRUE(k);
    k->Rules().TextChanged(15, 1, "4");  // Adler, row 1: written before the restart
    k->Rules().TextChanged(1, 1, "7");
    k->Rules().TextChanged(11, 3, "1");  // Zander, row 3: after it
    k->Rules().TextChanged(1, 3, "30");
    bool restarted = false;
    k->OnProgressStep = [&] {
        if (!restarted) restarted = server.Restart();
    };
    const TKonfSaveResult saved = k->Saver().SaveLeistungsdaten();
    ASSERT_TRUE(restarted);
    EXPECT_FALSE(saved.Complete());
    EXPECT_TRUE(saved.Aborted.startsWith("Es wurde nichts gespeichert: ")) << saved.Messages().join('\n').toStdString();
    k.reset();
    EXPECT_EQ(everything(), before);
}

}  // namespace
