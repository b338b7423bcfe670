#pragma once
// Colours as the settings store them: Windows colour values $00BBGGRR.
#include <QColor>

inline QColor ColorFromTColor(int aColor) {
    const unsigned v = unsigned(aColor);
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

inline int TColorFromColor(const QColor& aColor) {
    return aColor.red() | (aColor.green() << 8) | (aColor.blue() << 16);
}
