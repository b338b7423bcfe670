/*
 * Tests of the string helpers: name=value lists with a user name, their stream and zip-archive
 * records, length-prefixed stream strings, token and field splitting, a German sort key, RTF to
 * plain text, and field-wise text files written in blocks.
 */
#include "Exceptions.h"
#include "TestSupport.h"
#include "kvStrUtils.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>
#include <quazip.h>

using namespace testing_support;

TEST(StringListEx, ReverseLookupAndNameValues) {
    TStringListEx l;
    l.SetText("a=b\r\nc=d\r\ne=b\r\n");
    EXPECT_EQ(l.IndexOfValue("b"), 0);
    // With the list a=b, c=d, e=b, the value "b" is found first at index 0 and "B" is not found at
    // all.
    EXPECT_EQ(l.IndexOfValue("B"), -1);  // values compare case-sensitively
    EXPECT_EQ(l.GetNameValues("d"), "c");
    EXPECT_EQ(l.GetNameValues("x"), "");
    EXPECT_EQ(TStringListEx().GetNameValues("b"), "");
    // SetNameValues takes the value first and renames its entry: value "d" becomes "neu=d", and
    // the unknown value "z" appends "y=z" at index 3.
    l.SetNameValues("d", "neu");
    EXPECT_EQ(l.Strings(1), "neu=d");
    l.SetNameValues("z", "y");
    EXPECT_EQ(l.Strings(3), "y=z");
    l.SetNameValues("", "leer");
    // An empty value changes nothing: the count stays 4.
    EXPECT_EQ(l.Count(), 4);
    // An empty user name falls back to the class name.
    EXPECT_EQ(TStringListEx("").Username, "TStringListEx");
    EXPECT_EQ(TStringListEx("Lehrer").Username, "Lehrer");
}

TEST(StringListEx, LeftRightTextAndAppend) {
    TStringListEx one;
    one.Add("a=b");
    EXPECT_EQ(one.LeftText("="), "a");
    // RightText returns the text after the first separator up to the next one or the end, here
    // including the closing line break.
    EXPECT_EQ(one.RightText("="), "b\r\n");
    TStringListEx two;
    two.SetText("a=b\nc=d");
    // Text "a=b\r\nc=d\r\n" yields "b\r\nc", the part between the two "=".
    EXPECT_EQ(two.RightText("="), "b\r\nc");
    EXPECT_EQ(two.LeftText("#"), "");
    EXPECT_EQ(two.RightText("#"), "");
    TStringList more;
    more.Add("x");
    two.Append(more);
    EXPECT_EQ(two.Text(), "a=b\r\nc=d\r\nx\r\n");
}

TEST(StringListEx, StreamRecordRoundTripsAndIsTrimmed) {
    TStringListEx l("  Benutzer ");
    l.Add("eins");
    l.Add(QString::fromUtf8("zwei=Grüße"));
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    l.WriteToStream(buf);
    const QByteArray bytes = buf.data();
    // The record starts with the user name's length in characters, 11 for "  Benutzer ", followed
    // by its UTF-16LE code units: two spaces give bytes 20 00 20 00.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 11);
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("\x20\x00\x20\x00", 4));
    buf.seek(0);
    TStringListEx back;
    back.ReadFromStream(buf);
    // The name is written untrimmed but comes back trimmed on reading.
    EXPECT_EQ(back.Username, "Benutzer");
    EXPECT_EQ(back.List(), l.List());
}

TEST(StreamString, ForgedCountsFailInsteadOfReadingPastTheEnd) {
    struct Case {
        const char* name;
        qint32 count;
        int payloadBytes;
    };
    // Count 6 needs 12 bytes of UTF-16 but only 10 follow; count 0x7FFFFFFF needs far more than
    // the 2 that follow.
    const Case cases[] = {{"negative", -1, 10}, {"larger than the rest", 6, 10}, {"huge", 0x7FFFFFFF, 2}};
    for (const Case& c : cases) {
        QByteArray data(4, 0);
        qToLittleEndian<qint32>(c.count, data.data());
        data += QByteArray(c.payloadBytes, 'a');
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        EXPECT_THROW(ReadStreamString(buf), EReadError) << c.name;
        buf.seek(0);
        TStringListEx l;
        EXPECT_THROW(l.ReadFromStream(buf), EReadError) << c.name;
    }
    // Two bytes cannot even hold the 4-byte count.
    QByteArray three("\x01\x00", 2);
    QBuffer shortBuf(&three);
    shortBuf.open(QIODevice::ReadOnly);
    EXPECT_THROW(ReadStreamString(shortBuf), EReadError);
}

