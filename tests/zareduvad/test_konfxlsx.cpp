// The conference overview as an Excel workbook, from the command and from the
// window's tool button. The workbook is read back as what it is, a zip of XML
// parts (unzip -p): the sheet's cells and panes, the shared strings and the
// styles that give a cell its font colour, fill and wrapping.
#include "FakeDialogs.h"
#include "KonfWindowFixture.h"
#include "KonfSettings.h"
#include "SysErrors.h"
#include "TestSupport.h"
#include "Zareduvadform.h"

#include "DbTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include "Database.h"
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace testing_support;

namespace {

struct TXlsxCell {
    QString Text;
    QString FontColor;  // ARGB of the font colour, empty for the default
    QString FillColor;  // ARGB of a solid fill, empty without fill
    bool Wrap = false;
    bool Number = false;
};

struct TXlsx {
    QMap<QString, TXlsxCell> Cells;                 // by reference, "B2"
    QMap<QString, QString> Pane;                    // attributes of the sheet's pane
    QMap<int, QXmlStreamAttributes> Cols;           // by first column, from 1
    QString SheetName;
    QStringList SheetNames;
    bool Read = false;
};

QByteArray unzipPart(const QString& file, const QString& part) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

QString columnName(int c) {
    QString s;
    for (int n = c + 1; n > 0; n = (n - 1) / 26) s.prepend(QChar('A' + (n - 1) % 26));
    return s;
}
QString ref(int c, int r) { return columnName(c) + QString::number(r + 1); }

TXlsx readXlsx(const QString& file) {
    TXlsx x;
    const QByteArray sheet = unzipPart(file, "xl/worksheets/sheet1.xml");
    if (sheet.isEmpty()) return x;
    x.Read = true;

    QStringList strings;
    QXmlStreamReader ss(unzipPart(file, "xl/sharedStrings.xml"));
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == u"si") strings << QString();
        if (ss.isStartElement() && ss.name() == u"t") strings.last() += ss.readElementText();
    }

    struct Xf {
        int font = 0, fill = 0;
        bool wrap = false;
    };
    QStringList fontColors, fillColors;
    QList<Xf> xfs;
    QXmlStreamReader st(unzipPart(file, "xl/styles.xml"));
    QString section;
    while (!st.atEnd()) {
        st.readNext();
        if (!st.isStartElement()) continue;
        const auto n = st.name();
        if (n == u"fonts" || n == u"fills" || n == u"cellXfs" || n == u"cellStyleXfs" || n == u"dxfs") section = n.toString();
        else if (section == "fonts" && n == u"font") fontColors << QString();
        else if (section == "fonts" && n == u"color") fontColors.last() = st.attributes().value("rgb").toString();
        else if (section == "fills" && n == u"fill") fillColors << QString();
        else if (section == "fills" && n == u"fgColor") fillColors.last() = st.attributes().value("rgb").toString();
        else if (section == "cellXfs" && n == u"xf")
            xfs << Xf{st.attributes().value("fontId").toInt(), st.attributes().value("fillId").toInt(), false};
        else if (section == "cellXfs" && n == u"alignment") xfs.last().wrap = st.attributes().value("wrapText") == u"1";
    }

    QXmlStreamReader sh(sheet);
    QString cellRef, type;
    int style = 0;
    while (!sh.atEnd()) {
        sh.readNext();
        if (!sh.isStartElement()) continue;
        if (sh.name() == u"pane") {
            for (const QXmlStreamAttribute& a : sh.attributes()) x.Pane.insert(a.name().toString(), a.value().toString());
        } else if (sh.name() == u"col") {
            x.Cols.insert(sh.attributes().value("min").toInt(), sh.attributes());
        } else if (sh.name() == u"c") {
            cellRef = sh.attributes().value("r").toString();
            type = sh.attributes().value("t").toString();
            style = sh.attributes().value("s").toInt();
            TXlsxCell& cell = x.Cells[cellRef];
            const Xf xf = xfs.value(style);
            cell.FontColor = fontColors.value(xf.font);
            cell.FillColor = fillColors.value(xf.fill);
            cell.Wrap = xf.wrap;
        } else if (sh.name() == u"v") {
            const QString v = sh.readElementText();
            TXlsxCell& cell = x.Cells[cellRef];
            cell.Number = type.isEmpty();
            cell.Text = type == "s" ? strings.value(v.toInt()) : v;
        }
    }
    // The table is the first sheet; the statistics follow it.
    QXmlStreamReader wb(unzipPart(file, "xl/workbook.xml"));
    while (!wb.atEnd())
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == u"sheet")
            x.SheetNames << wb.attributes().value("name").toString();
    x.SheetName = x.SheetNames.value(0);
    return x;
}

