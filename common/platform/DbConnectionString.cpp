// Connection strings: reading, masking and naming the database they name.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QDir>

namespace dbinternal {

// How a message names a database: its file, or host/database on a server; never
// anything that could hold the password.
QString databaseLabel(const TConnectionParams& p) {
    // Example of a server label: an empty Host and Database "lager" give "localhost/lager"; a
    // SQLite label is only the file path, shown with the platform's separators.
    if (p.Engine == TDbEngine::SQLite) return QDir::toNativeSeparators(p.FileName);
    return (p.Host.isEmpty() ? QStringLiteral("localhost") : p.Host) + QLatin1Char('/') + p.Database;
}

// The refused string goes into the message only in masked form, so a password inside it never
// reaches the error text.
QString invalidConnectionString(const QString& s) {
    return QStringLiteral("Die Verbindungszeichenfolge ist ungültig: %1").arg(MaskedConnectionString(s));
}

// Key/value pairs of an OLE DB connection string, keys lower-cased.
QList<QPair<QString, QString>> splitConnectionString(const QString& s) {
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = s.size();
    // Each pass consumes one part, up to and including its ';', and appends at most one pair; the
    // loop ends when i reaches the end of the string.
    while (i < n) {
        // key up to '='
        int eq = s.indexOf(QLatin1Char('='), i);
        int semi = s.indexOf(QLatin1Char(';'), i);
        // A ';' before the next '=', or no '=' at all, means the current part has no key. Only
        // parts that are empty or all whitespace are skipped, such as the middle of "a=1;;b=2" or
        // a trailing ";"; text like "a=1;junk;b=2" throws.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // a part without '=' (or an empty part): skip it
            if (!s.mid(i, (semi < 0 ? n : semi) - i).trimmed().isEmpty())
                throw EDatabaseError(invalidConnectionString(s));
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        // Keys are trimmed and lower-cased so that pick can match "Data Source" as "data source".
        // Duplicate keys are all kept, in the order they appear.
        const QString key = s.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && s.at(i) == QLatin1Char(' ')) ++i;
        QString value;
        // After leading spaces, a value that starts with a double or single quote runs to the
        // matching quote; a ';' inside it is literal, and a doubled quote stands for one. Example:
        // Password="a;""b" yields a;"b.
        if (i < n && (s.at(i) == QLatin1Char('"') || s.at(i) == QLatin1Char('\''))) {
            const QChar quote = s.at(i++);
            bool closed = false;
            while (i < n) {
                if (s.at(i) == quote) {
                    if (i + 1 < n && s.at(i + 1) == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s.at(i++);
            }
            // A quote that is never closed makes the whole string invalid. Any text between the
            // closing quote and the next ';' is dropped.
            if (!closed) throw EDatabaseError(invalidConnectionString(s));
            while (i < n && s.at(i) != QLatin1Char(';')) ++i;
        } else {
            // An unquoted value ends at the ';' found from the start of the part; here that ';'
            // always lies after the '='. The value is trimmed.
            const int end = semi < 0 ? n : semi;
            value = s.mid(i, end - i).trimmed();
            i = end;
        }
        // Steps past the separator so the next pass begins at the next key.
        if (i < n && s.at(i) == QLatin1Char(';')) ++i;
        pairs.append({key, value});
    }
    return pairs;
}

// The order of the keys is the priority, not the order of the pairs: with "Server=a;Host=b",
// pick(pairs, {"host", "server"}) gives "b". For equal keys the first pair wins. A missing key
// gives an empty string, the same as an empty value.
QString pick(const QList<QPair<QString, QString>>& pairs, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        for (const auto& p : pairs)
            if (p.first == QLatin1String(k)) return p.second;
    return {};
}

}  // namespace dbinternal

using namespace dbinternal;

QString MaskedConnectionString(const QString& s) {
    // The same split as the parser, but forgiving: it also serves strings the parser refuses.
    QString out;
    int i = 0;
    const int n = s.size();
    // Parts without '=' are copied unchanged, together with their ';', where the parser would
    // throw.
    while (i < n) {
        const int eq = s.indexOf(QLatin1Char('='), i);
        const int semi = s.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            const int end = semi < 0 ? n : semi + 1;
            out += s.mid(i, end - i);
            i = end;
            continue;
        }
        // The key is copied exactly as written, case and spaces included; only a secret value is
        // replaced.
        const QString key = s.mid(i, eq - i);
        out += key + QLatin1Char('=');
        i = eq + 1;
        int j = i;
        while (j < n && s.at(j) == QLatin1Char(' ')) ++j;
        int end = semi < 0 ? n : semi;
        // A quoted value is scanned past doubled quotes to its closing quote, so a ';' inside the
        // quotes does not end it; the value then runs to the first ';' after the closing quote.
        if (j < n && (s.at(j) == QLatin1Char('"') || s.at(j) == QLatin1Char('\''))) {
            const QChar quote = s.at(j);
            int k = j + 1;
            bool closed = false;
            while (k < n && !closed) {
                if (s.at(k) != quote) {
                    ++k;
                } else if (k + 1 < n && s.at(k + 1) == quote) {
                    k += 2;
                } else {
                    ++k;
                    closed = true;
                }
            }
            end = closed ? s.indexOf(QLatin1Char(';'), k) : n;  // an open quote hides the rest
            if (end < 0) end = n;
        }
        const QString name = key.trimmed().toLower();
        // A key counts as secret when, trimmed and lower-cased, it is exactly "pwd" or ends in
        // "password" (e.g. "DB Password"). Its whole value, quotes included, becomes ***.
        const bool secret = name == QLatin1String("pwd") || name.endsWith(QLatin1String("password"));
        out += secret ? QStringLiteral("***") : s.mid(i, end - i);
        i = end;
        // A ';' is written back only where one followed, so "a=1" stays without a trailing
        // separator.
        if (i < n) {
            out += QLatin1Char(';');
            ++i;
        }
    }
    return out;
}

