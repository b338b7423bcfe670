/*
 * Emulates a Windows-style registry for TRegistry in one JSON file, holding a current-user and a
 * local-machine tree of keys and typed values. A process-wide Store loads the file on first use
 * and reloads it whenever its modification time, size or inode changes, because every lookup
 * passes through Store::root. Keys and values are matched by case-folded name but keep the
 * spelling they were created with. TRegistry remembers an open key path and a read-only flag; each
 * read looks that key up afresh, and each change rewrites the whole file at once through SafeFile.
 */
#include "Registry.h"

#include "Exceptions.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One named value; only the member matching type is filled and saved, the others stay at their
// defaults.
struct Value {
    QString name;
    TRegDataType type = TRegDataType::rdUnknown;
    QString text;
    int integer = 0;
    QByteArray binary;
};

// A key with its values and subkeys; the maps are keyed by case-folded name, while name keeps the
// spelling that is listed and saved.
struct Node {
    QString name;
    std::map<QString, Value> values;                  // by lower-case name
    std::map<QString, std::unique_ptr<Node>> keys;    // by lower-case name
};

// Case folding makes 'Software' and 'SOFTWARE' the same map key.
QString fold(const QString& s) { return s.toCaseFolded(); }

// Backslashes separate the parts and empty parts are dropped, so a leading, trailing or doubled
// backslash makes no difference and an empty path names the root itself.
QStringList splitPath(const QString& path) {
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts;
}

// Any root other than HKEY_CURRENT_USER means the machine tree, here and in Store::root.
const char* rootName(HKEY root) {
    return root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

QJsonObject toJson(const Node& n) {
    QJsonObject values;
    for (const auto& [k, v] : n.values) {
        QJsonObject o;
        switch (v.type) {
        case TRegDataType::rdString: o["type"] = "string"; o["data"] = v.text; break;
        case TRegDataType::rdExpandString: o["type"] = "expand"; o["data"] = v.text; break;
        case TRegDataType::rdInteger: o["type"] = "integer"; o["data"] = v.integer; break;
        // rdUnknown falls in with rdBinary and is saved as base64 bytes.
        default: o["type"] = "binary"; o["data"] = QString::fromLatin1(v.binary.toBase64()); break;
        }
        // JSON member names carry the stored spelling, not the folded map key.
        values[v.name] = o;
    }
    QJsonObject keys;
    for (const auto& [k, child] : n.keys) keys[child->name] = toJson(*child);
    QJsonObject o;
    o["values"] = values;
    o["keys"] = keys;
    return o;
}

// Missing 'values' or 'keys' members read as empty; any type other than the three named ones loads
// as binary, so a value saved from rdUnknown comes back as rdBinary.
void fromJson(const QJsonObject& o, Node& n) {
    const QJsonObject values = o["values"].toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QJsonObject vo = it.value().toObject();
        Value v;
        v.name = it.key();
        const QString type = vo["type"].toString();
        if (type == "string") { v.type = TRegDataType::rdString; v.text = vo["data"].toString(); }
        else if (type == "expand") { v.type = TRegDataType::rdExpandString; v.text = vo["data"].toString(); }
        else if (type == "integer") { v.type = TRegDataType::rdInteger; v.integer = vo["data"].toInt(); }
        else { v.type = TRegDataType::rdBinary; v.binary = QByteArray::fromBase64(vo["data"].toString().toLatin1()); }
        // Two JSON names that differ only in case meet on one map key, and the one read later
        // replaces the other.
        n.values[fold(v.name)] = std::move(v);
    }
    const QJsonObject keys = o["keys"].toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        auto child = std::make_unique<Node>();
        child->name = it.key();
        fromJson(it.value().toObject(), *child);
        n.keys[fold(child->name)] = std::move(child);
    }
}

// The whole store of this process's copy of the library. Before every access it
// checks whether the file changed (another library or process wrote it).
class Store {
public:
    // One store per process, built on first use.
    static Store& instance() {
        static Store s;
        return s;
    }

    Node& root(HKEY key) {
        // Every lookup passes here, so a change made by another process is seen before it. A
        // reload rebuilds both trees, so a Node pointer from an earlier call is only good until
        // the next call of root.
        refresh();
        return key == HKEY_CURRENT_USER ? FUser : FMachine;
    }

