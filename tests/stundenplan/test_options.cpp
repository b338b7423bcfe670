/*
 * Checks TVeltraplanOptions against settings files: the defaults before any file is named, the
 * values taken once SetInifilename names a file, what SaveOptions writes, and how a reset context
 * reads it back. It also checks how the school data year and section are limited. The tables from
 * PlanOptionKeys and PlanStartTimeKeys give section, key, default, kind and whether a key is
 * saved, and both reading and saving follow them. The last test walks both tables to show that
 * every saved key comes back from its own key. Each test takes its options from the fixture's
 * context and writes its files under tempDir.
 */
#include "IniFile.h"
#include "PlanTestSupport.h"
#include "Codec1252.h"
#include "PlanOptionKeys.h"

using namespace testing_support;

TEST_F(PlanTest, DefaultsWithoutAndWithASettingsFile) {
    TVeltraplanOptions& o = context.Options();
    EXPECT_EQ(o.TageProWoche, 5);
    EXPECT_EQ(o.StundenProTag, 8);
    EXPECT_EQ(o.AktStunde(1), 0);
    EXPECT_EQ(o.optSMTP_Port, 25);
    EXPECT_FALSE(o.AutoAnzeige);
    const char* starts[] = {"07:45", "08:30", "09:30", "10:15", "11:15", "12:00", "13:00", "13:45"};
    // Start times are kept as fractions of a day, so multiplying by 86,400,000 ms gives
    // milliseconds since midnight. For example, 07:45 is 27,900,000 ms, about 0.3229 of a day.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(QTime::fromMSecsSinceStartOfDay(int(std::llround(o.optStundenbeginn[size_t(i)] * 86400000.0))).toString("hh:mm"), starts[i]);

    const QString ini = tempDir() + "/plan.ini";
    // The file uses CRLF line ends and holds "F\xfc" as a Windows-1252 byte, which must read back
    // as "Fünf". The letters a to g under PLANMERKER fill MerkerStr from index 1.
    writeFile(ini, "[SCHULE]\r\nSCHULNAME=Gymnasium\r\n[PLANMERKER]\r\na=Eins\r\nb=Zwei\r\nc=Drei\r\nd=Vier\r\ne=F\xfcnf\r\nf=Sechs\r\ng=Sieben\r\n"
                   "[AUFSICHTSORTE]\r\n1=Hof\r\n2=Halle\r\n[Anfangszeiten]\r\nStunde_2=08:40:00\r\n[DEPUTATE]\r\nGRUPPIERUNG=kopplung_zuerst\r\n");
    // After the file is read, TageProWoche, StundenProTag, AktStunde and the SMTP port differ from
    // the values above, although the file names none of these keys.
    o.SetInifilename(ini);
    EXPECT_EQ(o.TageProWoche, 6);
    EXPECT_EQ(o.StundenProTag, 20);
    EXPECT_EQ(o.AktStunde(1), 1);
    EXPECT_EQ(o.optSMTP_Port, 35);
    EXPECT_EQ(o.SchuleBez1, "Gymnasium");
    EXPECT_EQ(o.MerkerStr[1], "Eins");
    EXPECT_EQ(o.MerkerStr[5], "Fünf");
    EXPECT_EQ(o.AufsichtsOrte, (QStringList{"Hof", "Halle"}));
    // The grouping is given in lower case here and still sets KoppFirst; saving writes it in upper
    // case.
    EXPECT_TRUE(o.KoppFirst);
    EXPECT_EQ(QTime::fromMSecsSinceStartOfDay(int(std::llround(o.optStundenbeginn[1] * 86400000.0))).toString("hh:mm"), "08:40");
    // Only Stunde_2 is in the file, so period 3 keeps its default of 09:30.
    EXPECT_EQ(QTime::fromMSecsSinceStartOfDay(int(std::llround(o.optStundenbeginn[2] * 86400000.0))).toString("hh:mm"), "09:30");
    EXPECT_TRUE(o.VeltraUrlFilename.isEmpty());  // no host functions bound: nothing derived
}

TEST_F(PlanTest, PasswordsAreStoredEncipheredAndSettingsSurviveSaving) {
    const QByteArray cipher = VigenereEncode("geheim");
    EXPECT_NE(cipher, "geheim");
    // The first cipher byte is 'g' plus 'k' modulo 256: 103 + 107 = 210.
    EXPECT_EQ(uint8_t(cipher[0]), uint8_t(('g' + 'k') % 256));
    EXPECT_EQ(VigenereDecode(cipher), "geheim");

    const QString ini = tempDir() + "/save.ini";
    // The file is removed so that SetInifilename reads nothing and SaveOptions creates it.
    QFile::remove(ini);
    TVeltraplanOptions& o = context.Options();
    o.SetInifilename(ini);
    o.optPasswort = "geheim";
    o.SortDepu = true;  // the grouping is read only with sorting on
    o.KoppFirst = true;
    o.MerkerStr[2] = "Aufsicht";
    o.AufsichtsZeiten = {"1. Pause"};
    o.SaveOptions();
    IniFile check(ini);
    // The stored string is decoded as Windows-1252 when read, so encoding it again must give back
    // the raw cipher bytes.
    EXPECT_EQ(Codec1252::encode(check.ReadString("E_MAIL", "Passwort", "")), cipher);
    EXPECT_EQ(check.ReadString("DEPUTATE", "GRUPPIERUNG", ""), "KOPPLUNG_ZUERST");
    EXPECT_EQ(check.ReadString("PLANMERKER", "M2", ""), "Aufsicht");
    EXPECT_FALSE(check.ValueExists("AUFSICHT", "MAXAUFSICHT"));

    // With fresh options, the values checked below can only come from the saved file.
    context.ResetOptions();
    context.Options().SetInifilename(ini);
    EXPECT_EQ(context.Options().optPasswort, "geheim");
    EXPECT_EQ(context.Options().MerkerStr[2], "Aufsicht");
    EXPECT_EQ(context.Options().AufsichtsZeiten, QStringList{"1. Pause"});
    EXPECT_TRUE(context.Options().KoppFirst);
}

