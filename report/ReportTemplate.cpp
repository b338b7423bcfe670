/*
 * Converts a report layout to and from its JSON template. Writing walks the page, the bands and
 * the elements through bandJson and elementJson, which store only the keys each element kind uses.
 * Reading goes the other way through readBand and readElement. There every key is fetched through
 * a TReader that checks its type and range and raises EReportError with a location such as
 * "Detailband, Element 3 (Name), Schrift". FromJson reads the page and its margins first because
 * their sizes bound the bands. The bands then bound their elements, and a sub-report's cell bounds
 * its children. Per-list limits are checked as values arrive, and the sums are checked at the end.
 */
#include "ReportTemplate.h"

#include "Exceptions.h"
#include "ReportLayouter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace ReportTemplate {
namespace {
// Slack for the range checks, so a computed double stored at a bound is still accepted. It is also
// the smallest width or height allowed for any element except a line.
constexpr double kEpsilon = 1e-6;
// What a template may cost when it is laid out, whatever its file size: every
// element of a sub-report is drawn once per row of its data, and a long
// word-wrapped text is measured word by word.
constexpr int kMaxTotalElements = 5000;     // all bands, sub-reports' elements included
constexpr int kMaxTextLength = 4000;        // characters of one text element

struct TKindName {
    TReportElementKind Kind;
    const char* Name;
};
// Maps each element kind to its name in the file. Writing and reading both use this table, so
// changing a name here changes the file format.
const TKindName kKinds[] = {
    {TReportElementKind::Label, "label"},         {TReportElementKind::DBText, "field"},
    {TReportElementKind::Line, "line"},           {TReportElementKind::Shape, "frame"},
    {TReportElementKind::CheckBox, "checkbox"},   {TReportElementKind::Count, "count"},
    {TReportElementKind::SystemVar, "system"},    {TReportElementKind::SubReport, "subreport"},
};
// A kind missing from the table is written as "label".
const char* kindName(TReportElementKind k) {
    for (const TKindName& n : kKinds)
        if (n.Kind == k) return n.Name;
    return "label";
}
// The only system values a "system" element may name; reading refuses any other.
const QStringList kVariables{QStringLiteral("PrintDateTime"), QStringLiteral("PrintDate"), QStringLiteral("PrintTime"),
                             QStringLiteral("PageNumber"), QStringLiteral("PageCount"), QStringLiteral("PageOfPages")};

// Center is checked before right, and anything else is written as left. Only these three names are
// read back.
QString alignmentName(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return QStringLiteral("center");
    if (a & Qt::AlignRight) return QStringLiteral("right");
    return QStringLiteral("left");
}

QJsonObject fontJson(const TReportFont& f) {
    return QJsonObject{{"family", f.Family}, {"size", f.Size}, {"bold", f.Bold}, {"italic", f.Italic},
                       {"color", f.Color.name()}};
}

// Writes only what the element's kind uses, matching what readElement reads. Lines and frames get
// a width and a colour but no font, sub-reports get their columns and children, and every other
// kind gets a font, an alignment and its own keys.
QJsonObject elementJson(const TReportElement& e) {
    QJsonObject o{{"type", QString::fromLatin1(kindName(e.Kind))}, {"name", e.Name},   {"left", e.Left},
                  {"top", e.Top},   {"width", e.Width}, {"height", e.Height}};
    switch (e.Kind) {
    case TReportElementKind::Line:
    case TReportElementKind::Shape:
        // The colour of a line or frame is kept in Font.Color, which is where readElement stores
        // it.
        o["lineWidth"] = e.LineWidth;
        o["color"] = e.Font.Color.name();
        return o;
    case TReportElementKind::SubReport: {
        o["pipeline"] = e.DataPipeline;
        o["columns"] = e.ColumnCount;
        o["columnWidth"] = e.ColumnWidth;
        o["rowHeight"] = e.RowHeight;
        QJsonArray children;
        // Children are written with this same function; readElement refuses a sub-report among
        // them.
        for (const TReportElement& c : e.Children) children.append(elementJson(c));
        o["elements"] = children;
        return o;
    }
    default: break;
    }
    o["font"] = fontJson(e.Font);
    o["alignment"] = alignmentName(e.Alignment);
    if (e.Kind == TReportElementKind::Label) o["text"] = e.Text;
    if (e.Kind == TReportElementKind::SystemVar) o["variable"] = e.Variable;
    if (e.Kind == TReportElementKind::DBText || e.Kind == TReportElementKind::Count || e.Kind == TReportElementKind::CheckBox) {
        if (!e.DataPipeline.isEmpty()) o["pipeline"] = e.DataPipeline;
        // Fields and counts must have a non-empty field, so it is always written. A check box may
        // have none and then omits the key, which reads back as empty.
        if (!e.DataField.isEmpty() || e.Kind != TReportElementKind::CheckBox) o["field"] = e.DataField;
    }
    if (e.Kind == TReportElementKind::CheckBox) {
        o["checked"] = e.Checked;
        o["booleanTrue"] = e.BooleanTrue;
        o["booleanFalse"] = e.BooleanFalse;
    } else {
        o["wordWrap"] = e.WordWrap;
        o["shrinkToFit"] = e.ShrinkToFit;
    }
    // Both always: a colour chosen before its rule must survive a save.
    o["highlightRule"] = e.HighlightRule;
    o["highlightColor"] = e.HighlightColor.name();
    return o;
}

QJsonObject bandJson(const TReportBand& b) {
    QJsonArray elements;
    for (const TReportElement& e : b.Elements) elements.append(elementJson(e));
    QJsonObject o{{"visible", b.Visible}, {"height", b.Height}, {"dynamic", b.Dynamic}, {"elements", elements}};
    // minHeight is left out when it is 0, which is also what readBand uses when the key is absent.
    if (b.MinHeight > 0) o["minHeight"] = b.MinHeight;
    return o;
}

// --- reading ---------------------------------------------------------------

[[noreturn]] void fail(const QString& where, const QString& what) {
    // With no location, as for problems with the whole file, the message stands alone; otherwise
    // it reads "location: problem".
    throw EReportError(where.isEmpty() ? what : where + QStringLiteral(": ") + what);
}

// Reads the keys of one JSON object with checks, carrying the location text that begins every
// failure message. A key with a default may be absent, but a key that is present with the wrong
// type fails even when a default exists.
class TReader {
public:
    TReader(const QJsonObject& o, QString where) : FObj(o), FWhere(std::move(where)) {}