TEST(StreamString, MaximumLengthLeavesTheRestUnread) {
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    WriteStreamString(buf, "abcdef");
    buf.seek(0);
    EXPECT_EQ(ReadStreamString(buf, 4), "abcd");
    // The read stops after the 4-byte count and 4 UTF-16 characters (8 bytes), leaving the other
    // two characters unread.
    EXPECT_EQ(buf.pos(), 4 + 8);
    buf.seek(0);
    EXPECT_EQ(ReadStreamString(buf, 10), "abcdef");
}

TEST(StringListEx, ZipArchiveRoundTripPassesUnzipTest) {
    const QString zipPath = tempDir() + "/listen.zip";
    TStringListEx a, b;
    a.SetText(QString::fromUtf8("Klasse=5a\r\nLehrer=Müller\r\n"));
    b.SetText("x\r\ny\r\n");
    {
        QuaZip zip(zipPath);
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        // Only the file name is kept as the entry name, so the directory given here does not
        // matter.
        a.WriteToFile("/irgendwo/liste_a.txt", &zip);
        b.WriteToFile("liste_b.txt", &zip);
        zip.close();
        ASSERT_EQ(zip.getZipError(), 0);
    }
    QProcess unzip;
    // The external unzip tool checks the archive's integrity, independently of the library that
    // wrote it.
    unzip.start("unzip", {"-t", zipPath});
    ASSERT_TRUE(unzip.waitForFinished());
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();

    QuaZip zip(zipPath);
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    TStringListEx readA, readB, missing;
    missing.Add("bleibt");
    // Reading also looks up the entry by file name, so another directory finds "liste_a.txt".
    readA.ReadFromFile("C:/anders/liste_a.txt", &zip);
    readB.ReadFromFile("liste_b.txt", &zip);
    missing.ReadFromFile("fehlt.txt", &zip);
    EXPECT_EQ(readA.List(), a.List());
    EXPECT_EQ(readB.List(), b.List());
    // A missing entry leaves the list as it was, while a missing file outside an archive raises
    // EInOutError.
    EXPECT_EQ(missing.List(), QStringList{"bleibt"});
    EXPECT_THROW(readA.ReadFromFile(tempDir() + "/gibtsnicht.txt"), EInOutError);
}