    // Walks the path part by part: nullptr at the first missing part, the root itself for an empty
    // path.
    Node* find(HKEY root, const QString& path) {
        Node* n = &this->root(root);
        for (const QString& part : splitPath(path)) {
            auto it = n->keys.find(fold(part));
            if (it == n->keys.end()) return nullptr;
            n = it->second.get();
        }
        return n;
    }

    Node* create(HKEY root, const QString& path) {
        Node* n = &this->root(root);
        for (const QString& part : splitPath(path)) {
            // operator[] inserts an empty slot for a missing part, which then gets a new node with
            // the caller's spelling; existing keys keep theirs.
            auto& slot = n->keys[fold(part)];
            if (!slot) {
                slot = std::make_unique<Node>();
                slot->name = part;
            }
            n = slot.get();
        }
        return n;
    }

    // Writes both trees as they are in memory, without reloading first; callers come here right
    // after a find or create that has just refreshed.
    void save() {
        QJsonObject doc;
        doc[rootName(HKEY_CURRENT_USER)] = toJson(FUser);
        doc[rootName(HKEY_LOCAL_MACHINE)] = toJson(FMachine);
        const QString file = TRegistry::StoreFileName();
        // The store holds the database password: only its owner may read it,
        // an older store with wider rights is narrowed here, and so is the
        // program's own settings folder (never a folder named by VELTRA_REGISTRY).
        const QString folder = QFileInfo(file).absolutePath();
        // Creates missing folders with mode 0700; folders that already exist keep their mode.
        SafeFile::makePrivatePath(folder);
        if (qEnvironmentVariableIsEmpty("VELTRA_REGISTRY")) {
            struct stat st {};
            const QByteArray f = QFile::encodeName(folder);
            // Only a real folder of this user loses its group and other bits, for example 0755
            // becomes 0700; a link is not followed.
            if (::lstat(f.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077))
                ::chmod(f.constData(), st.st_mode & 0700);
        }
        SafeFile out(file);
        // Applied when SafeFile opens its temporary file, so the new store is 0600 from its first
        // byte whatever the mode of the old one.
        out.setPermissions(0600);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(QJsonDocument(doc).toJson(QJsonDocument::Indented)) < 0 || !out.commit())
            throw ERegistryException(QStringLiteral("Die Registrierung kann nicht gespeichert werden. %1").arg(out.errorString()));
        // Recording the new stamp keeps the next refresh from reloading what this process has just
        // written.
        FStamp = stamp(file);
        FFile = file;
    }

private:
    // Modification time, size and inode, all -1 when the file cannot be stat'ed. The inode changes
    // with every SafeFile rename even when time and size stay the same.
    struct Stamp {
        qint64 sec = -1, nsec = -1, size = -1, ino = -1;
        bool operator==(const Stamp&) const = default;
    };

    // The rename never replaces an existing entry, so an earlier rescued copy is
    // not lost (not even to another process doing the same at that moment).
    static void keepDamaged(const QString& file) {
        const QByteArray from = QFile::encodeName(file);
        // Tries .defekt, then .defekt.1 up to .defekt.9999, moving on only while a name is taken.
        for (int n = 0; n < 10000; ++n) {
            const QString to = file + QStringLiteral(".defekt") + (n == 0 ? QString() : QStringLiteral(".%1").arg(n));
            const QByteArray target = QFile::encodeName(to);
            if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return;
            // Without the flag the name is checked first and a plain rename is used.
            if (errno == EINVAL && !SafeFile::entryExists(to)) {  // a file system without RENAME_NOREPLACE
                ::rename(from.constData(), target.constData());
                return;
            }
            // Any other error ends the attempts and leaves the file where it is.
            if (errno != EEXIST) return;
        }
    }

    static Stamp stamp(const QString& file) {
        struct stat st {};
        // A missing file gives the all -1 stamp, which equals itself, so a store that does not
        // exist is not looked for again on every access.
        if (::stat(QFile::encodeName(file).constData(), &st) != 0) return {};
        return {qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_size), qint64(st.st_ino)};
    }

    void refresh() {
        const QString file = TRegistry::StoreFileName();
        const Stamp now = stamp(file);
        // Same file name and same stamp: the trees in memory are current.
        if (file == FFile && now == FStamp) return;
        FFile = file;
        FStamp = now;
        // The trees are emptied before reading, so a missing, unreadable or damaged file leaves
        // both roots empty.
        FUser = Node{};
        FMachine = Node{};
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) return;
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            // Never overwrite a store we cannot read: keep it beside for inspection,
            // each damaged copy under its own name (.defekt, .defekt.1, .defekt.2, ...).
            in.close();
            keepDamaged(file);
            // Once the file is moved aside the name is free, the stamp becomes all -1, and the
            // next save writes a new store.
            FStamp = stamp(file);
            return;
        }
        // A missing root member loads as an empty tree.
        fromJson(doc.object()[rootName(HKEY_CURRENT_USER)].toObject(), FUser);
        fromJson(doc.object()[rootName(HKEY_LOCAL_MACHINE)].toObject(), FMachine);
    }

    Node FUser;
    Node FMachine;
    // File name and stamp of the last load or save; a different file name from the environment
    // forces a reload as well.
    QString FFile;
    Stamp FStamp;
};

