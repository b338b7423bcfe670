#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// An abbreviation as stored: a length byte and up to ten single-byte characters.
struct tKueStr {
    uint8_t len = 0;
    std::array<uint8_t, 10> ch{};

    QByteArray bytes() const;  // the first min(len, 10) characters
    QString toString() const;  // decoded from Windows-1252
    static tKueStr fromBytes(const QByteArray& b);  // cut to 10
    static tKueStr fromString(const QString& s);
    static tKueStr dots() { return fromBytes(QByteArray(10, '.')); }
    static tKueStr dashes() { return fromBytes(QByteArray(10, '-')); }
    bool startsWith(char c) const { return len > 0 && ch[0] == uint8_t(c); }
    bool operator==(const tKueStr& o) const { return bytes() == o.bytes(); }
};
static_assert(sizeof(tKueStr) == 11);

