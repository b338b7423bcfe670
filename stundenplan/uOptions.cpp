/*
 * Converts the school record between TSchulDaten and its fixed 2320-byte layout, and builds the
 * start-up folders. It also provides the byte-wise password encoding and the settings object of a
 * plan context. TVeltraplanOptions starts with built-in defaults. SetInifilename attaches an
 * IniFile and loads it if the file exists. LoadOptions reads the option key tables, marker names,
 * supervision lists and start times, then derives host database names and copies the mail settings
 * into Indy. SaveOptions writes the same groups back, and two converters map the school fields to
 * and from TSchulDaten.
 */
#include "uOptions.h"

#include "Database.h"

#include "kvStrUtils.h"

#include "Codec1252.h"
#include "HostDirectory.h"
#include "IniFile.h"
#include "PlanOptionKeys.h"
#include "KvUtils.h"
#include "Wpdb.h"
#include "uPlanUtils.h"
#include "uPlandatei.h"
#include "PlanContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace PlanUtils;

// ---------------------------------------------------------------- school data

void TSchulDaten::Init() {
    *this = TSchulDaten();
    // The reset happens before these assignments, so the two-section value and the year and
    // section from today are the only non-default fields.
    AnzAbschnitte = 2;
    CurrentSchoolYear(Jahr, Abschnitt, now().date());
}

void TSchulDaten::decode(const uint8_t* p) {
    using namespace SchulDatenLayout;
    Schulnummer = getI32(p, SchulDatenLayout::Schulnummer);
    Jahr = getI32(p, SchulDatenLayout::Jahr);
    Abschnitt = getI32(p, SchulDatenLayout::Abschnitt);
    AnzAbschnitte = getI32(p, SchulDatenLayout::AnzAbschnitte);
    // The nine texts keep this fixed order. Slot i starts at 16 + i * 256, so EMail occupies 2064
    // to 2319, and each slot is read with a maximum length of 255.
    QString* texts[TextCount] = {&SchulBez1, &SchulBez2, &SchulBez3, &Strasse, &Plz, &Ort, &Telefon, &this->Schulform, &EMail};
    for (int i = 0; i < TextCount; ++i) *texts[i] = getSS(p, Texts + i * TextSize, TextSize - 1);
}

void TSchulDaten::encode(uint8_t* p) const {
    using namespace SchulDatenLayout;
    putI32(p, SchulDatenLayout::Schulnummer, Schulnummer);
    putI32(p, SchulDatenLayout::Jahr, Jahr);
    putI32(p, SchulDatenLayout::Abschnitt, Abschnitt);
    putI32(p, SchulDatenLayout::AnzAbschnitte, AnzAbschnitte);
    const QString* texts[TextCount] = {&SchulBez1, &SchulBez2, &SchulBez3, &Strasse, &Plz, &Ort, &Telefon, &this->Schulform, &EMail};
    for (int i = 0; i < TextCount; ++i) putSS(p, Texts + i * TextSize, TextSize - 1, *texts[i]);
}

bool TSchulDaten::IsDifferentFrom(const TSchulDaten& aValue) const {
    // Both buffers start zeroed so that bytes encode leaves untouched are equal on both sides;
    // differences are judged only on the encoded form.
    std::array<uint8_t, SchulDatenLayout::Size> a{}, b{};
    encode(a.data());
    aValue.encode(b.data());
    return a != b;
}

// ---------------------------------------------------------------- start-up values

TStartupValues DefaultStartupValues() {
    TStartupValues v;
    // Only the host folder is set; the other folders stay empty and HasCentralUdl stays false.
    v.HostDir = QDir::toNativeSeparators(HostDirectory()) + QDir::separator();
    return v;
}

TStartupValues ReadStartupValues(const QString& hostDir) {
    TStartupValues v;
    QString dir = hostDir;
    if (dir.isEmpty()) dir = HostDirectory();
    // cleanPath drops any trailing separator before one is appended, so HostDir always ends with
    // exactly one delimiter.
    v.HostDir = QDir::toNativeSeparators(QDir::cleanPath(dir)) + QDir::separator();
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    v.DocumentsDir = QDir::toNativeSeparators(docs) + QDir::separator();
    v.HasCentralUdl = QFileInfo::exists(v.HostDir + QStringLiteral("VelTRAzentral.udl"));
    v.FormsDir.clear();
    // The output folder starts at the host folder, and the forms folder starts empty.
    v.OutputDir = v.HostDir;
    return v;
}

// ---------------------------------------------------------------- passwords