// A cell's text with its line break taken out again: after a dash the break
// was added, in place of a blank it replaced the blank.
QString joined(const QString& s) { return QString(s).replace("-\n", "-").replace('\n', ' '); }

const QString kRed = "FFFF0000";
const QString kGrey = "FF808080";

QString systemText(int error) { return SysErrorMessage(error); }

QStringList entries(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

class KonfXlsxTest : public konf_testing::KonfTest {
protected:
    QStringList base(const QString& format, const QString& out) const {
        return {"export", "--db", hostConn, "--intern", internConn, "--school", QString::number(konf_testing::kSchule),
                "--class", "07a", "--section", "2024/25.1", "--format", format, "--out", out};
    }
    static QString folder(const QString& name) {
        const QString dir = tempDir() + "/" + name;
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        return dir;
    }
};

TEST_F(KonfXlsxTest, CommandWritesTheTableAsTheGridShowsIt) {
    const QString dir = folder("tabelle");
    const auto cells = konf_testing::RunConferenceCommand(base("cells", dir + "/07a.txt"));
    const auto r = konf_testing::RunConferenceCommand(base("xlsx", dir + "/07a.xlsx"));
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, "");
    const TXlsx x = readXlsx(dir + "/07a.xlsx");
    ASSERT_TRUE(x.Read);
    EXPECT_EQ(x.SheetName, "Klasse 07a");
    EXPECT_EQ(x.SheetNames, (QStringList{"Klasse 07a", "Statistik", "Notenwerte"}));

    // Every text of the table at its place, the same as the other formats write.
    int texts = 0;
    for (const QString& line : QString::fromUtf8(readFile(dir + "/07a.txt")).split('\n')) {
        const QStringList f = line.split('\t');
        if (f.size() != 4 || f.at(2).isEmpty() || f.at(0) == "caption" || f.at(0) == "label") continue;
        const QString at = ref(f.at(1).toInt(), f.at(0).toInt());
        EXPECT_EQ(joined(x.Cells.value(at).Text), f.at(2)) << at.toStdString();
        ++texts;
    }
    EXPECT_GT(texts, 50);

    // How the grid draws them: two lines, deficit red, no result grey.
    struct Look {
        const char* ref;
        const char* text;
        bool wrap;
        QString font, fill;
    } looks[] = {
        {"A1", "Name", false, "", "FFF0F0F0"},
        {"X1", "LB-\nGW", true, "", "FFF0F0F0"},       // a heading with a dash
        {"A4", "03. Zander, Anna (Wh.: 05,06)", false, "", "FFF0F0F0"},  // names on one line
        {"G2", "ER-\nPFA", true, "", ""},              // course and teacher
        {"S4", "AG-\nRobotik-ROB", true, "", ""},      // broken at the first dash only
        {"H2", "6", false, kRed, ""},
        {"P2", "5", false, kRed, ""},
        {"R4", "!4-", false, kRed, ""},                // one warning mark does not hide the deficit
        {"L4", "!2+", false, "", ""},
        {"N4", "*3", false, "", ""},
        {"T4", "2", false, "", ""},
        {"J2", "", false, "", ""},                     // a result without grade is no grey cell
        {"V4", "", false, "", ""},
        {"L2", "", false, "", kGrey},                  // Adler takes no D
        {"H3", "", false, "", kGrey},                  // Meier has no results at all
        {"AC4", "Gut", false, "", ""},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.ref);
        const TXlsxCell c = x.Cells.value(l.ref);
        EXPECT_EQ(c.Text, QString::fromUtf8(l.text));
        EXPECT_EQ(c.Wrap, l.wrap);
        EXPECT_EQ(c.FontColor, l.font);
        EXPECT_EQ(c.FillColor, l.fill);
    }
    // Hours are numbers a sheet can add up.
    EXPECT_TRUE(x.Cells.value("B4").Number);
    EXPECT_EQ(x.Cells.value("B4").Text, "12");

    // Name column and heading row stay in view.
    EXPECT_EQ(x.Pane.value("xSplit"), "1");
    EXPECT_EQ(x.Pane.value("ySplit"), "1");
    EXPECT_EQ(x.Pane.value("topLeftCell"), "B2");
    EXPECT_EQ(x.Pane.value("state"), "frozen");
    // Without a grid every column fits its texts: the names are the widest.
    ASSERT_EQ(x.Cols.size(), 31);
    for (int c = 2; c <= 31; ++c) {
        EXPECT_LT(x.Cols.value(c).value("width").toDouble(), x.Cols.value(1).value("width").toDouble()) << c;
        EXPECT_NE(x.Cols.value(c).value("hidden"), u"1") << c;
    }
    EXPECT_GT(x.Cols.value(29).value("width").toDouble(), x.Cols.value(2).value("width").toDouble());  // "ZeugnisBem."
}

