#include "KonfXlsx.h"

#include "CNumericLocale.h"

#include "Exceptions.h"
#include "KonfStatistik.h"
#include "Konferenz.h"
#include "SafeFile.h"
#include "SysErrors.h"

#include <QFile>
#include <QFontMetrics>
#include <QHash>
#include <QStringList>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {
// libxlsxwriter packs the workbook with the system's minizip, whose function
// names QuaZip exports too, with functions that expect a QIODevice. Linked
// normally, the library's calls would land in QuaZip's copies, already loaded
// by the host. Loaded with RTLD_DEEPBIND it and its own dependencies look up
// their names among themselves first, so each side keeps its own zip code.
#define VELTRA_LXW_FUNCTIONS(X)                                                                              \
    X(workbook_new) X(workbook_add_format) X(workbook_add_worksheet) X(workbook_set_properties)              \
    X(workbook_close) X(lxw_workbook_free) X(lxw_strerror) X(format_set_font_name) X(format_set_font_size)   \
    X(format_set_align) X(format_set_bold) X(format_set_text_wrap) X(format_set_font_color)                  \
    X(format_set_pattern) X(format_set_bg_color) X(format_set_border) X(format_set_border_color)             \
    X(format_set_num_format)                                                                                 \
    X(worksheet_write_number) X(worksheet_write_string) X(worksheet_write_blank) X(worksheet_set_row_pixels) \
    X(worksheet_set_column_pixels_opt) X(worksheet_freeze_panes) X(worksheet_set_landscape)                  \
    X(worksheet_fit_to_pages) X(worksheet_repeat_rows) X(worksheet_repeat_columns) X(worksheet_set_header)

struct TLxw {
#define VELTRA_LXW_POINTER(name) decltype(&::name) name = nullptr;
    VELTRA_LXW_FUNCTIONS(VELTRA_LXW_POINTER)
#undef VELTRA_LXW_POINTER
    QString Error;  // why the library is not usable, empty when it is
};

#if defined(__SANITIZE_ADDRESS__)
#define VELTRA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRA_SANITIZED 1
#endif
#endif

