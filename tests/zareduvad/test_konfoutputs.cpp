// The conference's files as other programs read them: the CSV file (Python's
// csv module), the workbook (openpyxl) and the PDF (poppler's pdfinfo). The
// school of the fixture gets a pupil whose name Windows-1252 cannot hold and
// remarks that end in line breaks, as the host stores them.
#include "Database.h"
#include "KonfFixture.h"
#include "KonfOutput.h"
#include "KonfTable.h"
#include "PdfProbe.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace konf_testing;
using namespace testing_support;

namespace {

class KonfOutputsTest : public KonfTest {
protected:
    static void SetUpTestSuite() {
        KonfTest::SetUpTestSuite();
        TADOConnection host(hostConn);
        // Zander, Anna becomes Yılmaz, Ayşe: "ı" is not in Windows-1252, "ş" neither.
        host.Execute(QStringLiteral("UPDATE Schueler SET Name = 'Yılmaz', Vorname = 'Ayşe' WHERE ID = 101"));
        // The remark editor's RTF ends with its paragraph mark; a plain remark with CR LF.
        host.Execute(QStringLiteral("UPDATE SchuelerLernabschnittsdaten SET ZeugnisBem = "
                                    "'{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs16 Sie arbeitet\\par gut mit.\\par }' "
                                    "WHERE ID = 1001"));
        host.Execute(QStringLiteral("UPDATE SchuelerLD_PSFachBem SET LELS = 'Lernt gern.\r\n\r\n' WHERE ID = 7001"));
        host.Execute(QStringLiteral("UPDATE EigeneSchule SET Bezeichnung1 = 'Gesamtschule am See' WHERE SchulnrEigner = 300"));
    }

    static QStringList args(const QString& job) {
        return {job, "--db", hostConn, "--intern", internConn, "--school", "300", "--class", "07a", "--section", "2024/25.1"};
    }
    static QString fresh(const QString& name) {
        const QString path = QDir(tempDir()).filePath(name);
        QFile::remove(path);
        return path;
    }
    // The table as the command's "cells" format gives it: text by row and column.
    static QMap<QPair<int, int>, QString> cells() {
        const QString out = fresh("07a.txt");
        const auto r = RunConferenceCommand(args("export") << "--format" << "cells" << "--out" << out);
        EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
        QMap<QPair<int, int>, QString> t;
        for (const QString& line : QString::fromUtf8(readFile(out)).split('\n')) {
            const QStringList f = line.split('\t');
            if (f.size() != 4 || f.at(0) == "caption" || f.at(0) == "label" || f.at(0) == "size") continue;
            t.insert({f.at(0).toInt(), f.at(1).toInt()}, QString(f.at(2)).replace("\\r", "\r").replace("\\n", "\n"));
        }
        return t;
    }
    // Runs a Python script on a file; its standard output.
    static QString python(const QString& script, const QString& file) {
        QProcess p;
        p.start("/usr/bin/python3", {"-c", script, file});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// Windows-1252 stays the default and refuses, naming pupil, column and
// character, instead of writing "Y?lmaz"; UTF-8 writes every cell whole.
TEST_F(KonfOutputsTest, CsvRefusesWhatWindows1252CannotHoldAndWritesItWholeInUtf8) {
    const QString ansi = fresh("07a_ansi.csv");
    auto r = RunConferenceCommand(args("export") << "--format" << "csv" << "--out" << ansi);
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.startsWith("Die CSV-Datei " + ansi + " wurde nicht geschrieben: ")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("Yılmaz, Ayşe")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("in der Spalte Name")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("\"ı\" (U+0131)")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("--encoding utf-8")) << r.Err.toStdString();
    EXPECT_FALSE(QFile::exists(ansi));

    const QString utf8 = fresh("07a_utf8.csv");
    r = RunConferenceCommand(args("export") << "--format" << "csv" << "--encoding" << "utf-8" << "--out" << utf8);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(readFile(utf8).startsWith("\xEF\xBB\xBF"));
    const QJsonArray rows = QJsonDocument::fromJson(python("import csv, json, sys\n"
                                                           "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                                           "    print(json.dumps(list(csv.reader(f))))\n",
                                                           utf8)
                                                        .toUtf8())
                                .array();
    const auto table = cells();
    ASSERT_GT(rows.size(), 2);
    int compared = 0;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const auto [row, col] = it.key();
        QString expected = it.value();
        // The two ways a cell is kept from being read as something else by a spreadsheet.
        if (QRegularExpression("^[0-9]+-$").match(expected).hasMatch()) expected = "=\"" + expected + "\"";
        else if (!expected.isEmpty() && QString("=+-@").contains(expected.front())) expected.prepend('\'');
        EXPECT_EQ(rows.at(row).toArray().at(col).toString(), expected) << row << "," << col;
        ++compared;
    }
    EXPECT_GT(compared, 40);
    bool named = false;
    for (const QJsonValue& row : rows) named = named || row.toArray().at(0).toString().contains("Yılmaz, Ayşe");
    EXPECT_TRUE(named);

