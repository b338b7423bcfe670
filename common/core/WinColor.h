#pragma once
// Colours as the settings store them: Windows colour values $00BBGGRR, or with
// the high byte $FF one of the system's colours by number (clBtnFace is
// $FF00000F), taken from the application's palette.
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

inline QColor SystemColor(int aIndex) {
    const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
    switch (aIndex) {
    case 5: return pal.color(QPalette::Base);                 // window
    case 6: return pal.color(QPalette::Dark);                 // window frame
    case 7: case 8: return pal.color(QPalette::Text);         // menu text, window text
    case 2: case 13: return pal.color(QPalette::Highlight);   // active caption, highlight
    case 9: case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);              // button face
    case 16: return pal.color(QPalette::Mid);                 // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 20: return pal.color(QPalette::Light);               // button highlight
    case 21: return pal.color(QPalette::Shadow);
    case 22: return pal.color(QPalette::Midlight);
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    default: return pal.color(QPalette::Window);
    }
}

inline QColor ColorFromTColor(int aColor) {
    const unsigned v = unsigned(aColor);
    if ((v >> 24) == 0xFF) return SystemColor(int(v & 0xff));
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

inline int TColorFromColor(const QColor& aColor) {
    return aColor.red() | (aColor.green() << 8) | (aColor.blue() << 16);
}