    double number(const char* key, double min, double max, std::optional<double> def = std::nullopt) const {
        const QJsonValue v = FObj.value(QLatin1String(key));
        // An absent key with no default falls through and fails below, because an undefined value
        // is not a double.
        if (v.isUndefined() && def) return *def;
        if (!v.isDouble()) fail(FWhere, QStringLiteral("Der Wert \"%1\" fehlt oder ist keine Zahl.").arg(QLatin1String(key)));
        const double d = v.toDouble();
        // Bounds get kEpsilon of slack: with min 0 and max 40, the value 40.0000005 passes and
        // 40.01 fails. NaN and infinity fail in every case.
        if (!std::isfinite(d) || d < min - kEpsilon || d > max + kEpsilon)
            fail(FWhere, QStringLiteral("Der Wert \"%1\" (%2) liegt nicht zwischen %3 und %4.")
                             .arg(QLatin1String(key))
                             .arg(d)
                             .arg(min)
                             .arg(max));
        return d;
    }
    QString text(const char* key, std::optional<QString> def = std::nullopt) const {
        const QJsonValue v = FObj.value(QLatin1String(key));
        if (v.isUndefined() && def) return *def;
        if (!v.isString()) fail(FWhere, QStringLiteral("Der Wert \"%1\" fehlt oder ist kein Text.").arg(QLatin1String(key)));
        return v.toString();
    }
    bool flag(const char* key, bool def) const {
        const QJsonValue v = FObj.value(QLatin1String(key));
        if (v.isUndefined()) return def;
        if (!v.isBool()) fail(FWhere, QStringLiteral("Der Wert \"%1\" ist nicht true oder false.").arg(QLatin1String(key)));
        return v.toBool();
    }
    QColor color(const char* key, const QColor& def) const {
        const QJsonValue v = FObj.value(QLatin1String(key));
        if (v.isUndefined()) return def;
        // A non-string value gives an empty string here and then fails the check below. Only
        // seven-character #RRGGBB forms pass, so names like "red" or the #RGB form are refused
        // even though QColor accepts them.
        const QString s = v.toString();
        const QColor c = QColor::fromString(s);
        if (!v.isString() || !s.startsWith(QLatin1Char('#')) || s.size() != 7 || !c.isValid())
            fail(FWhere, QStringLiteral("Die Farbe \"%1\" ist keine Farbe der Form #RRGGBB.").arg(QLatin1String(key)));
        return c;
    }
    QJsonObject object(const char* key) const {
        const QJsonValue v = FObj.value(QLatin1String(key));
        if (!v.isObject()) fail(FWhere, QStringLiteral("Der Abschnitt \"%1\" fehlt.").arg(QLatin1String(key)));
        return v.toObject();
    }
    QJsonArray array(const char* key) const {
        const QJsonValue v = FObj.value(QLatin1String(key));
        // A missing list reads as empty, so a band may leave out "elements".
        if (v.isUndefined()) return {};
        if (!v.isArray()) fail(FWhere, QStringLiteral("\"%1\" ist keine Liste.").arg(QLatin1String(key)));
        return v.toArray();
    }
    const QString& where() const { return FWhere; }

private:
    QJsonObject FObj;
    QString FWhere;
};

TReportFont readFont(const TReader& r) {
    TReportFont f;
    const TReader fr(r.object("font"), r.where() + QStringLiteral(", Schrift"));
    f.Family = fr.text("family");
    // A family made only of spaces counts as empty.
    if (f.Family.trimmed().isEmpty()) fail(fr.where(), QStringLiteral("Der Schriftname ist leer."));
    f.Size = fr.number("size", 1, 200);
    f.Bold = fr.flag("bold", false);
    f.Italic = fr.flag("italic", false);
    f.Color = fr.color("color", Qt::black);
    return f;
}

// aArea: width and height the element must stay within (the band, or a sub-report's cell).
TReportElement readElement(const QJsonValue& v, const QString& where, QSizeF aArea, bool aInSubReport) {
    if (!v.isObject()) fail(where, QStringLiteral("Das Element ist kein Objekt."));
    const TReader r(v.toObject(), where);
    TReportElement e;
    const QString type = r.text("type");
    bool known = false;
    // Compares the name with each table entry; the names are distinct, so at most one entry sets
    // the kind.
    for (const TKindName& n : kKinds)
        if (type == QLatin1String(n.Name)) {
            e.Kind = n.Kind;
            known = true;
        }
    if (!known) fail(where, QStringLiteral("Unbekannte Elementart \"%1\".").arg(type));
    e.Name = r.text("name", QString());
    // From here on, messages also name the element, e.g. "Detailband, Element 3 (Betrag)". r is
    // used only to read the type and name.
    const QString at = e.Name.isEmpty() ? where : where + QStringLiteral(" (") + e.Name + QStringLiteral(")");
    const TReader er(v.toObject(), at);
    // Position and size must keep the element inside its area: in a band 190 wide, a left of 150
    // allows a width of at most 40.
    e.Left = er.number("left", 0, aArea.width());
    e.Top = er.number("top", 0, aArea.height());
    const bool line = e.Kind == TReportElementKind::Line;
    // Only lines may have zero extent; every other element needs more than kEpsilon in both
    // directions.
    e.Width = er.number("width", line ? 0 : kEpsilon, aArea.width() - e.Left);
    e.Height = er.number("height", line ? 0 : kEpsilon, aArea.height() - e.Top);
    // A line needs a zero height or a zero width; a line with both at zero passes this check.
    if (line && e.Width > 0 && e.Height > 0) fail(at, QStringLiteral("Eine Linie ist waagerecht (Höhe 0) oder senkrecht (Breite 0)."));
    switch (e.Kind) {
    case TReportElementKind::Line:
    case TReportElementKind::Shape:
        // The line width defaults to 0.2 when absent and may range from 0 to 10.
        e.LineWidth = er.number("lineWidth", 0, 10, 0.2);
        e.Font.Color = er.color("color", Qt::black);
        return e;
    case TReportElementKind::SubReport: {
        // Only one level of nesting is allowed. Children are read with aInSubReport true, so a
        // sub-report among them fails here.
        if (aInSubReport) fail(at, QStringLiteral("Ein Unterbericht kann keinen Unterbericht enthalten."));
        e.DataPipeline = er.text("pipeline");
        const double columns = er.number("columns", 1, 1000);
        // A JSON number may carry a fraction; 2.5 columns are refused rather than truncated.
        if (columns != std::floor(columns)) fail(at, QStringLiteral("\"columns\" ist keine ganze Zahl."));
        e.ColumnCount = int(columns);
        // Column width and row height are each bounded by the room left in the area, not divided
        // by the column count. Together they form the cell that every child must fit in.
        e.ColumnWidth = er.number("columnWidth", kEpsilon, aArea.width() - e.Left);
        e.RowHeight = er.number("rowHeight", kEpsilon, aArea.height() - e.Top);
        const QJsonArray children = er.array("elements");
        // This per-list limit stops reading early; the total across all bands is checked in
        // FromJson.
        if (children.size() > kMaxElements) fail(at, QStringLiteral("Mehr als %1 Elemente.").arg(kMaxElements));
        for (qsizetype i = 0; i < children.size(); ++i)
            e.Children.push_back(readElement(children.at(i), at + QStringLiteral(", Element %1").arg(i + 1),
                                             QSizeF(e.ColumnWidth, e.RowHeight), true));
        return e;
    }
    default: break;
    }
    e.Font = readFont(er);
    // An absent alignment means left.
    const QString align = er.text("alignment", QStringLiteral("left"));
    if (align == QStringLiteral("left")) e.Alignment = Qt::AlignLeft;
    else if (align == QStringLiteral("center")) e.Alignment = Qt::AlignHCenter;
    else if (align == QStringLiteral("right")) e.Alignment = Qt::AlignRight;
    else fail(at, QStringLiteral("Unbekannte Ausrichtung \"%1\" (left, center oder right).").arg(align));
    if (e.Kind == TReportElementKind::Label) {
        e.Text = er.text("text");
        if (e.Text.size() > kMaxTextLength)
            fail(at, QStringLiteral("Der Text hat %1 Zeichen; erlaubt sind höchstens %2 Zeichen je Text.").arg(e.Text.size()).arg(kMaxTextLength));
    }
    if (e.Kind == TReportElementKind::SystemVar) {
        e.Variable = er.text("variable");
        if (!kVariables.contains(e.Variable))
            fail(at, QStringLiteral("Unbekannter Systemwert \"%1\" (%2).").arg(e.Variable, kVariables.join(QStringLiteral(", "))));
    }
    if (e.Kind == TReportElementKind::DBText || e.Kind == TReportElementKind::Count || e.Kind == TReportElementKind::CheckBox) {
        e.DataPipeline = er.text("pipeline", QString());
        // A check box's field defaults to empty. For a field or a count, an absent key fails here
        // and an empty one is refused below.
        e.DataField = er.text("field", e.Kind == TReportElementKind::CheckBox ? std::optional<QString>(QString()) : std::nullopt);
        if (e.Kind != TReportElementKind::CheckBox && e.DataField.isEmpty()) fail(at, QStringLiteral("Der Feldname ist leer."));
    }
    if (e.Kind == TReportElementKind::CheckBox) {
        // checked defaults to true, and the true and false texts default to "True" and "False".
        e.Checked = er.flag("checked", true);
        e.BooleanTrue = er.text("booleanTrue", QStringLiteral("True"));
        e.BooleanFalse = er.text("booleanFalse", QStringLiteral("False"));
    } else {
        e.WordWrap = er.flag("wordWrap", false);
        e.ShrinkToFit = er.flag("shrinkToFit", false);
    }
    e.HighlightRule = er.text("highlightRule", QString());
    // Without a stored colour, the highlight colour is red.
    e.HighlightColor = er.color("highlightColor", Qt::red);
    return e;
}

TReportBand readBand(const TReader& root, const char* key, const QString& label, double aWidth, double aMaxHeight) {
    // A band that is missing or not an object gives an empty reader here. The check on the next
    // line then fails before any value is read.
    const TReader r(root.object("bands").value(QLatin1String(key)).toObject(), label);
    if (!root.object("bands").value(QLatin1String(key)).isObject()) fail(label, QStringLiteral("Das Band fehlt."));
    TReportBand b;
    b.Visible = r.flag("visible", true);
    // Each band may be as tall as the printable height on its own; FromJson checks their sum.
    // minHeight may not exceed the band's own height.
    b.Height = r.number("height", 0, aMaxHeight);
    b.Dynamic = r.flag("dynamic", false);
    b.MinHeight = r.number("minHeight", 0, b.Height, 0.0);
    const QJsonArray elements = r.array("elements");
    if (elements.size() > kMaxElements) fail(label, QStringLiteral("Mehr als %1 Elemente.").arg(kMaxElements));
    // A band's elements are bounded by the printable width and the band's height.
    for (qsizetype i = 0; i < elements.size(); ++i)
        b.Elements.push_back(readElement(elements.at(i), label + QStringLiteral(", Element %1").arg(i + 1),
                                         QSizeF(aWidth, b.Height), false));
    return b;
}
}  // namespace