namespace {
// Key of the stored-password encoding; existing settings files were written with it.
const QByteArray& cipherKey() {
    // Changing this key would make passwords stored under it undecodable.
    static const QByteArray key("k7p2qv9xm4t");
    return key;
}

QByteArray vigenere(const QByteArray& in, int sign) {
    const QByteArray& key = cipherKey();
    QByteArray out(in.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < in.size(); ++i)
        out[i] = char(uint8_t(uint8_t(in[i]) + sign * uint8_t(key[i % key.size()])));
    return out;
}
}  // namespace

QByteArray VigenereEncode(const QByteArray& plain) { return vigenere(plain, 1); }
QByteArray VigenereDecode(const QByteArray& cipher) { return vigenere(cipher, -1); }

// ---------------------------------------------------------------- settings object

double DefaultStundenbeginn(int n) {
    // 07:45, 45 minutes per period, a 15-minute break after every even period.
    int minutes = 7 * 60 + 45;
    // Period p adds 45 minutes plus 15 when p is even. For n = 3: 465 + 45 + 60 = 570 minutes,
    // which is 09:30.
    for (int p = 1; p < n; ++p) minutes += 45 + (p % 2 == 0 ? 15 : 0);
    // Dividing by 1440 gives the fraction of a day, so 570 becomes about 0.396.
    return minutes / 1440.0;
}

namespace {
QString withTrailing(const QString& s, QChar delim) { return s.endsWith(delim) ? s : s + delim; }
}  // namespace

TVeltraplanOptions::TVeltraplanOptions(TPlanContext& aContext) : FContext(aContext) {
    // Startup has a default member initialiser, so it already holds the host folder when the
    // constructor body runs.
    const QString host = Startup.HostDir;
    optSSL = false;
    optSMTP_Port = 25;
    optServer = QStringLiteral("smtp.veltra-schulsoftware.de");
    optEmailTyp = emINDY;
    optOhneMahnung = true;
    optMapi = true;
    optDatenBasis = host + QStringLiteral("Daten\\");
    optFTPPasswort = QStringLiteral("x");
    optFTPPort = 0;
    optPlanBorderWidth = 1;
    optPlanCellSpacing = 0;
    optKuerzelBorderWidth = 1;
    optKuerzelCellSpacing = 0;
    optKuerzelSpalten = 5;
    optBGFarbe = QStringLiteral("FFFFCC");
    optIstAnonym = false;
    optPlanOhneDeputat = true;
    optMaxMRU = 8;
    KueLen = 6;
    // Every entry takes the context's KueWidth, truncated to a byte.
    KLen.fill(uint8_t(FContext.KueWidth));
    VeltraAdminDir = QStringLiteral("c:\\programme\\veltra-xrl");
    GroupDir = QStringLiteral("c:\\programme\\veltra-xrl");
    VeltraKeytabsDir = QStringLiteral("c:\\programme\\veltra-xrl\\keytabs");
    // Slots 0 to 19 receive periods 1 to 20.
    for (int i = 0; i < 20; ++i) optStundenbeginn[size_t(i)] = DefaultStundenbeginn(i + 1);
    optStundenDauer = 45;
    optPlanFontName = QStringLiteral("Courier New");
    optPlanFontSize = 9;
    optZeilenImKuerzelMenu = 20;
    optKursbezStattFach = true;
    optWindowStyle = QStringLiteral("Windows");
    PlanZweizeilig = true;
    TageProWoche = 5;
    StundenProTag = 8;
    Feldzahl = 3;
    WpColor = {0xFFFF, 0xFF, 0xC0C0C0, 0x8000, 0xF0CAA6, 0xFFFF00, 0xFFFF00};
    optPlanRahmenColor = TColor(0xFF00000F);
    optFixKoppColor = 0xFFFF00;
    // Marker names belong to the defaults: without a settings file they would stay empty.
    MerkerStr[0] = QStringLiteral("Bereitschaft");
    // Fills context index entries 1332 to 1336 with the names M1 to M5 and MerkerStr[1..5] with
    // the default names; LoadOptions repeats the same reset.
    for (int i = 1; i <= 5; ++i) {
        MerkerStr[size_t(i)] = QStringLiteral("Merker_%1").arg(i);
        FContext.KueNames[size_t(1331 + i)] = tKueStr::fromString(QStringLiteral("M%1").arg(i));
    }
}

TVeltraplanOptions::~TVeltraplanOptions() = default;

void TVeltraplanOptions::SetInifilename(const QString& Value) {
    FInifilename = Value;
    // The new IniFile replaces the previous one. When the file does not exist, the current values
    // are kept rather than reloaded.
    FIniFile = std::make_unique<IniFile>(Value);
    if (QFileInfo::exists(Value)) LoadOptions();
}

