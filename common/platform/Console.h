#pragma once
// Output of the command-line jobs: one line in the terminal's encoding, flushed
// at once so that stdout and stderr keep their order.
#include <QString>
#include <cstdio>

// Text from files and databases may hold control characters (escape
// sequences that would steer the terminal): every C0 control except line feed
// and tab, DEL and every C1 control is shown as \xNN, the character's code in
// two hexadecimal digits ("\x1b" for ESC).
inline QString TerminalSafe(const QString& text) {
    auto isControl = [](char16_t c) {
        return (c < 0x20 && c != u'\n' && c != u'\t') || (c >= 0x7f && c <= 0x9f);
    };
    qsizetype i = 0;
    while (i < text.size() && !isControl(text[i].unicode())) ++i;
    if (i == text.size()) return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isControl(c)) out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else out += text[i];
    }
    return out;
}

inline void PrintLine(std::FILE* f, const QString& text) {
    std::fputs(TerminalSafe(text).toLocal8Bit().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}