    // Wrong calls say what is possible.
    r = RunConferenceCommand(args("export") << "--format" << "csv" << "--encoding" << "latin9" << "--out" << fresh("x.csv"));
    EXPECT_EQ(r.Code, 2);
    EXPECT_TRUE(r.Err.contains("windows-1252 oder utf-8")) << r.Err.toStdString();
    r = RunConferenceCommand(args("export") << "--format" << "cells" << "--encoding" << "utf-8" << "--out" << fresh("x.txt"));
    EXPECT_EQ(r.Code, 2);
}

// A spreadsheet's special-number detection reads "2-" as -2: such a grade is
// written as a text formula, every other cell as it is.
TEST(KonfCsvCells, AGradeWithATrailingMinusStaysText) {
    TKonfTable t;
    t.Resize(6, 2);
    const char* texts[] = {"Name", "4-", "2+", "!4-", "-", "12-"};
    for (int c = 0; c < 6; ++c) t.Cell(c, 1).Text = QString::fromUtf8(texts[c]);
    const QString csv = QString::fromLatin1(KonfCsvBytes(t, TCsvEncoding::Windows1252));
    EXPECT_EQ(csv.split("\r\n").value(1), "Name,\"=\"\"4-\"\"\",2+,!4-,'-,\"=\"\"12-\"\"\"") << csv.toStdString();
    // The window's question names the character and where it stands; nothing to ask without one.
    EXPECT_EQ(CsvEncodingQuestion(t), "");
    t.Cell(0, 1).Text = "Ağa";
    const QString question = CsvEncodingQuestion(t);
    EXPECT_TRUE(question.startsWith("Der Eintrag von Ağa in der Spalte 0 enthält das Zeichen \"ğ\" (U+011F)")) << question.toStdString();
    EXPECT_THROW(KonfCsvBytes(t, TCsvEncoding::Windows1252), ECsvEncodingError);
    EXPECT_TRUE(KonfCsvBytes(t, TCsvEncoding::Utf8).contains("Ağa"));
}

// The breaks that end a stored remark (RTF's closing paragraph, a plain
// text's CR LF) are no part of the text in any output; inner breaks stay.
TEST_F(KonfOutputsTest, RemarksEndWhereTheirTextEndsInEveryOutput) {
    const auto table = cells();
    QStringList remarks;
    for (const QString& text : table)
        if (text.startsWith("Sie arbeitet") || text.startsWith("Lernt gern")) remarks << text;
    EXPECT_EQ(remarks, (QStringList{"Sie arbeitet\r\ngut mit.", "Lernt gern."}));

    const QString csv = fresh("07a_bem.csv");
    auto r = RunConferenceCommand(args("export") << "--format" << "csv" << "--encoding" << "utf-8" << "--out" << csv);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString fromCsv = python("import csv, sys\n"
                                   "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                   "    for row in csv.reader(f):\n"
                                   "        for v in row:\n"
                                   "            if v.startswith(('Sie arbeitet', 'Lernt gern')): print(repr(v))\n",
                                   csv);
    EXPECT_EQ(fromCsv, "'Sie arbeitet\\r\\ngut mit.'\n'Lernt gern.'\n");

    const QString xlsx = fresh("07a_bem.xlsx");
    r = RunConferenceCommand(args("export") << "--format" << "xlsx" << "--out" << xlsx);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString fromXlsx = python("import sys, openpyxl\n"
                                    "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                    "for row in ws.iter_rows(values_only=True):\n"
                                    "    for v in row:\n"
                                    "        if isinstance(v, str) and ('arbeitet' in v or 'Lernt' in v): print(repr(v))\n",
                                    xlsx);
    // The workbook wraps the text where the grid does; a line break is a line feed (no "_x000D_"),
    // nothing follows the last word.
    EXPECT_FALSE(fromXlsx.contains("_x000D_")) << fromXlsx.toStdString();
    EXPECT_FALSE(fromXlsx.contains("\\r")) << fromXlsx.toStdString();
    for (const QString& line : fromXlsx.split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.endsWith("mit.'") || line.endsWith("gern.'")) << line.toStdString();
    EXPECT_EQ(fromXlsx.split('\n', Qt::SkipEmptyParts).size(), 2) << fromXlsx.toStdString();
}

// Every PDF of the conference names what it is, whose it is and what made it.
TEST_F(KonfOutputsTest, ThePdfCarriesTitleAuthorAndCreator) {
    const QString pdf = fresh("07a.pdf");
    const auto r = RunConferenceCommand(args("print") << "--option" << "StatistikDrucken=1" << "--pdf" << pdf);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const pdf_probe::TInfo info = pdf_probe::Info(pdf);
    EXPECT_GE(info.Pages, 2);  // overview and statistics in one file
    EXPECT_EQ(info.Title, "Zeugniskonferenz 07a 2024/25.1");
    EXPECT_EQ(info.Author, "Gesamtschule am See");
    EXPECT_EQ(info.Creator, "Veltra " VELTRA_PRODUCT_VERSION);
    // The file is still whole to a strict reader: every page's text is there.
    EXPECT_FALSE(pdf_probe::Find(pdf_probe::Words(pdf), "Yılmaz,").empty());
}

}  // namespace