// In points display a grade is red when its grade is a deficit, whatever the points look like.
// A text that holds "_xHHHH_" reads back as written, not as the character
// Excel would make of it.
TEST_F(KonfXlsxTest, ALiteralEscapeOfExcelReadsBackAsWritten) {
    const QString dir = folder("escape");
    const auto cells = konf_testing::RunConferenceCommand(base("cells", dir + "/07a.txt"));
    ASSERT_EQ(cells.Code, 0) << cells.Err.toStdString();
    int remarkCol = -1;
    for (const QString& line : QString::fromUtf8(readFile(dir + "/07a.txt")).split('\n')) {
        const QStringList f = line.split('\t');
        if (f.size() == 4 && f.at(0) == "0" && f.at(2).startsWith("ZeugnisBem")) remarkCol = f.at(1).toInt();
    }
    ASSERT_GT(remarkCol, 0);
    const QString text = "Code _x0041_ und _X00e4_ bleiben";
    QStringList args = base("xlsx", dir + "/07a.xlsx") << "--remark" << QStringLiteral("1,%1=%2").arg(remarkCol).arg(text);
    args[0] = "edit";
    const auto r = konf_testing::RunConferenceCommand(args);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // As Excel reads a shared string: every _xHHHH_ is the character HHHH.
    QString read = readXlsx(dir + "/07a.xlsx").Cells.value(ref(remarkCol, 1)).Text;
    static const QRegularExpression escape("_x([0-9A-Fa-f]{4})_");
    for (QRegularExpressionMatch m = escape.match(read); m.hasMatch(); m = escape.match(read, m.capturedStart() + 1))
        read.replace(m.capturedStart(), m.capturedLength(), QChar(char16_t(m.captured(1).toUShort(nullptr, 16))));
    EXPECT_EQ(joined(read).trimmed(), text);
}

// A full disk while the library packs the workbook: one German message, none
// of the library's own English "[ERROR]" lines.
TEST_F(KonfXlsxTest, AFullDiskIsSaidInGermanOnly) {
    if (geteuid() != 0) GTEST_SKIP() << "braucht ein eigenes kleines Dateisystem (root)";
    const QString dir = folder("voll");
    const QString out = dir + "/07a.xlsx";
    QProcess p;
    p.start("unshare", QStringList{"-m", "sh", "-c", "mount -t tmpfs -o size=4k tmpfs \"$1\" && shift && exec \"$@\"", "sh", dir,
                                   VELTRA_BIN_DIR "/veltra", "conference"} +
                           base("xlsx", out));
    p.waitForFinished(60000);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("Die Datei " + out + " kann nicht geschrieben werden: ")) << err.toStdString();
    EXPECT_FALSE(err.contains("[ERROR]")) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
}