TEST_F(PlanTest, SchoolDataYearIsClampedToTheCurrentYear) {
    setClock(QDateTime(QDate(2015, 9, 1), QTime(8, 0)));
    // The clock is set to 1 Sep 2015. The year 2016 stays as it is, 1990 is raised to 2005, and
    // 2100 becomes 2015 with section 1. Section 7 is capped at 4.
    struct { int year, section; int wantYear, wantSection; } cases[] = {
        {2016, 2, 2016, 2}, {1990, 1, 2005, 1}, {2100, 2, 2015, 1}, {2015, 7, 2015, 4}};
    for (const auto& c : cases) {
        TSchulDaten d;
        d.Init();
        d.Schulnummer = 4711;
        d.Jahr = c.year;
        d.Abschnitt = c.section;
        context.Options().SchuldatenToOptions(d);
        EXPECT_EQ(context.Options().SchuleJahr, c.wantYear) << c.year;
        EXPECT_EQ(context.Options().SchuleAbschnitt, c.wantSection) << c.year;
    }
    // The school number passes through OptionsToSchuldaten unchanged.
    EXPECT_EQ(context.Options().OptionsToSchuldaten().Schulnummer, 4711);
}

// One table drives reading and writing: every written key is read back from
// the same section and key, and what was read is written back unchanged.
TEST_F(PlanTest, EveryWrittenSettingIsReadBackFromItsOwnKey) {
    // The ini file holds the cipher as text, so the cipher bytes are decoded as Windows-1252
    // before writing.
    const QString cipher = Codec1252::decode(VigenereEncode("geheim"));
    const QString in = tempDir() + "/table_in.ini", out = tempDir() + "/table_out.ini";
    QFile::remove(in);
    QFile::remove(out);
    QMap<QPair<QString, QString>, QString> written;
    {
        IniFile w(in);
        int n = 0;
        // n is shared by both tables, so every start time and every string value differs from the
        // others.
        for (const auto* table : {&PlanOptionKeys(), &PlanStartTimeKeys()})
            for (const TPlanOptionKey& k : *table) {
                const QVariant def = k.Default(context.Options());
                QString v;
                if (k.Key == "Passwort") v = cipher;
                else if (k.Key == "GRUPPIERUNG") v = "KOPPLUNG_ZUERST";
                else if (k.Key == "SORTIERUNG") v = "1";  // the grouping counts only with sorting on
                else if (k.Key.startsWith("Stunde_")) v = QStringLiteral("06:%1:00").arg(++n % 60, 2, 10, QLatin1Char('0'));
                else if (k.Kind == TPlanOptionKey::TKind::Number) v = def.toInt() == 1 ? "2" : "1";
                else if (k.Kind == TPlanOptionKey::TKind::Flag) v = def.toBool() ? "0" : "1";
                else v = QStringLiteral("W%1\\").arg(QChar(u'a' + ++n % 26));
                w.WriteString(k.Section, k.Key, v);
                written[{k.Section, k.Key}] = v;
            }
        w.UpdateFile();
    }
    TVeltraplanOptions& o = context.Options();
    o.SetInifilename(in);
    EXPECT_EQ(o.optPasswort, "geheim");
    EXPECT_TRUE(o.KoppFirst);
    // Nothing is read from the new name, so the options still hold what was read from in, and
    // SaveOptions writes exactly that.
    o.SetInifilename(out);  // a new file: nothing is read
    o.SaveOptions();
    IniFile check(out);
    for (const auto* table : {&PlanOptionKeys(), &PlanStartTimeKeys()})
        for (const TPlanOptionKey& k : *table) {
            const QString key = k.Section + "/" + k.Key;
            // A key marked as not saved must be missing from the written file.
            if (!k.Saved) {
                EXPECT_FALSE(check.ValueExists(k.Section, k.Key)) << key.toStdString();
                continue;
            }
            QString want = written[{k.Section, k.Key}];
            // SCHULFORM keeps two characters, so a written "Wc\" is expected back as "Wc".
            if (want.size() == 3 && want.endsWith('\\') && k.Key == "SCHULFORM") want.chop(1);  // cut to two characters
            EXPECT_EQ(check.ReadString(k.Section, k.Key, "<fehlt>"), want) << key.toStdString();
        }
}