// nullptr for a missing key as well as a missing value, so callers pass the result of find
// straight in.
const Value* findValue(const Node* n, const QString& name) {
    if (!n) return nullptr;
    auto it = n->values.find(fold(name));
    return it == n->values.end() ? nullptr : &it->second;
}

[[noreturn]] void invalidType(const QString& name) {
    throw ERegistryException(QStringLiteral("Ungültiger Datentyp für '%1'").arg(name));
}

}  // namespace

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

// A non-empty name in the environment is used as it stands; otherwise the file lies under
// XDG_CONFIG_HOME, or under ~/.config when that variable is empty.
QString TRegistry::StoreFileName() {
    const QByteArray env = qgetenv("VELTRA_REGISTRY");
    if (!env.isEmpty()) return QFile::decodeName(env);
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/veltra/registry.json");
}

// Makes a key name absolute against the open key. Slashes count as backslashes, and a leading
// separator, a closed key or an empty current path starts at the root. With 'Software\A' open,
// 'B/C' gives 'Software\A\B\C' and '\X' gives 'X'; the result never starts with a separator.
QString TRegistry::absolute(const QString& key) const {
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (k.startsWith(QLatin1Char('\\')) || !FOpen || FCurrentPath.isEmpty())
        return splitPath(k).join(QLatin1Char('\\'));
    return splitPath(FCurrentPath + QLatin1Char('\\') + k).join(QLatin1Char('\\'));
}

// A missing key is created and saved only when canCreate is set; otherwise the result is false and
// the open key stays as it was. Success opens the key for writing even if it was open read-only
// before.
bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const QString path = absolute(key);
    Store& s = Store::instance();
    if (!s.find(RootKey, path)) {
        if (!canCreate) return false;
        s.create(RootKey, path);
        s.save();
    }
    FCurrentPath = path;
    FOpen = true;
    FReadOnly = false;
    return true;
}

// Never creates a key; the key stays open for reading until the next OpenKey or CloseKey.
bool TRegistry::OpenKeyReadOnly(const QString& key) {
    const QString path = absolute(key);
    if (!Store::instance().find(RootKey, path)) return false;
    FCurrentPath = path;
    FOpen = true;
    FReadOnly = true;
    return true;
}

// After closing, relative names start at the root, and the value methods work on the root node
// itself, because an empty path finds the root.
void TRegistry::CloseKey() {
    FCurrentPath.clear();
    FOpen = false;
    FReadOnly = false;
}

bool TRegistry::KeyExists(const QString& key) const {
    return Store::instance().find(RootKey, absolute(key)) != nullptr;
}

// Also true for a key that already exists, which is not saved again; the open key does not change.
bool TRegistry::CreateKey(const QString& key) {
    Store& s = Store::instance();
    const QString path = absolute(key);
    if (s.find(RootKey, path)) return true;
    s.create(RootKey, path);
    s.save();
    return true;
}

// Removes the last part of the path with its whole subtree. False for an empty path, a missing
// parent or a missing key; the root itself cannot be removed.
bool TRegistry::DeleteKey(const QString& key) {
    Store& s = Store::instance();
    QStringList parts = splitPath(absolute(key));
    if (parts.isEmpty()) return false;
    const QString last = parts.takeLast();
    Node* parent = s.find(RootKey, parts.join(QLatin1Char('\\')));
    if (!parent || !parent->keys.erase(fold(last))) return false;
    s.save();
    return true;
}

bool TRegistry::HasSubKeys() const {
    const Node* n = Store::instance().find(RootKey, FCurrentPath);
    return n && !n->keys.empty();
}

QStringList TRegistry::GetKeyNames() const {
    QStringList names;
    // Names in their stored spelling, ordered by their case-folded form; empty when the key is
    // missing.
    if (const Node* n = Store::instance().find(RootKey, FCurrentPath))
        for (const auto& [k, child] : n->keys) names << child->name;
    return names;
}

