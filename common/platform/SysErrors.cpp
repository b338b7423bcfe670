/*
 * Turns an errno value into a German message for the user by looking it up in a fixed table of the
 * errors met with files, folders and network connections. A code not in the table still gives a
 * message, which names the number.
 */
#include "SysErrors.h"

#include <cerrno>

namespace {
// Pairs an errno constant with its message, which is stored as UTF-8 because of its umlauts.
struct TErrorText {
    int Error;
    const char* Text;
};

// The reasons a user of files, folders and database servers meets.
constexpr TErrorText kErrorTexts[] = {
    {EPERM, "Die Operation ist nicht erlaubt"},
    {ENOENT, "Die Datei oder der Ordner ist nicht vorhanden"},
    {EINTR, "Der Aufruf wurde unterbrochen"},
    {EIO, "Ein-/Ausgabefehler des Datenträgers"},
    {ENXIO, "Das Gerät ist nicht vorhanden"},
    {E2BIG, "Die Argumentliste ist zu lang"},
    {EBADF, "Die Datei ist nicht geöffnet"},
    {EAGAIN, "Die Ressource ist vorübergehend nicht verfügbar"},
    {ENOMEM, "Der Arbeitsspeicher reicht nicht aus"},
    {EACCES, "Keine Berechtigung"},
    {EBUSY, "Das Gerät oder die Ressource ist belegt"},
    {EEXIST, "Die Datei besteht bereits"},
    {EXDEV, "Die Datei liegt auf einem anderen Datenträger"},
    {ENODEV, "Das Gerät ist nicht vorhanden"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Ordner"},
    {EISDIR, "Das ist ein Ordner"},
    {EINVAL, "Ungültiges Argument"},
    {ENFILE, "Im System sind zu viele Dateien geöffnet"},
    {EMFILE, "Das Programm hat zu viele Dateien geöffnet"},
    {ETXTBSY, "Die Datei wird gerade ausgeführt"},
    {EFBIG, "Die Datei ist zu groß"},
    {ENOSPC, "Der Datenträger ist voll"},
    {ESPIPE, "In dieser Datei kann nicht positioniert werden"},
    {EROFS, "Der Datenträger ist schreibgeschützt"},
    {EMLINK, "Zu viele Verweise"},
    {EPIPE, "Die Gegenseite hat die Verbindung geschlossen"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {ENOTEMPTY, "Der Ordner ist nicht leer"},
    {ELOOP, "Zu viele symbolische Verweise hintereinander"},
    {EDQUOT, "Das Speicherkontingent ist erschöpft"},
    {ESTALE, "Die Netzwerkdatei ist nicht mehr gültig"},
    {ENOTSUP, "Die Operation wird nicht unterstützt"},
    {ECONNREFUSED, "Die Verbindung wurde abgelehnt"},
    {ECONNRESET, "Die Verbindung wurde von der Gegenseite zurückgesetzt"},
    {ETIMEDOUT, "Zeitüberschreitung der Verbindung"},
    {EHOSTUNREACH, "Der Rechner ist nicht erreichbar"},
    {ENETUNREACH, "Das Netzwerk ist nicht erreichbar"},
};
}  // namespace

// Linear search in which the first entry with that value wins, e.g. ENOSPC gives "Der Datenträger
// ist voll". A code not in the table, such as 0, gives "Systemfehler 0".
QString SysErrorMessage(int error) {
    for (const TErrorText& t : kErrorTexts)
        if (t.Error == error) return QString::fromUtf8(t.Text);
    return QStringLiteral("Systemfehler %1").arg(error);
}
