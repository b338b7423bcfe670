/*
 * Tests of the installation settings: the scrambling of stored text, the database password read
 * from the registry store, and the connection strings and folders derived from the program folder
 * and an optional Admin.ini. Each test starts with a fresh registry store. An Admin.ini written by
 * a test is removed afterwards.
 */
#include "HostSettings.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace testing_support;

class HostSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { freshRegistry(); }
    // InstallationRecordWithAndWithoutAdminIni writes Admin.ini next to the binary; removing it
    // here keeps the later tests seeing no such file.
    void TearDown() override { QFile::remove(QCoreApplication::applicationDirPath() + "/Admin.ini"); }
};

TEST_F(HostSettingsTest, ScrambleIsSymmetricAndBytewise) {
    for (const QString& s : {QString("mirtol"), QString("x"), QString::fromUtf8("Paßwort€"), QString(40, 'a'), QString()})
        EXPECT_EQ(ScrambleText(ScrambleText(s)), s) << s.toStdString();
    const QString one = ScrambleText("a");
    const QString two = ScrambleText("ab");
    EXPECT_EQ(one.size(), 1);
    EXPECT_NE(one, "a");
    // The first character of "ab" scrambles like "a" alone, so the scrambling is bytewise and does
    // not chain.
    EXPECT_EQ(two.left(1), one);  // each position depends on itself only
    // Scrambled text is capped at 255 characters: 300 in give 255 out.
    EXPECT_EQ(ScrambleText(QString(300, 'z')).size(), 255);
}

// The default stands in for a missing or empty value and is never written:
// reading the password (at the conference library's load) leaves the store alone.
TEST_F(HostSettingsTest, PasswordDefaultStandsInForAMissingValueWithoutBeingWritten) {
    // The default password comes back when nothing is stored, and reading it must not create the
    // store file.
    EXPECT_EQ(GetDBPassword(), "mirtol");
    EXPECT_EQ(ReadHostSettings().InternConn.section("Password=", 1), "mirtol");
    EXPECT_FALSE(QFileInfo::exists(TRegistry::StoreFileName()));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\VelTRA2000", true));
    reg.WriteString("DBPWD", "");
    EXPECT_EQ(GetDBPassword(), "mirtol");
    reg.WriteString("DBPWD", ScrambleText("geheim"));
    EXPECT_EQ(GetDBPassword(), "geheim");
    // A value stored as an integer is read like a missing one, so the default returns.
    reg.WriteInteger("DBPWD", 3);  // wrong type: treated like a missing value
    EXPECT_EQ(GetDBPassword(), "mirtol");
}

TEST_F(HostSettingsTest, InstallationRecordWithAndWithoutAdminIni) {
    QCoreApplication::setApplicationName("Veltra");
    const THostSettings s = ReadHostSettings();
    const QString host = QCoreApplication::applicationDirPath() + "/";
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/";
    EXPECT_EQ(s.HostDir, host);
    EXPECT_EQ(s.AdminDir, host);
    // Without Admin.ini the admin folder is the program folder, and the report store lies under
    // the user's documents.
    EXPECT_EQ(s.ReportRegBase, "Software\\Veltra\\Reporting_Neu\\");
    EXPECT_EQ(s.ReportsConn, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + docs +
                                 "keytabs/reports.mdb;Persist Security Info=False;");
    EXPECT_EQ(s.ImpExpConn, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + host +
                                "keytabs/impexp.mdb;Persist Security Info=False;");
    EXPECT_TRUE(s.StatKueConn.contains("Data Source=" + host + "keytabs/statkue.mdb;"));
    EXPECT_EQ(s.InternConn, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + host +
                                "keytabs/veltraintern.mdb;Persist Security Info=False;Jet OLEDB:Database Password=mirtol");

    writeFile(host + "Admin.ini", "[Administration]\r\nAdminDir=/srv/veltra\r\n");
    const THostSettings withIni = ReadHostSettings();
    // A folder from Admin.ini gains a trailing slash; the import/export store follows it, while
    // the report store stays in the documents folder.
    EXPECT_EQ(withIni.AdminDir, "/srv/veltra/");
    EXPECT_TRUE(withIni.ImpExpConn.contains("Data Source=/srv/veltra/keytabs/impexp.mdb;"));
    EXPECT_TRUE(withIni.ReportsConn.contains("Data Source=" + docs));
}