namespace {
void readKeys(const IniFile& ini, const std::vector<TPlanOptionKey>& keys, TVeltraplanOptions& o) {
    for (const TPlanOptionKey& k : keys) {
        // A missing key yields the default that the key's own Default computes from this object.
        // Flags are read as booleans but written back as 0 or 1.
        const QVariant def = k.Default(o);
        switch (k.Kind) {
        case TPlanOptionKey::TKind::Text: k.Set(o, ini.ReadString(k.Section, k.Key, def.toString())); break;
        case TPlanOptionKey::TKind::Number: k.Set(o, ini.ReadInteger(k.Section, k.Key, def.toInt())); break;
        case TPlanOptionKey::TKind::Flag: k.Set(o, ini.ReadBool(k.Section, k.Key, def.toBool())); break;
        }
    }
}

void writeKeys(IniFile& ini, const std::vector<TPlanOptionKey>& keys, const TVeltraplanOptions& o) {
    for (const TPlanOptionKey& k : keys) {
        // Keys with Saved false are still read by readKeys but never written.
        if (!k.Saved) continue;
        const QVariant v = k.Get(o);
        switch (k.Kind) {
        case TPlanOptionKey::TKind::Text: ini.WriteString(k.Section, k.Key, v.toString()); break;
        case TPlanOptionKey::TKind::Number: ini.WriteInteger(k.Section, k.Key, v.toInt()); break;
        case TPlanOptionKey::TKind::Flag: ini.WriteInteger(k.Section, k.Key, v.toBool() ? 1 : 0); break;
        }
    }
}
}  // namespace

void TVeltraplanOptions::LoadOptions() {
    if (!FIniFile) return;
    IniFile& ini = *FIniFile;
    readKeys(ini, PlanOptionKeys(), *this);

    // Marker names: defaults, then the first five entries of PLANMERKER in file order.
    MerkerStr[0] = QStringLiteral("Bereitschaft");
    for (int i = 1; i <= 5; ++i) {
        FContext.KueNames[size_t(1331 + i)] = tKueStr::fromString(QStringLiteral("M%1").arg(i));
        MerkerStr[size_t(i)] = QStringLiteral("Merker_%1").arg(i);
    }
    const QStringList merker = ini.ReadSectionValues(QStringLiteral("PLANMERKER"));
    for (int i = 0; i < merker.size() && i < 5; ++i)
        MerkerStr[size_t(i + 1)] = merker[i].section(QLatin1Char('='), 1).left(50);

    // Supervision lists: "key=value" lines reduced to their values.
    auto values = [&](const char* section) {
        QStringList lines = ini.ReadSectionValues(QLatin1String(section));
        for (QString& l : lines) l = l.section(QLatin1Char('='), 1);
        return lines;
    };
    AufsichtsOrte = values("AUFSICHTSORTE");
    AufsichtsZeiten = values("AUFSICHTSZEITEN");

    // Start times are read after all other groups, and then the derivation and the copy into Indy
    // follow.
    readKeys(ini, PlanStartTimeKeys(), *this);

    deriveHostDatabaseNames();
    SetIndyOptions();
}

void TVeltraplanOptions::deriveHostDatabaseNames() {
    const TStartupValues& sv = Startup;
    // Nothing is derived unless the host folder holds the central UDL file.
    if (!sv.HasCentralUdl) return;
    const THostDatabaseFunctions& host = HostDatabase;
    // The timetable plug-in binds neither host function: then nothing is derived.
    if (!host.KeytabsDir || !host.StatistikIsCentral) return;
    VeltraUrlFilename = sv.HostDir + QStringLiteral("Veltrazentral.udl");
    if (host.StatistikIsCentral())
        StatistikUrlFilename = QStringLiteral("FILE NAME=") + sv.HostDir + QStringLiteral("VelTRAzentral.udl");
    else
        StatistikUrlFilename = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False")
                                   .arg(ConnectionStringValue(host.KeytabsDir() + QDir::separator() + QStringLiteral("statkue.mdb")));
    // Once the names are derived, GroupDir is cleared and the keytabs folder gets exactly one
    // trailing delimiter.
    GroupDir.clear();
    VeltraKeytabsDir = withTrailing(host.KeytabsDir(), QDir::separator());
}