TEST_F(KonfXlsxTest, PointsAreRedWhenTheirGradeIsADeficit) {
    const QString dir = folder("punkte");
    const auto r = konf_testing::RunConferenceCommand(base("xlsx", dir + "/07a.xlsx") << "--points");
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const TXlsx x = readXlsx(dir + "/07a.xlsx");
    struct Case {
        const char* ref;
        const char* text;
        bool red;
    } cases[] = {
        {"H2", "0", true},     // 6
        {"P2", "2", true},     // 5
        {"H4", "5", false},    // 4
        {"R4", "!4", true},    // 4-
        {"L4", "!12", false},  // 2+
        {"N4", "*8", false},   // 3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(x.Cells.value(c.ref).Text, c.text) << c.ref;
        EXPECT_EQ(x.Cells.value(c.ref).FontColor == kRed, c.red) << c.ref;
    }
}

// On a German desktop printf writes "0,7": the sheet's widths and margins must
// still be numbers a spreadsheet program reads.
TEST_F(KonfXlsxTest, NumbersInTheSheetIgnoreTheDesktopLocale) {
    const QString dir = folder("deutsch");
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "./run setup erzeugt die Locale de_DE.UTF-8";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the fixture really is German
    const auto r = konf_testing::RunConferenceCommand(base("xlsx", dir + "/07a.xlsx"));
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString sheet = QString::fromUtf8(unzipPart(dir + "/07a.xlsx", "xl/worksheets/sheet1.xml"));
    static const QRegularExpression number(QStringLiteral("\\b(width|left|right|top|bottom|header|footer)=\"([^\"]*)\""));
    int seen = 0;
    for (auto m = number.globalMatch(sheet); m.hasNext();) {
        const auto hit = m.next();
        bool ok = false;
        hit.captured(2).toDouble(&ok);
        EXPECT_TRUE(ok) << hit.captured(0).toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 10);
}

// With alternating grade columns every second one is pale green; grey still marks a missing result.
TEST_F(KonfXlsxTest, AlternatingGradeColumnsArePaleGreen) {
    TKonfSettings s;
    s.SpaltenFaerben = true;
    SaveKonfSettings(kZareduvadRegBasis, s);
    const QString dir = folder("gefaerbt");
    const auto r = konf_testing::RunConferenceCommand(base("xlsx", dir + "/07a.xlsx"));
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const TXlsx x = readXlsx(dir + "/07a.xlsx");
    const QString green = "FFC0DCC0";
    struct Case {
        const char* ref;
        QString fill, font;
    } cases[] = {
        {"H2", green, kRed},  // column 7
        {"J2", "", ""},       // column 9
        {"T4", green, ""},    // column 19
        {"L2", kGrey, ""},    // column 11, no result
        {"G2", "", ""},       // a course column
    };
    for (const Case& c : cases) {
        EXPECT_EQ(x.Cells.value(c.ref).FillColor, c.fill) << c.ref;
        EXPECT_EQ(x.Cells.value(c.ref).FontColor, c.font) << c.ref;
    }
}