void* openLibrary() {
#ifdef VELTRA_SANITIZED
    // The sanitizer runtime refuses RTLD_DEEPBIND; a link-map namespace of its
    // own separates the two zip codes just as well (the sanitized test build).
    return ::dlmopen(LM_ID_NEWLM, VELTRA_XLSXWRITER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
#else
    return ::dlopen(VELTRA_XLSXWRITER_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
#endif
}

// Loaded once, at the first workbook; kept until the process ends.
const TLxw& lxw() {
    static const TLxw lib = [] {
        TLxw l;
        void* handle = openLibrary();
        if (!handle) {
            l.Error = QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: %2")
                          .arg(QString::fromLatin1(VELTRA_XLSXWRITER_LIBRARY), QString::fromLocal8Bit(::dlerror()));
            return l;
        }
#define VELTRA_LXW_RESOLVE(name)                                                                                   \
    l.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                                          \
    if (!l.name && l.Error.isEmpty())                                                                              \
        l.Error = QStringLiteral("Der Bibliothek %1 fehlt die Funktion %2.").arg(QString::fromLatin1(VELTRA_XLSXWRITER_LIBRARY), QStringLiteral(#name));
        VELTRA_LXW_FUNCTIONS(VELTRA_LXW_RESOLVE)
#undef VELTRA_LXW_RESOLVE
        return l;
    }();
    return lib;
}
#undef VELTRA_LXW_FUNCTIONS

// libxlsxwriter reports failures itself, as English "[ERROR]" lines on stderr;
// the caller says them in German, so while the library works those lines go
// nowhere.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        FSaved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (FSaved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (FSaved < 0) return;
        ::dup2(FSaved, STDERR_FILENO);
        ::close(FSaved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int FSaved = -1;
};

// The library's failure in German; the system's reason when it had one.
QString lxwFailure(lxw_error e, int systemError) {
    QString text;
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: text = QStringLiteral("Der Arbeitsspeicher reicht nicht aus"); break;
    case LXW_ERROR_CREATING_XLSX_FILE: text = QStringLiteral("Die Excel-Datei kann nicht angelegt werden"); break;
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE: text = QStringLiteral("Eine Zwischendatei der Excel-Arbeitsmappe kann nicht geschrieben werden"); break;
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_PARAMETER_ERROR: text = QStringLiteral("Die Excel-Arbeitsmappe kann nicht gepackt werden"); break;
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: text = QStringLiteral("Ein Text ist länger als die 32767 Zeichen einer Excel-Zelle"); break;
    default: text = QStringLiteral("Fehler %1 beim Schreiben der Excel-Arbeitsmappe").arg(int(e)); break;
    }
    if (systemError != 0) text += QStringLiteral(": ") + SysErrorMessage(systemError);
    return text;
}

// Excel reads "_xHHHH_" in a text as the character HHHH; a literal one keeps
// its underscore by writing that as "_x005F_".
QString escapedForExcel(const QString& text) {
    static const QRegularExpression escape(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString r = text;
    return r.replace(escape, QStringLiteral("_x005F_\\1"));
}

// A cell's line breaks as the workbook's: a line feed. A carriage return
// would be kept as "_x000D_", which readers show as it stands.
QString lineFeedsOnly(const QString& text) {
    if (!text.contains(QLatin1Char('\r'))) return text;
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The fixed cells' and the grid lines' colours as RGB values.
constexpr lxw_color_t kBtnFace = 0xF0F0F0;
constexpr lxw_color_t kGrau = 0x808080;
lxw_color_t rgbOf(const QVariant& colour) { return lxw_color_t(colour.value<QColor>().rgb() & 0xFFFFFF); }
constexpr lxw_color_t kNone = LXW_COLOR_UNSET;

// Excel refuses these characters and more than 31 characters in a sheet name.
QString sheetName(const QString& klasse) {
    QString s = QStringLiteral("Klasse ") + klasse;
    for (QChar c : QStringLiteral("[]:*?/\\")) s.replace(c, QLatin1Char('_'));
    s = s.left(31);
    while (s.endsWith(QLatin1Char('\''))) s.chop(1);
    return s.trimmed().isEmpty() ? QStringLiteral("Konferenz") : s;
}

// A header or footer text takes "&" as the start of a code.
QString headerText(const QString& s) { return QString(s).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// What a cell shows: a text the grid draws on two lines breaks where the grid
// breaks it; a blank there gives way to the break, a dash stays at the end of
// the first line so that nothing of the text is lost.
QString shownText(const QString& s, bool twoLines) {
    const qsizetype p = twoLines ? KonfLineBreak(s) : -1;
    if (p <= 0) return s;
    const bool blank = s.at(p) == QLatin1Char(' ');
    return s.left(blank ? p : p + 1) + QLatin1Char('\n') + s.mid(p + 1);
}

struct TCellLook {
    bool Bold = false;
    bool Wrap = false;
    bool Centre = false;
    lxw_color_t Font = kNone;
    lxw_color_t Fill = kNone;
    bool TwoDecimals = false;  // a mean or a median
};

class TXlsxBuilder {
public:
    TXlsxBuilder(const TLxw& lib, lxw_workbook* wb, const QFont& font) : FLib(lib), FWb(wb), FFontName(font.family().toUtf8()) {
        FFontSize = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    }

    lxw_format* format(const TCellLook& look) {
        QString key = QStringLiteral("%1%2%3/%4/%5")
                          .arg(int(look.Bold))
                          .arg(int(look.Wrap))
                          .arg(int(look.Centre))
                          .arg(look.Font)
                          .arg(look.Fill);
        if (look.TwoDecimals) key += QStringLiteral("/0.00");
        if (lxw_format* f = FFormats.value(key)) return f;
        lxw_format* f = FLib.workbook_add_format(FWb);
        if (!f) throw EInOutError(QStringLiteral("Kein Speicher für die Excel-Formate."));
        FLib.format_set_font_name(f, FFontName.constData());
        if (FFontSize > 0) FLib.format_set_font_size(f, FFontSize);
        FLib.format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (look.Centre) FLib.format_set_align(f, LXW_ALIGN_CENTER);
        if (look.Bold) FLib.format_set_bold(f);
        if (look.Wrap) FLib.format_set_text_wrap(f);
        if (look.Font != kNone) FLib.format_set_font_color(f, look.Font);
        if (look.Fill != kNone) {
            FLib.format_set_pattern(f, LXW_PATTERN_SOLID);
            FLib.format_set_bg_color(f, look.Fill);
        }
        if (look.TwoDecimals) FLib.format_set_num_format(f, "0.00");
        FLib.format_set_border(f, LXW_BORDER_THIN);
        FLib.format_set_border_color(f, kGrau);
        FFormats.insert(key, f);
        return f;
    }

    // The first failure of a call into the library is kept, with the cell it concerned.
    void check(lxw_error e, int row = -1, int col = -1) {
        if (e == LXW_NO_ERROR || !FError.isEmpty()) return;
        FError = lxwFailure(e, 0);
        if (row >= 0) FError = QStringLiteral("Zelle %1,%2: ").arg(row).arg(col) + FError;
    }
    const QString& error() const { return FError; }

private:
    const TLxw& FLib;
    lxw_workbook* FWb;
    QByteArray FFontName;
    double FFontSize = 0;
    QHash<QString, lxw_format*> FFormats;
    QString FError;
};

void writeSheet(const TLxw& L, lxw_workbook* wb, const TKonferenz& k, const QFont& font, const QVector<int>& colWidths) {
    TXlsxBuilder b(L, wb, font);
    const TKonfTable& t = k.Table();
    const QByteArray name = sheetName(k.Klasse()).toUtf8();
    lxw_worksheet* ws = L.workbook_add_worksheet(wb, name.constData());
    if (!ws) throw EInOutError(QStringLiteral("Das Tabellenblatt \"%1\" kann nicht angelegt werden.").arg(QString::fromUtf8(name)));

    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(font), fmBold(bold);
    QVector<int> fitted(t.ColCount(), 20);
    for (int r = 0; r < t.RowCount(); ++r) {
        for (int c = 0; c < t.ColCount(); ++c) {
            const TKonfCell& cell = t.Cell(c, r);
            const bool grade = r > 0 && k.Rules().IsGradeColumn(c);
            // Headings and the body cells other than names and grades take two lines.
            const QString text = shownText(lineFeedsOnly(cell.Text), c > 0 && !grade);
            TCellLook look;
            if (r == 0) {
                look.Bold = true;
                look.Fill = kBtnFace;
            } else if (c == 0) {
                look.Fill = kBtnFace;
            } else if (grade) {
                // The grid's looks: a subject not taken, every other subject tinted, deficits in red.
                const QModelIndex i = k.Model().index(r, c);
                if (const QVariant fill = i.data(Qt::BackgroundRole); fill.isValid()) look.Fill = rgbOf(fill);
                if (const QVariant ink = i.data(Qt::ForegroundRole); ink.isValid()) look.Font = rgbOf(ink);
            }
            look.Centre = r > 0 && k.Columns().IsSubject(c) && !grade;
            look.Wrap = text.contains(QLatin1Char('\n'));
            lxw_format* f = b.format(look);
            const QByteArray utf8 = escapedForExcel(text).toUtf8();
            bool isNumber = false;
            const int hours = (c == 1 || c == 2) && r > 0 ? cell.Text.toInt(&isNumber) : 0;
            if (isNumber && QString::number(hours) == cell.Text) b.check(L.worksheet_write_number(ws, r, c, hours, f), r, c);
            else if (!text.isEmpty()) b.check(L.worksheet_write_string(ws, r, c, utf8.constData(), f), r, c);
            else b.check(L.worksheet_write_blank(ws, r, c, f), r, c);
            for (const QString& line : text.split(QLatin1Char('\n')))
                fitted[c] = std::max(fitted[c], (r == 0 ? fmBold : fm).horizontalAdvance(line) + 15);
        }
        // Every row is two lines high, as in the grid.
        b.check(L.worksheet_set_row_pixels(ws, r, 2 * fm.height() + 5, nullptr));
    }
    // A long remark would make its column wider than any screen; past this it wraps.
    constexpr int kWidestFitted = 400;
    for (int c = 0; c < t.ColCount(); ++c) {
        const bool given = colWidths.size() == t.ColCount();
        lxw_row_col_options hidden{};
        hidden.hidden = given && colWidths.at(c) <= 0;
        const int width = given && colWidths.at(c) > 0 ? colWidths.at(c) : std::min(fitted.at(c), kWidestFitted);
        b.check(L.worksheet_set_column_pixels_opt(ws, c, c, width, nullptr, hidden.hidden ? &hidden : nullptr));
    }
    L.worksheet_freeze_panes(ws, 1, 1);
    // On paper: landscape, one page wide, headings and names on every page.
    L.worksheet_set_landscape(ws);
    L.worksheet_fit_to_pages(ws, 1, 0);
    b.check(L.worksheet_repeat_rows(ws, 0, 0));
    b.check(L.worksheet_repeat_columns(ws, 0, 0));
    const QByteArray header =
        (QStringLiteral("&L") + headerText(k.Caption()) + QStringLiteral("&R") + headerText(k.KlassenlehrerLabel())).toUtf8();
    b.check(L.worksheet_set_header(ws, header.constData()));

    const QByteArray title = k.Caption().toUtf8(), subject = k.KlassenlehrerLabel().toUtf8();
    lxw_doc_properties props{};
    props.title = const_cast<char*>(title.constData());
    props.subject = const_cast<char*>(subject.constData());
    b.check(L.workbook_set_properties(wb, &props));
    if (!b.error().isEmpty()) throw EInOutError(b.error());
}
// The sheet "Statistik": the figures of the statistics window, as numbers.
void writeStatistikSheet(const TLxw& L, lxw_workbook* wb, const TKonferenz& k, const QFont& font) {
    TXlsxBuilder b(L, wb, font);
    lxw_worksheet* ws = L.workbook_add_worksheet(wb, "Statistik");
    if (!ws) throw EInOutError(QStringLiteral("Das Tabellenblatt \"Statistik\" kann nicht angelegt werden."));
    const TKonfStatistik s = TKonfStatistik::Compute(k, TVersetzungsRegel::From(k.Settings));
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(font), fmBold(bold);
    QVector<int> widths;
    int row = 0;
    TCellLook heading;
    heading.Bold = true;
    heading.Fill = kBtnFace;
    const TCellLook plain;
    TCellLook decimals;
    decimals.TwoDecimals = true;
    auto fit = [&](int c, const QString& text, bool isBold) {
        if (widths.size() <= c) widths.resize(c + 1, 20);
        widths[c] = std::max(widths[c], (isBold ? fmBold : fm).horizontalAdvance(text) + 15);
    };
    auto text = [&](int c, const QString& t, const TCellLook& look) {
        const QByteArray utf8 = escapedForExcel(t).toUtf8();
        if (t.isEmpty()) b.check(L.worksheet_write_blank(ws, row, c, b.format(look)), row, c);
        else b.check(L.worksheet_write_string(ws, row, c, utf8.constData(), b.format(look)), row, c);
        fit(c, t, look.Bold);
    };
    auto number = [&](int c, double v, const TCellLook& look) {
        b.check(L.worksheet_write_number(ws, row, c, v, b.format(look)), row, c);
        fit(c, QString::number(v, 'f', look.TwoDecimals ? 2 : 0), look.Bold);
    };
    auto mean = [&](int c, const std::optional<double>& v) {
        if (v) number(c, std::round(*v * 100) / 100, decimals);
        else text(c, QString(), plain);
    };
    auto headings = [&](const QStringList& names) {
        for (int c = 0; c < names.size(); ++c) text(c, names.at(c), heading);
        ++row;
    };

    headings({QStringLiteral("Fach"), QStringLiteral("Skala"), QStringLiteral("Noten"), QStringLiteral("1"), QStringLiteral("2"),
              QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("Mittel"),
              QStringLiteral("Median"), QStringLiteral("Defizite"), QStringLiteral("Fehlend"), QStringLiteral("Abgeschlossen"),
              QStringLiteral("Pseudonoten")});
    for (const TFachStatistik& f : s.Faecher) {
        int c = 0;
        text(c++, f.Fach, plain);
        text(c++, f.Punkte ? QStringLiteral("Punkte") : QStringLiteral("Noten"), plain);
        number(c++, f.Noten, plain);
        for (int n : f.Verteilung) number(c++, n, plain);
        mean(c++, f.Mittel);
        mean(c++, f.Median);
        for (int n : {f.Defizite, f.Fehlend, f.Abgeschlossen, f.Pseudo}) number(c++, n, plain);
        ++row;
    }
    ++row;
    headings({QStringLiteral("Zeile"), QStringLiteral("Name"), QStringLiteral("Noten"), QStringLiteral("Mittel"),
              QStringLiteral("Defizite"), QStringLiteral("Defizite Hauptfächer"), QStringLiteral("Defizitfächer"),
              QStringLiteral("Fehlstunden"), QStringLiteral("davon unentschuldigt"), QStringLiteral("Hinweis")});
    TCellLook flagged;
    flagged.Bold = true;
    flagged.Font = lxw_color_t(TKonfModel::kDeficit.rgb() & 0xFFFFFF);
    for (const TSchuelerStatistik& p : s.Schueler) {
        int c = 0;
        number(c++, p.Zeile, plain);
        text(c++, p.Name, plain);
        number(c++, p.Noten, plain);
        mean(c++, p.Mittel);
        number(c++, p.Defizite, plain);
        number(c++, p.HauptfachDefizite, plain);
        text(c++, p.DefizitFaecher.join(QStringLiteral(", ")), plain);
        number(c++, p.Fehlstunden, plain);
        number(c++, p.FehlstundenU, plain);
        text(c++, p.Gefaehrdet ? TKonfStatistik::GefaehrdetText() : QString(), p.Gefaehrdet ? flagged : plain);
        ++row;
    }
    ++row;
    headings({QStringLiteral("Klasse"), QStringLiteral("Schüler"), QStringLiteral("Noten"), QStringLiteral("Mittel"),
              QStringLiteral("Defizite"), QStringLiteral("Defizite Hauptfächer"), QStringLiteral("Fehlend"),
              QStringLiteral("Abgeschlossen"), QStringLiteral("Pseudonoten"), QStringLiteral("Fehlstunden"),
              QStringLiteral("davon unentschuldigt"), QStringLiteral("Versetzung gefährdet")});
    const TKlassenStatistik& kl = s.Klasse;
    text(0, k.Klasse(), plain);
    int c = 1;
    for (int n : {kl.Schueler, kl.Noten}) number(c++, n, plain);
    mean(c++, kl.Mittel);
    for (int n : {kl.Defizite, kl.HauptfachDefizite, kl.Fehlend, kl.Abgeschlossen, kl.Pseudo, kl.Fehlstunden, kl.FehlstundenU,
                  kl.Gefaehrdet})
        number(c++, n, plain);
    row += 2;
    // The hint in its own cell, not widening the first column.
    const QByteArray hint = escapedForExcel(TKonfStatistik::HinweisText()).toUtf8();
    b.check(L.worksheet_write_string(ws, row, 0, hint.constData(), b.format(plain)), row, 0);
    constexpr int kWidest = 300;
    for (int col = 0; col < widths.size(); ++col)
        b.check(L.worksheet_set_column_pixels_opt(ws, col, col, std::min(widths.at(col), kWidest), nullptr, nullptr));
    L.worksheet_freeze_panes(ws, 1, 1);
    L.worksheet_set_landscape(ws);
    L.worksheet_fit_to_pages(ws, 1, 0);
    const QByteArray header = (QStringLiteral("&L") + headerText(QStringLiteral("Statistik – ") + k.Caption())).toUtf8();
    b.check(L.worksheet_set_header(ws, header.constData()));
    if (!b.error().isEmpty()) throw EInOutError(b.error());
}

// The sheet "Notenwerte": the grades of the class sheet as the numbers the
// statistics count ("2+" is 1.7, points as they are), row for row and subject
// for subject, so that a spreadsheet's AVERAGE over a column gives the
// statistics' mean. Cells the mean does not count (missing, completed, pseudo
// grades) stay empty.
void writeNotenwerteSheet(const TLxw& L, lxw_workbook* wb, const TKonferenz& k, const QFont& font) {
    TXlsxBuilder b(L, wb, font);
    lxw_worksheet* ws = L.workbook_add_worksheet(wb, "Notenwerte");
    if (!ws) throw EInOutError(QStringLiteral("Das Tabellenblatt \"Notenwerte\" kann nicht angelegt werden."));
    const TKonfStatistik s = TKonfStatistik::Compute(k, TVersetzungsRegel::From(k.Settings));
    const TKonfTable& t = k.Table();
    TCellLook heading;
    heading.Bold = true;
    heading.Fill = kBtnFace;
    TCellLook name;
    name.Fill = kBtnFace;
    const TCellLook plain;
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(font), fmBold(bold);
    auto write = [&](int r, int c, const QString& text, const TCellLook& look) {
        const QByteArray utf8 = escapedForExcel(text).toUtf8();
        b.check(L.worksheet_write_string(ws, r, c, utf8.constData(), b.format(look)), r, c);
    };
    write(0, 0, t.Text(0, 0), heading);
    int nameWidth = fmBold.horizontalAdvance(t.Text(0, 0)) + 15;
    for (int r = 1; r < t.RowCount(); ++r) {
        write(r, 0, t.Text(0, r), name);
        nameWidth = std::max(nameWidth, fm.horizontalAdvance(t.Text(0, r)) + 15);
    }
    for (size_t i = 0; i < s.Faecher.size(); ++i) {
        const TFachStatistik& f = s.Faecher[i];
        const int c = int(i) + 1;
        write(0, c, f.Punkte ? f.Fach + QStringLiteral(" (Punkte)") : f.Fach, heading);
        for (size_t r = 1; r < f.Werte.size(); ++r)
            if (f.Werte[r]) b.check(L.worksheet_write_number(ws, int(r), c, *f.Werte[r], b.format(plain)), int(r), c);
        const int width = fmBold.horizontalAdvance(t.Text(f.Spalte, 0)) + 25;
        b.check(L.worksheet_set_column_pixels_opt(ws, c, c, std::max(width, 45), nullptr, nullptr));
    }
    b.check(L.worksheet_set_column_pixels_opt(ws, 0, 0, nameWidth, nullptr, nullptr));
    L.worksheet_freeze_panes(ws, 1, 1);
    const QByteArray header = (QStringLiteral("&L") + headerText(QStringLiteral("Notenwerte – ") + k.Caption())).toUtf8();
    b.check(L.worksheet_set_header(ws, header.constData()));
    if (!b.error().isEmpty()) throw EInOutError(b.error());
}
}  // namespace

void SaveKonfXlsx(const TKonferenz& aKonf, const QString& aFileName, const QFont& aFont, const QVector<int>& aColWidths) {
    // The library writes to a file name of its own: the temporary file of the
    // SafeFile, which renames it onto the target once it is complete.
    const TLxw& L = lxw();
    const QString failed = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2");
    if (!L.Error.isEmpty()) throw EInOutError(failed.arg(aFileName, L.Error));
    SafeFile target(aFileName);
    target.setNamedTemporary();
    if (!target.open(QIODevice::WriteOnly)) throw EInOutError(target.errorString());
    const QByteArray temp = QFile::encodeName(target.tempFileName());
    // Widths and margins go into the XML through printf.
    const CNumericLocaleGuard cNumbers;
    lxw_workbook* wb = nullptr;
    {
        QuietStderr quiet;
        wb = L.workbook_new(temp.constData());
    }
    if (!wb) throw EInOutError(failed.arg(aFileName, QStringLiteral("Die Excel-Arbeitsmappe kann nicht angelegt werden.")));
    try {
        writeSheet(L, wb, aKonf, aFont, aColWidths);
        writeStatistikSheet(L, wb, aKonf, aFont);
        writeNotenwerteSheet(L, wb, aKonf, aFont);
    } catch (const Exception& e) {
        L.lxw_workbook_free(wb);
        throw EInOutError(failed.arg(aFileName, e.Message()));
    }
    lxw_error closed = LXW_NO_ERROR;
    int systemError = 0;
    {
        QuietStderr quiet;
        errno = 0;
        closed = L.workbook_close(wb);  // writes the file and frees the workbook
        systemError = errno;
    }
    if (closed != LXW_NO_ERROR) throw EInOutError(failed.arg(aFileName, lxwFailure(closed, systemError)));
    if (!target.commit()) throw EInOutError(target.errorString());
}