void TVeltraplanOptions::SaveOptions() {
    if (!FIniFile) return;
    IniFile& ini = *FIniFile;
    writeKeys(ini, PlanOptionKeys(), *this);

    // Erasing first keeps marker entries from an earlier save from lingering. The keys written are
    // the current names of context entries 1332 to 1336.
    ini.EraseSection(QStringLiteral("PLANMERKER"));
    for (int i = 1; i <= 5; ++i)
        ini.WriteString(QStringLiteral("PLANMERKER"), FContext.KueNames[size_t(1331 + i)].toString(), MerkerStr[size_t(i)]);
    auto writeList = [&](const char* section, const QStringList& lines) {
        ini.EraseSection(QLatin1String(section));
        // Lines are written with the keys 1 to n, which LoadOptions strips off again.
        for (int i = 0; i < lines.size(); ++i) ini.WriteString(QLatin1String(section), QString::number(i + 1), lines[i]);
    };
    writeList("AUFSICHTSORTE", AufsichtsOrte);
    writeList("AUFSICHTSZEITEN", AufsichtsZeiten);
    writeKeys(ini, PlanStartTimeKeys(), *this);
    // The file is flushed only when a file name has been set.
    if (!FInifilename.isEmpty()) ini.UpdateFile();
}

TSchulDaten TVeltraplanOptions::OptionsToSchuldaten() const {
    TSchulDaten d;
    bool ok = false;
    // An empty or non-numeric text gives 0. For example, " 12345 " gives 12345, and "12a" gives 0.
    d.Schulnummer = Schulnummer.trimmed().toInt(&ok);
    if (!ok) d.Schulnummer = 0;
    d.Jahr = SchuleJahr;
    d.Abschnitt = SchuleAbschnitt;
    d.AnzAbschnitte = SchuleAnzahlAbschnitte;
    d.SchulBez1 = SchuleBez1;
    d.SchulBez2 = SchuleBez2;
    d.SchulBez3 = SchuleBez3;
    d.Strasse = SchuleStrasse;
    // Postcode is the first field; the town keeps all of the rest, so that
    // "Bad Homburg" survives the round trip.
    d.Plz = GetField(SchulePlzOrt, QStringLiteral(" "), 1);
    d.Ort = SchulePlzOrt.section(QLatin1Char(' '), 1);
    d.Telefon = SchuleTelefon;
    d.Schulform = Schulform;
    d.EMail = SchuleEmail;
    return d;
}

void TVeltraplanOptions::SchuldatenToOptions(const TSchulDaten& value) {
    Schulnummer = QString::number(value.Schulnummer);
    const int thisYear = now().date().year();
    // The year is clamped to within ten years of the current one. If it then lies more than two
    // years ahead, year and section are replaced by the current school year. A year of 0 becomes
    // the current year minus 10 and is kept. Sections are capped at 4 with no lower bound.
    SchuleJahr = qBound(thisYear - 10, int(value.Jahr), thisYear + 10);
    SchuleAbschnitt = std::min<int>(value.Abschnitt, 4);
    SchuleAnzahlAbschnitte = std::min<int>(value.AnzAbschnitte, 4);
    if (SchuleJahr > thisYear + 2) CurrentSchoolYear(SchuleJahr, SchuleAbschnitt, now().date());
    SchuleBez1 = value.SchulBez1;
    SchuleBez2 = value.SchulBez2;
    SchuleBez3 = value.SchulBez3;
    SchuleStrasse = value.Strasse;
    SchuleTelefon = value.Telefon;
    Schulform = value.Schulform;
    SchuleEmail = value.EMail;
    // The parts are joined with one space, which OptionsToSchuldaten splits again at the first
    // space.
    SchulePlzOrt = value.Plz + QLatin1Char(' ') + value.Ort;
}

void TVeltraplanOptions::GetIndyOptions() {
    const TIndyOptions& o = Indy;
    optUsername = o.moptUsername;
    optPasswort = o.moptPasswort;
    optServer = o.moptServer;
    optAbsender = o.moptAbsender;
    optSMTP_Port = o.moptSMTP_Port;
    optSSL = o.moptSSL;
    optFTPServer = o.moptFTPServer;
    optFTPUser = o.moptFTPUser;
    optFTPPasswort = o.moptFTPPasswort;
    optFTPDestinationDir = o.moptFTPDestinationDir;
    optEmailTyp = o.moptEmailTyp;
}

void TVeltraplanOptions::SetIndyOptions() {
    TIndyOptions& o = Indy;
    o.moptUsername = optUsername;
    o.moptPasswort = optPasswort;
    o.moptServer = optServer;
    o.moptAbsender = optAbsender;
    // The port is truncated to 16 bits, so 65536 would become 0.
    o.moptSMTP_Port = uint16_t(optSMTP_Port);
    o.moptSSL = optSSL;
    o.moptFTPServer = optFTPServer;
    o.moptFTPUser = optFTPUser;
    o.moptFTPPasswort = optFTPPasswort;
    o.moptFTPDestinationDir = optFTPDestinationDir;
    o.moptEmailTyp = optEmailTyp;
}