// The output checks of the other formats hold: no file is replaced unasked, and
// a failed write leaves nothing behind.
TEST_F(KonfXlsxTest, ExistingFileIsReplacedOnlyWithOverwrite) {
    const QString dir = folder("vorhanden");
    const QString out = dir + "/07a.xlsx";
    writeFile(out, "alt");
    auto r = konf_testing::RunConferenceCommand(base("xlsx", out));
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, "Die Datei " + out + " besteht bereits; --overwrite ersetzt sie.\n");
    EXPECT_EQ(readFile(out), "alt");
    r = konf_testing::RunConferenceCommand(base("xlsx", out) << "--overwrite");
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(readXlsx(out).Cells.value("A1").Text, "Name");
    EXPECT_EQ(entries(dir), QStringList{"07a.xlsx"});

    r = konf_testing::RunConferenceCommand(base("xlsx", dir + "/fehlt/07a.xlsx"));
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, "Die Datei " + dir + "/fehlt/07a.xlsx kann nicht geschrieben werden: " + systemText(ENOENT) + "\n");

    // More than a cell of a workbook holds (a remark another program stored; entry
    // takes no more than 4000 characters): the library refuses it after the
    // temporary file was made, which goes again.
    const auto setRemark = [&](const QString& text) {
        TADOConnection con(hostConn);
        TADOCommand cmd(&con);
        cmd.SetCommandText("UPDATE SchuelerLernabschnittsdaten SET ZeugnisBem=:T WHERE ID=1001");
        cmd.ParamByName("T").SetValue(text);
        cmd.Execute();
    };
    const QString stored = konf_testing::Rows(hostConn, "SELECT ZeugnisBem FROM SchuelerLernabschnittsdaten WHERE ID=1001").value(0);
    setRemark(QString(32768, 'x'));
    r = konf_testing::RunConferenceCommand(base("xlsx", dir + "/lang.xlsx"));
    setRemark(stored);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, "Die Datei " + dir + "/lang.xlsx kann nicht geschrieben werden: Zelle 3,28: " +
                         QString::fromUtf8("Ein Text ist länger als die 32767 Zeichen einer Excel-Zelle\n"));
    EXPECT_EQ(entries(dir), QStringList{"07a.xlsx"});

    r = konf_testing::RunConferenceCommand(QStringList(base("xls", out)));
    EXPECT_EQ(r.Code, 2);
    EXPECT_TRUE(r.Err.startsWith("Unbekanntes Format \"xls\" (cells, csv oder xlsx).")) << r.Err.toStdString();
}

// The host program in a process of its own, where QuaZip is loaded before the
// plug-in: an edited table is written, and a folder it may not write into is
// named with the reason (as root that folder is mounted read-only, since
// permission bits do not stop root).
TEST_F(KonfXlsxTest, HostWritesAnEditedTableAndNamesAFolderItMayNotWrite) {
    const QString written = folder("host") + "/07a.xlsx";
    QStringList editArgs = QStringList{"conference"} + base("xlsx", written) << "--set" << "3,11=5";
    editArgs[1] = "edit";
    QProcess edit;
    edit.start(VELTRA_BIN_DIR "/veltra", editArgs);
    edit.waitForFinished(60000);
    EXPECT_EQ(edit.exitCode(), 0) << edit.readAllStandardError().toStdString();
    const TXlsx x = readXlsx(written);
    EXPECT_EQ(x.Cells.value("L4").Text, "5");
    EXPECT_EQ(x.Cells.value("L4").FontColor, kRed);

    const QString dir = folder("schreibgeschuetzt");
    const QString out = dir + "/07a.xlsx";
    QProcess p;
    const QStringList args = QStringList{"conference"} + base("xlsx", out);
    if (geteuid() == 0) {
        p.start("unshare", QStringList{"-m", "sh", "-c",
                                       "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" && shift && exec \"$@\"",
                                       "sh", dir, VELTRA_BIN_DIR "/veltra"} +
                               args);
    } else {
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        p.start(VELTRA_BIN_DIR "/veltra", args);
    }
    p.waitForFinished(60000);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString reason = geteuid() == 0 ? systemText(EROFS) : systemText(EACCES);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardError()), "Die Datei " + out + " kann nicht geschrieben werden: " + reason + "\n");
    EXPECT_EQ(entries(dir), QStringList{});
}

class KonfXlsxWindowTest : public konf_testing::KonfWindowTest {
protected:
    // Leaves the window without saving what was typed.
    void closeUnsaved(TfrmZareduvad& f) {
        dialogs->answer(mrNo);
        f.btnBeenden->click();
        EXPECT_EQ(dialogs->texts(), QStringList{"Klasse 07a: Änderungen in die DB übernehmen?"});
        dialogs->shown.clear();
    }
};