TConnectionParams ParseConnectionString(const QString& connectionString) {
    const auto pairs = splitConnectionString(connectionString);
    TConnectionParams params;
    const QString provider = pick(pairs, {"provider"}).trimmed();
    const QString p = provider.toLower();
    // The provider is matched lower-cased: anything that starts with "postgres", or is exactly
    // "pgsql" or "qpsql", selects PostgreSQL.
    if (p.startsWith(QLatin1String("postgres")) || p == QLatin1String("pgsql") ||
        p == QLatin1String("qpsql")) {
        params.Engine = TDbEngine::PostgreSQL;
        params.Host = pick(pairs, {"host", "server"});
        const QString port = pick(pairs, {"port"});
        // The port is optional; without one, Port keeps the value it has in a default
        // TConnectionParams. Text that is not a number, or a value outside 1..65535 such as
        // "70000", throws.
        if (!port.isEmpty()) {
            bool ok = false;
            params.Port = port.toInt(&ok);
            if (!ok || params.Port <= 0 || params.Port > 65535)
                throw EDatabaseError(QStringLiteral("Ungültiger Port in der Verbindungszeichenfolge: %1").arg(port));
        }
        params.Database = pick(pairs, {"database", "initial catalog"});
        // The alternative key names are tried in this order, so "User ID" wins over "UID" when
        // both are given.
        params.User = pick(pairs, {"user id", "user", "uid", "user name"});
        params.Password = pick(pairs, {"password", "pwd"});
        if (params.Database.isEmpty())
            throw EDatabaseError(QStringLiteral("Die Verbindungszeichenfolge nennt keine Datenbank (Database)."));
        return params;
    }
    // SQLite stands in for the embedded Jet/ACE file databases.
    if (!p.isEmpty() && !p.startsWith(QLatin1String("microsoft.jet")) &&
        !p.startsWith(QLatin1String("microsoft.ace")) && !p.contains(QLatin1String("sqlite")))
        throw EDatabaseError(QStringLiteral("Der Datenbank-Provider \"%1\" wird nicht unterstützt.").arg(provider));
    params.Engine = TDbEngine::SQLite;
    // The file comes from "Data Source" or, failing that, from "DBQ".
    params.FileName = pick(pairs, {"data source", "dbq"});
    if (params.FileName.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Verbindungszeichenfolge nennt keine Datenbank (Data Source)."));
    return params;
}

// Only EDatabaseError is caught: a string that cannot be parsed is shown masked in place of a
// label, and other exceptions pass through.
QString DatabaseDisplayName(const QString& connectionString) {
    try {
        return databaseLabel(ParseConnectionString(connectionString));
    } catch (const EDatabaseError&) {
        return MaskedConnectionString(connectionString);
    }
}

QString ConnectionStringValue(const QString& value) {
    // A value counts as plain when it has no ';', no whitespace at either end (the parser would
    // trim it away) and no leading quote. Example: "abc" stays as it is, while " a;b" becomes "\"
    // a;b\"".
    const bool plain = !value.contains(QLatin1Char(';')) && value.trimmed() == value &&
                       !value.startsWith(QLatin1Char('"')) && !value.startsWith(QLatin1Char('\''));
    if (plain) return value;
    QString doubled = value;
    // The value is wrapped in double quotes, so only double quotes are doubled; single quotes
    // inside stay literal. Example: a"b becomes "a""b", which splitConnectionString reads back as
    // a"b.
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}
