/*
 * Converts stored abbreviations to bytes and text and back through Windows-1252, reading or
 * writing at most the ten character slots.
 */
#include "tKueStr.h"

#include "Codec1252.h"

#include <algorithm>
#include <cstring>

QByteArray tKueStr::bytes() const {
    return QByteArray(reinterpret_cast<const char*>(ch.data()), std::min<int>(len, 10));
}

QString tKueStr::toString() const { return Codec1252::decode(bytes()); }

tKueStr tKueStr::fromBytes(const QByteArray& b) {
    tKueStr s;
    s.len = uint8_t(std::min<qsizetype>(b.size(), 10));
    // Character slots past len stay zero from the initialiser.
    std::memcpy(s.ch.data(), b.constData(), s.len);
    return s;
}

tKueStr tKueStr::fromString(const QString& str) { return fromBytes(Codec1252::encode(str)); }