QByteArray ToJson(const TReportLayout& l) {
    const QJsonObject page{
        {"paperWidth", l.PaperWidth},
        {"paperHeight", l.PaperHeight},
        {"orientation", l.Orientation == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")},
        {"margins", QJsonObject{{"left", l.MarginLeft}, {"top", l.MarginTop}, {"right", l.MarginRight}, {"bottom", l.MarginBottom}}}};
    const QJsonObject bands{{"title", bandJson(l.Title)},
                            {"header", bandJson(l.Header)},
                            {"detail", bandJson(l.Detail)},
                            {"footer", bandJson(l.Footer)}};
    // FromJson checks format and version first. The output is indented.
    const QJsonObject root{{"format", QStringLiteral("veltra-report")}, {"version", kVersion}, {"page", page},
                           {"pipeline", l.DataPipeline}, {"bands", bands}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

TReportLayout FromJson(const QByteArray& aJson) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(aJson, &error);
    // The parse error's offset tells where in the file reading stopped.
    if (error.error != QJsonParseError::NoError)
        fail({}, QStringLiteral("Kein gültiges JSON (Zeichen %1: %2).").arg(error.offset).arg(error.errorString()));
    if (!doc.isObject()) fail({}, QStringLiteral("Die Vorlage ist kein JSON-Objekt."));
    const TReader root(doc.object(), QString());
    if (root.text("format") != QStringLiteral("veltra-report")) fail({}, QStringLiteral("Das Format ist nicht \"veltra-report\"."));
    const QJsonValue version = doc.object().value(QStringLiteral("version"));
    // The version must be a JSON number equal to kVersion. 1.0 matches, while the string "1" fails
    // and is quoted in the message.
    if (!version.isDouble() || version.toDouble() != kVersion)
        fail({}, QStringLiteral("Unbekannte Version %1 (gelesen wird Version %2).")
                     .arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("\"%1\"").arg(version.toVariant().toString()))
                     .arg(kVersion));
    TReportLayout l;
    const TReader page(root.object("page"), QStringLiteral("Seite"));
    // Each side must be 10 to kMaxPaperSide millimetres.
    l.PaperWidth = page.number("paperWidth", 10, kMaxPaperSide);
    l.PaperHeight = page.number("paperHeight", 10, kMaxPaperSide);
    const QString orientation = page.text("orientation");
    // Only "portrait" and "landscape" are accepted. "portrait" leaves Orientation as TReportLayout
    // initialises it.
    if (orientation == QStringLiteral("landscape")) l.Orientation = QPageLayout::Landscape;
    else if (orientation != QStringLiteral("portrait"))
        fail(page.where(), QStringLiteral("Unbekannte Ausrichtung \"%1\" (portrait oder landscape).").arg(orientation));
    // PageSize is taken after the orientation is set. Each margin stays below half the side minus
    // 1, so a side of 210 allows at most 104 per margin, and two opposite margins leave at least
    // 2.
    const QSizeF size = l.PageSize();
    const TReader margins(page.object("margins"), QStringLiteral("Seitenränder"));
    l.MarginLeft = margins.number("left", 0, size.width() / 2 - 1);
    l.MarginRight = margins.number("right", 0, size.width() / 2 - 1);
    l.MarginTop = margins.number("top", 0, size.height() / 2 - 1);
    l.MarginBottom = margins.number("bottom", 0, size.height() / 2 - 1);
    l.DataPipeline = root.text("pipeline");
    // The printable width and height bound the bands and, through them, every element.
    const double w = l.PrintableWidth(), h = l.PrintableHeight();
    l.Title = readBand(root, "title", QStringLiteral("Titelband"), w, h);
    l.Header = readBand(root, "header", QStringLiteral("Kopfband"), w, h);
    l.Detail = readBand(root, "detail", QStringLiteral("Detailband"), w, h);
    l.Footer = readBand(root, "footer", QStringLiteral("Fußband"), w, h);
    // Hidden bands do not count: visible heights of 40, 20, 200 and 20 make 280, which fails
    // against a printable height of 277.
    const double fixed = (l.Title.Visible ? l.Title.Height : 0) + (l.Header.Visible ? l.Header.Height : 0) +
                         (l.Detail.Visible ? l.Detail.Height : 0) + (l.Footer.Visible ? l.Footer.Height : 0);
    if (fixed > h + kEpsilon)
        fail({}, QStringLiteral("Die Bänder sind zusammen %1 mm hoch; auf die Seite passen %2 mm.").arg(fixed, 0, 'f', 3).arg(h, 0, 'f', 3));
    // Each top-level element counts once plus its children, so a sub-report with 10 children
    // counts as 11.
    qsizetype total = 0;
    for (const TReportBand* b : {&l.Title, &l.Header, &l.Detail, &l.Footer})
        for (const TReportElement& e : b->Elements) total += 1 + qsizetype(e.Children.size());
    if (total > kMaxTotalElements)
        fail({}, QStringLiteral("Die Vorlage hat %1 Elemente (die der Unterberichte mitgezählt); erlaubt sind höchstens %2.")
                     .arg(total)
                     .arg(kMaxTotalElements));
    return l;
}
}  // namespace ReportTemplate