bool TRegistry::ValueExists(const QString& name) const {
    return findValue(Store::instance().find(RootKey, FCurrentPath), name) != nullptr;
}

QStringList TRegistry::GetValueNames() const {
    QStringList names;
    if (const Node* n = Store::instance().find(RootKey, FCurrentPath))
        for (const auto& [k, v] : n->values) names << v.name;
    return names;
}

// rdUnknown when the key or the value is missing.
TRegDataType TRegistry::GetDataType(const QString& name) const {
    const Value* v = findValue(Store::instance().find(RootKey, FCurrentPath), name);
    return v ? v->type : TRegDataType::rdUnknown;
}

bool TRegistry::DeleteValue(const QString& name) {
    // A read-only key throws before anything changes; a missing key or value then gives false.
    checkWritable();
    Store& s = Store::instance();
    Node* n = s.find(RootKey, FCurrentPath);
    if (!n || !n->values.erase(fold(name))) return false;
    s.save();
    return true;
}

QString TRegistry::ReadString(const QString& name) const {
    const Value* v = findValue(Store::instance().find(RootKey, FCurrentPath), name);
    // A missing value reads as an empty string. Another type throws instead of being converted,
    // and expand strings are returned as stored, not expanded.
    if (!v) return {};
    if (v->type != TRegDataType::rdString && v->type != TRegDataType::rdExpandString) invalidType(name);
    return v->text;
}

int TRegistry::ReadInteger(const QString& name) const {
    const Value* v = findValue(Store::instance().find(RootKey, FCurrentPath), name);
    // Unlike ReadString, a missing value throws, because no integer can stand for it.
    if (!v) throw ERegistryException(QStringLiteral("Fehler beim Lesen der Daten für '%1'").arg(name));
    if (v->type != TRegDataType::rdInteger) invalidType(name);
    return v->integer;
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const {
    const Value* v = findValue(Store::instance().find(RootKey, FCurrentPath), name);
    // A missing value reads as empty bytes; only rdBinary is accepted.
    if (!v) return {};
    if (v->type != TRegDataType::rdBinary) invalidType(name);
    return v->binary;
}

// Only the read-only flag is checked; a write with no key open goes to the root node.
void TRegistry::checkWritable() const {
    if (FReadOnly)
        throw ERegistryException(QStringLiteral("Der Schlüssel %1 ist nur zum Lesen geöffnet").arg(FCurrentPath));
}

namespace {
// Stores v under the key at path and saves the whole store. A key that vanished after it was
// opened, for example deleted by another process, throws.
void writeValue(HKEY root, const QString& path, Value v) {
    Store& s = Store::instance();
    Node* n = s.find(root, path);
    if (!n) throw ERegistryException(QStringLiteral("Fehler beim Setzen der Daten für '%1'").arg(v.name));
    auto& slot = n->values[fold(v.name)];
    // Writing 'Width' over an existing 'width' keeps 'width' and replaces type and data.
    if (!slot.name.isEmpty()) v.name = slot.name;  // keep the case it was created with
    slot = std::move(v);
    s.save();
}
}  // namespace

namespace {
// Every typed write: the value with its type, filled by the caller, stored under the open key.
template <typename Fill>
void writeTyped(const TRegistry& reg, const QString& name, TRegDataType type, Fill fill) {
    // A fresh Value each time, so a value that changes type keeps nothing of its old data.
    Value v;
    v.name = name;
    v.type = type;
    fill(v);
    writeValue(reg.RootKey, reg.CurrentPath(), std::move(v));
}
}  // namespace

void TRegistry::WriteString(const QString& name, const QString& value) {
    // Every writer checks the flag first, so a read-only key throws before the store is touched or
    // saved.
    checkWritable();
    writeTyped(*this, name, TRegDataType::rdString, [&](Value& v) { v.text = value; });
}

void TRegistry::WriteExpandString(const QString& name, const QString& value) {
    checkWritable();
    writeTyped(*this, name, TRegDataType::rdExpandString, [&](Value& v) { v.text = value; });
}

void TRegistry::WriteInteger(const QString& name, int value) {
    checkWritable();
    writeTyped(*this, name, TRegDataType::rdInteger, [&](Value& v) { v.integer = value; });
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value) {
    checkWritable();
    writeTyped(*this, name, TRegDataType::rdBinary, [&](Value& v) { v.binary = value; });
}