TEST(Tokens, ExtractAndGetField) {
    int pos = 1;
    EXPECT_EQ(ExtractToken("ab;cd", pos, ';'), "ab");
    // Positions count from 1 and move past the separator: after "ab;" in "ab;cd" the position is
    // 4, and after "cd" it is 7.
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(ExtractToken("ab;cd", pos, ';'), "cd");
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(ExtractToken("ab;cd", pos, ';'), "");
    EXPECT_EQ(pos, 7);
    // Two walks at once keep their own positions.
    int first = 1, second = 1;
    EXPECT_EQ(ExtractToken("3;64;120", first, ';'), "3");
    EXPECT_EQ(ExtractToken("3;64;120", first, ';'), "64");
    EXPECT_EQ(ExtractToken("9;8", second, ';'), "9");
    EXPECT_EQ(ExtractToken("3;64;120", first, ';'), "120");
    EXPECT_EQ(ExtractToken("9;8", second, ';'), "8");
    // Each walk keeps its own position variable, so interleaved walks over two strings do not
    // disturb each other.
    EXPECT_EQ(ExtractToken("3;64;120", first, ';'), "");

    struct Case {
        const char* text;
        const char* sep;
        int field;
        const char* expected;
    };
    const Case cases[] = {
        {"a;b", ";", 2, "b"},   {"a;b;", ";", 3, ""},       {"", ";", 1, ""},    {"a;b", ";", 0, ""},
        {"1.2.3", ".", 3, "3"}, {"er%sie", "%", 1, "er"},   {";x", ";", 1, ""},  {";x", ";", 2, "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetField(c.text, c.sep, c.field), c.expected) << c.text << " " << c.field;
}

TEST(GermanSortKeyTest, FoldsCaseUmlautsAndSharpS) {
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {"Krüger", "kruger"}, {"ÄRGER", "arger"}, {"Öztürk", "ozturk"}, {"Strauß", "strauss"}, {"STRAUẞ", "strauss"},
        {"de Vries", "de vries"}, {"Müller-Lüdenscheidt", "muller-ludenscheidt"}, {"Çelik", "celik"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GermanSortKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
    // Keys compare as plain strings: König before Krüger, Öztürk before Zander.
    EXPECT_LT(GermanSortKey(QString::fromUtf8("König")), GermanSortKey(QString::fromUtf8("Krüger")));
    EXPECT_LT(GermanSortKey(QString::fromUtf8("Öztürk")), GermanSortKey("Zander"));
}

TEST(Rtf, ConvertsDocumentsAndReturnsBrokenInputUnchanged) {
    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    const QString fontDoc = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Gute Mitarbeit\\par\r\n}";
    const Case cases[] = {
        {"font table and size, the closing paragraph dropped", fontDoc, "Gute Mitarbeit"},
        {"inner breaks kept, trailing line and paragraphs dropped", "{\\rtf1 Er arbeitet\\par gut mit.\\line\\par\\par }", "Er arbeitet\r\ngut mit."},
        {"one closing brace too many", fontDoc + "}", fontDoc + "}"},
        {"unclosed", "{\\rtf1 abc", "{\\rtf1 abc"},
        {"no rtf", "Nur Text", "Nur Text"},
        {"hex escape in group", "{\\rtf1 {K\\'e4se}}", QString::fromUtf8("Käse")},
        {"tab, tilde, escaped braces", "{\\rtf1 a\\tab b\\~c\\{d\\}\\\\ e}", "a\tb c{d}\\ e"},
        {"cyrillic u and fallback", "{\\rtf1 \\u1040?\\u1103?\\u20000?x}", QString::fromUtf16(u"\u00C0\u00FF?x")},
        {"ignored destination", "{\\rtf1 {\\*\\generator Foo {x};}Text}", "Text"},
        {"colour table", "{\\rtf1 {\\colortbl ;\\red0\\green0\\blue0;}Hallo}", "Hallo"},
        {"text after the document", "{\\rtf1 A}B", "A"},
        {"line", "{\\rtf1 a\\line b}", "a\r\nb"},
    };
    for (const Case& c : cases) EXPECT_EQ(RtfToText(c.in), c.out) << c.name;
    // A hex escape with non-hex digits raises EConvertError.
    EXPECT_THROW(RtfToText("{\\rtf1 \\'zz}"), EConvertError);
    // One hundred thousand nested groups are refused and returned as they came.
    const QString deep = "{\\rtf1 " + QString(100000, '{') + QString(100000, '}') + "}";
    EXPECT_EQ(RtfToText(deep), deep);  // refused, not a stack overflow
}

TEST(WriteFieldTest, WritesTrimmedFieldsWithSeparatorAndLineEnd) {
    const QString path = tempDir() + "/felder.txt";
    {
        TTextFile f(path);
        WriteField(f, QVariant(QString::fromUtf8("  Müller ")), false);
        WriteField(f, QVariant(), false);
        // 2.5 is written with a decimal comma, following the German locale that the test main
        // sets.
        WriteField(f, QVariant(2.5), false);
        WriteField(f, QVariant(42), true);
        // Integers of every width and sign, text trimmed of control characters too.
        WriteField(f, QVariant(-7), false);
        WriteField(f, QVariant(std::numeric_limits<qlonglong>::min()), false);
        WriteField(f, QVariant(std::numeric_limits<qulonglong>::max()), false);
        WriteField(f, QVariant(0u), false);
        // Spaces and control characters are trimmed at both ends, while the inner ";" stays as it
        // is.
        WriteField(f, QVariant(QString::fromUtf8("\t a;b \x01")), false);
        WriteField(f, QVariant(QString::fromUtf8("€ \U0001F600")), true);
        f.CloseFile();
    }
    // Each field ends with ";", and a field written with true ends its line with CR LF instead.
    // The text is written one byte per character: ü as FC, the euro sign as 80, and a character
    // outside that code page as "?".
    EXPECT_EQ(readFile(path), QByteArray("M\xFCller;;2,5;42\r\n"
                                         "-7;-9223372036854775808;18446744073709551615;0;a;b;\x80 ?\r\n"));
}

// The file is written in blocks: a long run of lines arrives whole and in order.
TEST(TextFileTest, ALongFileArrivesWhole) {
    const QString path = tempDir() + "/lang.txt";
    QByteArray expected;
    {
        TTextFile f(path);
        for (int i = 0; i < 20000; ++i) {
            f.Write(QString::number(i));
            f.Write(QChar(0xE4));
            f.WriteLn(QStringLiteral("x"));
            expected += QByteArray::number(i) + "\xE4x\r\n";
        }
        // Before CloseFile the data lives under another name, so the target file does not exist
        // yet.
        EXPECT_FALSE(QFile::exists(path));  // only under its name once closed
        f.CloseFile();
    }
    EXPECT_EQ(readFile(path), expected);
}

TEST(TextFileTest, AFileGivenUpLeavesNothingBehind) {
    const QString path = tempDir() + "/abgebrochen.txt";
    {
        TTextFile f(path);
        f.WriteLn("halb");
    }
    // A file never closed is dropped, so no half-written target remains.
    EXPECT_FALSE(QFile::exists(path));
    // A folder that does not exist makes the constructor raise EInOutError.
    EXPECT_THROW(TTextFile(tempDir() + "/kein/ordner/x.txt"), EInOutError);
}