// What is on the screen goes into the file: a grade still being typed, a hidden
// column, the widths the user gave.
TEST_F(KonfXlsxWindowTest, ToolButtonSavesTheGridWithItsUnsavedEdit) {
    auto f = open();
    EXPECT_EQ(f->btnExcel->toolTip(), "Übersicht als Excel-Datei speichern");
    Screenshot(*f, "konferenz_excel");
    f->DataGrid1->SetColWidths(3, -1);
    f->DataGrid1->SetColWidths(28, 180);
    // "!2+" of Zander in D becomes a 5, the editor still open.
    const QRect cell = f->DataGrid1->CellRect(11, 3);
    QTest::mouseClick(f->DataGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(f->DataGrid1, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "5");

    const QString dir = tempDir() + "/fenster";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    dialogs->answerText(dir + "/uebersicht");  // the extension is added
    f->btnExcel->click();
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown.at(0).kind, "save");
    EXPECT_EQ(dialogs->shown.at(0).caption, "Übersicht als Excel-Datei speichern");
    EXPECT_EQ(dialogs->shown.at(0).text, "Konferenz_07a_2024_25.1.xlsx");
    dialogs->shown.clear();

    const TXlsx x = readXlsx(dir + "/uebersicht.xlsx");
    ASSERT_TRUE(x.Read);
    EXPECT_EQ(x.Cells.value("L4").Text, "5");
    EXPECT_EQ(x.Cells.value("L4").FontColor, kRed);
    EXPECT_EQ(x.Cells.value("R4").FontColor, kRed);
    EXPECT_EQ(x.Cells.value("L2").FillColor, kGrey);
    EXPECT_EQ(x.Pane.value("topLeftCell"), "B2");
    // Excel keeps a width in characters of its standard font, (pixels - 5) / 7,
    // and stores it with the padding of 0.7109375 it adds itself.
    auto excelWidth = [](int pixels) { return (pixels - 5) / 7.0 + 0.7109375; };
    EXPECT_NEAR(x.Cols.value(1).value("width").toDouble(), excelWidth(f->DataGrid1->ColWidths(0)), 0.01);
    EXPECT_NEAR(x.Cols.value(29).value("width").toDouble(), excelWidth(180), 0.01);
    EXPECT_EQ(x.Cols.value(4).value("hidden"), u"1");
    EXPECT_NE(x.Cols.value(5).value("hidden"), u"1");
    closeUnsaved(*f);
}

TEST_F(KonfXlsxWindowTest, FailedSaveSaysWhatAndWhyAndCancelWritesNothing) {
    auto f = open();
    const QString dir = tempDir() + "/fenster-fehler";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    dialogs->answerCancel();
    f->btnExcel->click();
    EXPECT_EQ(dialogs->shown.size(), 1);
    dialogs->shown.clear();
    EXPECT_EQ(entries(dir), QStringList{});

    const QString out = dir + "/fehlt/07a.xlsx";
    dialogs->answerText(out);
    f->btnExcel->click();
    ASSERT_EQ(dialogs->shown.size(), 2) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(dialogs->shown.at(1).type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs->shown.at(1).text, "Die Übersicht der Klasse 07a konnte nicht als Excel-Datei gespeichert werden.\n"
                                         "Die Datei " + out + " kann nicht geschrieben werden: " + systemText(ENOENT));
    dialogs->shown.clear();

    // A folder chosen as the file.
    const QString folder = dir + "/mappe.xlsx";
    QDir().mkpath(folder);
    dialogs->answerText(folder);
    f->btnExcel->click();
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown.at(1).text, "Die Übersicht der Klasse 07a konnte nicht als Excel-Datei gespeichert werden.\n" +
                                             folder + " ist ein Verzeichnis, keine Datei.");
    dialogs->shown.clear();
    EXPECT_EQ(entries(dir), QStringList{});
    f->btnBeenden->click();
}

}  // namespace
