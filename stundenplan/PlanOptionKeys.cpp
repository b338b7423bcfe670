/*
 * Builds the two key tables that the options loader and saver walk. Each entry pairs a section and
 * key with a default function, a getter and a setter. The getter and setter reach one field of the
 * options object, mostly through a pointer to member captured by the small factories below. The
 * factory chosen fixes how the value is converted, cut or enciphered on its way in and out.
 * Entries whose default or setter reads other options sit after the keys that fill those options.
 * Both tables are built once, on first request, and shared afterwards.
 */
#include "PlanOptionKeys.h"

#include "Codec1252.h"
#include "uOptions.h"

#include <QTime>
#include <cmath>

namespace {
using O = TVeltraplanOptions;
using TKind = TPlanOptionKey::TKind;

// Wraps a constant as a default: the returned function ignores the options it is given and hands
// back its own captured copy of v.
std::function<QVariant(const TVeltraplanOptions&)> fixed(const QVariant& v) {
    return [v](const O&) { return v; };
}

// The plain text key: Get returns the field unchanged and Set stores the value's text form;
// without def the default is an empty string.
TPlanOptionKey text(const char* section, const char* key, QString O::*member, const QString& def = {}) {
    return {QLatin1String(section), QLatin1String(key), TKind::Text, fixed(def),
            [member](const O& o) -> QVariant { return o.*member; },
            [member](O& o, const QVariant& v) { o.*member = v.toString(); }};
}

// A text cut to the length its field in the plan file has.
TPlanOptionKey textCut(const char* section, const char* key, QString O::*member, const QString& def, int length) {
    // Starts from a plain text key and replaces only Set, so the cut happens on reading in: with
    // length 6, 1234567 is stored as 123456, while Get still returns the field as it stands.
    TPlanOptionKey k = text(section, key, member, def);
    k.Set = [member, length](O& o, const QVariant& v) { o.*member = v.toString().left(length); };
    return k;
}

// A folder or address kept with a trailing backslash.
TPlanOptionKey textWithBackslash(const char* section, const char* key, QString O::*member, const QString& def = {}) {
    TPlanOptionKey k = text(section, key, member, def);
    k.Set = [member](O& o, const QVariant& v) {
        QString s = v.toString();
        if (!s.endsWith(QLatin1Char('\\'))) s += QLatin1Char('\\');
        o.*member = s;
    };
    return k;
}

// A password: stored enciphered.
TPlanOptionKey password(const char* section, const char* key, QString O::*member) {
    // Get turns the field into bytes through Codec1252, enciphers them with VigenereEncode and
    // turns the result back into a string for the file; Set runs VigenereDecode between the same
    // two conversions, so the field holds the plain text and the file the enciphered one.
    return {QLatin1String(section), QLatin1String(key), TKind::Text, fixed(QString()),
            [member](const O& o) -> QVariant { return Codec1252::decode(VigenereEncode(Codec1252::encode(o.*member))); },
            [member](O& o, const QVariant& v) { o.*member = Codec1252::decode(VigenereDecode(Codec1252::encode(v.toString()))); }};
}

// T may be any field type convertible to and from int, such as an enum: Get widens the field to
// int, Set narrows toInt() back to T, and text that is no number reads as 0.
template <typename T>
TPlanOptionKey number(const char* section, const char* key, T O::*member, int def) {
    return {QLatin1String(section), QLatin1String(key), TKind::Number, fixed(def),
            [member](const O& o) -> QVariant { return int(o.*member); },
            [member](O& o, const QVariant& v) { o.*member = T(v.toInt()); }};
}

TPlanOptionKey flag(const char* section, const char* key, bool O::*member, bool def) {
    return {QLatin1String(section), QLatin1String(key), TKind::Flag, fixed(def),
            [member](const O& o) -> QVariant { return o.*member; },
            [member](O& o, const QVariant& v) { o.*member = v.toBool(); }};
}

// One of the standard forms, kept in StandardPlan at the captured index, which the calls below
// pass as 0 to 2.
TPlanOptionKey standardForm(const char* key, int plan) {
    return {QStringLiteral("STANDARDFORMULARE"), QLatin1String(key), TKind::Text, fixed(QString()),
            [plan](const O& o) -> QVariant { return o.StandardPlan[size_t(plan)]; },
            [plan](O& o, const QVariant& v) { o.StandardPlan[size_t(plan)] = v.toString(); }};
}

// Keys are pushed in the order they are written and read; the entries for DATENBASISVERZEICHNIS,
// GRUPPIERUNG and StandardVertFormDir depend on keys placed before them.
std::vector<TPlanOptionKey> buildKeys() {
    std::vector<TPlanOptionKey> k;
    k.push_back(text("DATENQUELLEN", "DATENDSN", &O::VeltraUrlFilename));
    k.push_back(text("DATENQUELLEN", "STATISTIKDSN", &O::StatistikUrlFilename));
    // Clamps before casting to TDBVersion: 7 becomes 3 and -1 becomes 0, so the enum only ever
    // receives a value from 0 to 3.
    k.push_back({QStringLiteral("SYSTEM"), QStringLiteral("DB_VERSION"), TKind::Number, fixed(0),
                 [](const O& o) -> QVariant { return int(o.dbVersion); },
                 [](O& o, const QVariant& v) { o.dbVersion = TDBVersion(qBound(0, v.toInt(), 3)); }});
    k.push_back(number("DEPUTATE", "MINPROZ", &O::MinProz, 0));
    k.push_back(number("DEPUTATE", "MAXPROZ", &O::MaxProz, 100));
    k.push_back(flag("PLAN", "FORCEPOSITION", &O::ForcePosition, true));
    k.push_back(flag("DEPUTATE", "FACHSORT", &O::FachSort, true));
    k.push_back(flag("DRUCK", "ABTEILUNGSWEISE", &O::CheckAbteilung, false));
    k.push_back(text("DRUCK", "SPRSTDCHRS", &O::prChars, QStringLiteral("uUkKSØ-BM")));
    k.push_back(standardForm("STANDARDLEHRERPLAN", 0));
    k.push_back(standardForm("STANDARDKLASSENPLAN", 1));
    k.push_back(standardForm("STANDARDRAUMPLAN", 2));
    k.push_back(text("STANDARDFORMULARE", "STANDARDVERTRETUNGSPLAN", &O::StandardVertretungsplan));
    k.push_back(text("STANDARDFORMULARE", "WEBVERTRETUNGSPLAN", &O::WebVertretungsplan));
    k.push_back(text("STANDARDFORMULARE", "VERTRETUNGSABRECHNUNG", &O::VertretungsAbrechnung));
    TPlanOptionKey base = text("SYSTEM", "DATENBASISVERZEICHNIS", &O::optDatenBasis);
    // The default is computed from the options being read into: with Startup.HostDir C:\Plan it is
    // C:\Plan\Daten.
    base.Default = [](const O& o) { return QVariant(o.Startup.HostDir + QStringLiteral("\\Daten")); };
    k.push_back(base);
    k.push_back(flag("E_MAIL", "SSLVerschluesselung", &O::optSSL, true));
    k.push_back(number("E_MAIL", "SMTP_Port", &O::optSMTP_Port, 35));
    k.push_back(text("E_MAIL", "SMTP_Server", &O::optServer));
    k.push_back(password("E_MAIL", "Passwort", &O::optPasswort));
    k.push_back(text("E_MAIL", "Username", &O::optUsername, QStringLiteral("Admin")));
    k.push_back(text("E_MAIL", "Absender", &O::optAbsender));
    k.push_back(flag("E_MAIL", "Methode", &O::optMapi, true));
    k.push_back(text("FTP", "Server", &O::optFTPServer));
    k.push_back(text("FTP", "Username", &O::optFTPUser));
    k.push_back(password("FTP", "Passwort", &O::optFTPPasswort));
    k.push_back(textWithBackslash("FTP", "Zielverzeichnis", &O::optFTPDestinationDir));
    k.push_back(number("HTML", "PlanBorderwidth", &O::optPlanBorderWidth, 1));
    k.push_back(number("HTML", "PlanCellspacing", &O::optPlanCellSpacing, 0));
    k.push_back(number("HTML", "KuerzelBorderwidth", &O::optKuerzelBorderWidth, 1));
    k.push_back(number("HTML", "KuerzelCellspacing", &O::optKuerzelCellSpacing, 0));
    k.push_back(number("HTML", "Kuerzelspalten", &O::optKuerzelSpalten, 5));
    k.push_back(text("HTML", "bgcolor", &O::optBGFarbe, QStringLiteral("FFFFCC")));
    k.push_back(flag("FTP", "VertretungAnonym", &O::optIstAnonym, false));
    k.push_back(flag("PLAN", "STARTOHNEDEPUTAT", &O::optPlanOhneDeputat, true));
    k.push_back(textCut("SYSTEM", "KOMMENTAR", &O::kommentar, QStringLiteral("QSB-XRL"), 60));
    k.push_back(textCut("SCHULE", "SCHULNUMMER", &O::Schulnummer, QStringLiteral("999999"), 6));
    k.push_back(textCut("SCHULE", "SCHULNAME", &O::SchuleBez1, QStringLiteral("Bitte den Schulnamen 1 eintragen"), 128));
    k.push_back(textCut("SCHULE", "SCHULNAME2", &O::SchuleBez2, QStringLiteral("Bitte den Schulnamen 2 eintragen"), 128));
    k.push_back(textCut("SCHULE", "SCHULNAME3", &O::SchuleBez3, QStringLiteral("Bitte den Schulnamen 3 eintragen"), 128));
    k.push_back(textCut("SCHULE", "SCHULFORM", &O::Schulform, QStringLiteral("BK"), 2));
    k.push_back(number("SCHULE", "TAGEPROWOCHE", &O::TageProWoche, 6));
    k.push_back(number("SCHULE", "STUNDENPROTAG", &O::StundenProTag, 20));
    k.push_back(number("SCHULE", "ERSTESTUNDE", &O::ErsteStd, 1));
    k.push_back(text("SCHULE", "STRASSE", &O::SchuleStrasse));
    k.push_back(text("SCHULE", "PLZORT", &O::SchulePlzOrt));
    k.push_back(text("SCHULE", "TELEFON", &O::SchuleTelefon));
    k.push_back(text("SCHULE", "EMAIL", &O::SchuleEmail));
    k.push_back(number("SCHULE", "SCHULJAHR", &O::SchuleJahr, 2013));
    k.push_back(number("SCHULE", "ABSCHNITT", &O::SchuleAbschnitt, 1));
    k.push_back(number("SCHULE", "ANZAHLABSCHNITTE", &O::SchuleAnzahlAbschnitte, 2));
    k.push_back(flag("DRUCK", "DATUMSABFRAGE", &O::DatumsAbfrage, true));
    k.push_back(text("DRUCK", "LFOOTER", &O::LFooter, QStringLiteral("Abt.: $a, Pflichtstd.: $d, Ermäßigung: $e")));
    k.push_back(text("DRUCK", "KFOOTER", &O::KFooter, QStringLiteral("Abt.: $a, Sollstd.: $d, Klassengröße: $e")));
    k.push_back(text("DRUCK", "RFOOTER", &O::RFooter, QStringLiteral("$b, Kapazität: $k")));
    k.push_back(flag("PLAN", "SCHIEBRAUM", &O::SchiebRaum, true));
    k.push_back(flag("PLAN", "SELBSTPOS", &O::selbst, false));
    k.push_back(number("PLAN", "FELDZAHL", &O::Feldzahl, 3));
    k.push_back(number("PLAN", "SPRSTDKL", &O::OptKlBew, 0));
    k.push_back(number("PLAN", "SPRSTDLE", &O::OptLeBew, 2));
    k.push_back(number("PLAN", "ITERATIONEN", &O::OptIter, 20));
    k.push_back(number("PLAN", "DURCHLAEUFE", &O::OptMaxIter, 2));
    // The colours of the plan cells.
    static const uint32_t farben[7] = {0x200FFFF, 0x20000FF, 0x2C0C0C0, 0x200FF00, 0x2FFFF00, 0x2008000, 0x2008032};
    // Seven keys FARBE_1 to FARBE_7 fill WpColor[0] to WpColor[6]; the unsigned colours pass
    // through int in both directions, so the bits survive, but a colour with its top bit set
    // appears in the file as a negative number.
    for (int i = 0; i < 7; ++i)
        k.push_back({QStringLiteral("PLAN"), QStringLiteral("FARBE_%1").arg(i + 1), TKind::Number, fixed(int(farben[i])),
                     [i](const O& o) -> QVariant { return int(o.WpColor[size_t(i)]); },
                     [i](O& o, const QVariant& v) { o.WpColor[size_t(i)] = uint32_t(v.toInt()); }});
    // The default has its top bit set, so int() makes it negative; it is stored and read back
    // through the same int conversion.
    k.push_back(number("PLAN", "FARBE_8", &O::optPlanRahmenColor, int(0xFF00000F)));
    k.push_back(number("PLAN", "FARBE_9", &O::optFixKoppColor, 0x2008032));
    k.push_back(flag("PLAN", "AUTOWOCHE", &O::AutoAnzeige, true));
    k.push_back(flag("PLAN", "ZWEIZEILIG", &O::PlanZweizeilig, true));
    k.push_back(flag("VERTRETUNG", "ECKSTUNDEFREI", &O::VEckStdFlag, true));
    k.push_back(flag("VERTRETUNG", "ANFANGSSTUNDEN", &O::VAnfStdFlag, true));
    k.push_back(flag("VERTRETUNG", "ENDSTUNDEN", &O::VEndStdFlag, true));
    k.push_back(flag("DEPUTATE", "SORTIERUNG", &O::SortDepu, true));
    k.push_back(flag("SYSTEM", "EXTERN_DB", &O::LoadExt, false));
    // The grouping counts only with sorting on (read after SORTIERUNG); an unknown text keeps the setting.
    k.push_back({QStringLiteral("DEPUTATE"), QStringLiteral("GRUPPIERUNG"), TKind::Text, fixed(QStringLiteral("KLASSE_ZUERST")),
                 [](const O& o) -> QVariant { return o.KoppFirst ? QStringLiteral("KOPPLUNG_ZUERST") : QStringLiteral("KLASSE_ZUERST"); },
                 [](O& o, const QVariant& v) {
                     // With sorting off, the stored value is ignored and KoppFirst keeps whatever
                     // it held; SORTIERUNG sits earlier in the table, so SortDepu is already read
                     // when this runs.
                     if (!o.SortDepu) return;
                     // Upper-casing makes the match case-free: kopplung_zuerst sets KoppFirst to
                     // true, and any text other than the two names leaves it unchanged.
                     const QString g = v.toString().toUpper();
                     if (g == QLatin1String("KLASSE_ZUERST")) o.KoppFirst = false;
                     else if (g == QLatin1String("KOPPLUNG_ZUERST")) o.KoppFirst = true;
                 }});
    k.push_back(text("SYSTEM", "ADMINDIR", &O::VeltraAdminDir));
    k.push_back(text("SYSTEM", "KEYTABSDIR", &O::VeltraKeytabsDir));
    k.push_back({QStringLiteral("FORMULARE"), QStringLiteral("Basisverzeichnis"), TKind::Text, fixed(QString()),
                 [](const O& o) -> QVariant { return o.Startup.FormsDir; },
                 [](O& o, const QVariant& v) {
                     const QString forms = v.toString();
                     // Unlike textWithBackslash, an empty folder stays empty; D:\Forms becomes
                     // D:\Forms\, which the StandardVertFormDir default below relies on.
                     o.Startup.FormsDir = forms.isEmpty() || forms.endsWith(QLatin1Char('\\')) ? forms : forms + QLatin1Char('\\');
                 }});
    k.push_back(flag("AUFSICHT", "ORTVORN", &O::AufsichtOrtVorn, true));
    k.push_back(text("VERTRETUNG", "FREISTDTEXT", &O::Freistdtext, QStringLiteral("Freistunde fällt aus")));
    k.push_back(text("VERTRETUNG", "ECKSTDTEXT", &O::Eckstdtext, QStringLiteral("Eckstunde fällt aus")));
    k.push_back(text("VERTRETUNG", "AUFSICHTSTEXT", &O::Aufsichtstext, QStringLiteral("Bemerkung")));
    k.push_back(flag("DEPUTATE", "UVSPALTEZUERST", &O::Uvspaltezuerst, true));
    k.push_back(flag("TEILIMPORT", "ENABLED", &O::Teilimport, true));
    k.push_back(flag("SYSTEM", "VELTRAUDL", &O::Veltraudl, true));
    k.push_back(flag("PLAN", "RAUMBELEGEN", &O::Raumbelegen, true));
    k.push_back(flag("PLAN", "RAHMENCURSOR", &O::RahmenCursor, false));
    k.push_back(flag("FTP", "Passive", &O::optPassiveFTP, false));
    k.push_back(textWithBackslash("WEB", "DownloadURL", &O::optDownloadURL,
                                  QStringLiteral("https://www.veltra-schulsoftware.de/fileadmin/user_upload/veltraplan/")));
    k.push_back(text("VERTRETUNG", "StandardVertDir", &O::optStandardVertDir));
    // Below the forms folder read above.
    TPlanOptionKey forms = text("VERTRETUNG", "StandardVertFormDir", &O::optDefaultVertretungsplaene);
    forms.Default = [](const O& o) { return QVariant(o.Startup.FormsDir + QStringLiteral("Vertretungsplaene")); };
    k.push_back(forms);
    k.push_back(flag("SYSTEM", "LETZTEDATEILADEN", &O::optReLoadOnStart, true));
    k.push_back(flag("SYSTEM", "UpdateCheck", &O::optCheckUpdate, false));
    k.push_back(flag("SYSTEM", "AUTOEDIT", &O::optAutoEdit, false));
    k.push_back(number("PLAN", "Planbreite", &O::optPlanbreite, 800));
    k.push_back(number("SYSTEM", "MAXBACKUPS", &O::optBackupZahl, 8));
    k.push_back(text("PLAN", "ZEICHENSATZNAME", &O::optPlanFontName, QStringLiteral("Segoe UI")));
    k.push_back(number("PLAN", "ZEICHENSATZGROESSE", &O::optPlanFontSize, 9));
    k.push_back(number("PLAN", "ZEICHENSATZSTYLE", &O::optPlanFontStyles, 0));
    k.push_back(number("SYSTEM", "ZeilenImKuerzelMenu", &O::optZeilenImKuerzelMenu, 20));
    k.push_back(flag("DRUCK", "KursbezStattFach", &O::optKursbezStattFach, true));
    // The default here is the host folder as read at that moment rather than a constant, and no
    // backslash is added on reading.
    k.push_back({QStringLiteral("Druck"), QStringLiteral("Ausgabeverzeichnis"), TKind::Text,
                 [](const O& o) { return QVariant(o.Startup.HostDir); },
                 [](const O& o) -> QVariant { return o.Startup.OutputDir; },
                 [](O& o, const QVariant& v) { o.Startup.OutputDir = v.toString(); }});
    // Set by hand in the file only.
    for (TPlanOptionKey readOnly : {number("AUFSICHT", "MAXAUFSICHT", &O::MaxAufsicht, 3),
                                    number("VERTRETUNG", "MAXAUFSICHTVERT", &O::Maxaufsichtvert, 3),
                                    number("VERTRETUNG", "MAXVERTRETUNG", &O::Maxvertretung, 2),
                                    flag("SYSTEM", "REPARATUR", &O::optReparatur, false)}) {
        // The loop variable is a copy, so clearing Saved affects only the entry pushed next.
        readOnly.Saved = false;
        k.push_back(readOnly);
    }
    return k;
}

std::vector<TPlanOptionKey> buildStartTimeKeys() {
    std::vector<TPlanOptionKey> k;
    // Start times as "H:mm:ss" or "H:mm"; an empty or unreadable entry gives the
    // default chain, which does not follow values read from the file.
    for (int i = 1; i <= 20; ++i)
        k.push_back({QStringLiteral("Anfangszeiten"), QStringLiteral("Stunde_%1").arg(i), TKind::Text, fixed(QString()),
                     [i](const O& o) -> QVariant {
                         // The field is a fraction of a day: 0.3125 times 86400000 rounds to
                         // 27000000 ms, formatted as 07:30:00; the modulo turns a full day (1.0)
                         // into 00:00:00 instead of an invalid time.
                         const QTime t = QTime::fromMSecsSinceStartOfDay(
                             int(std::llround(o.optStundenbeginn[size_t(i - 1)] * 86400000.0)) % 86400000);
                         return t.toString(QStringLiteral("HH:mm:ss"));
                     },
                     [i](O& o, const QVariant& v) {
                         const QString text = v.toString().trimmed();
                         // Starts from the period's default, so an empty or unreadable text still
                         // sets a value rather than keeping the old one.
                         double value = DefaultStundenbeginn(i);
                         if (!text.isEmpty()) {
                             QTime t = QTime::fromString(text, QStringLiteral("H:mm:ss"));
                             // A text like 7:45 fails the H:mm:ss pattern and is parsed here
                             // instead.
                             if (!t.isValid()) t = QTime::fromString(text, QStringLiteral("H:mm"));
                             // For 7:45 this is 27900000 ms, stored as about 0.3229 of a day.
                             if (t.isValid()) value = t.msecsSinceStartOfDay() / 86400000.0;
                         }
                         o.optStundenbeginn[size_t(i - 1)] = value;
                     }});
    k.push_back(number("Anfangszeiten", "Dauer", &O::optStundenDauer, 45));
    return k;
}
}  // namespace

// Built on the first call through a function-local static, whose initialisation runs once even
// with concurrent callers; every caller gets the same vector, alive for the rest of the program.
const std::vector<TPlanOptionKey>& PlanOptionKeys() {
    static const std::vector<TPlanOptionKey> keys = buildKeys();
    return keys;
}

// Same once-only construction as PlanOptionKeys, for the start-time table.
const std::vector<TPlanOptionKey>& PlanStartTimeKeys() {
    static const std::vector<TPlanOptionKey> keys = buildStartTimeKeys();
    return keys;
}
