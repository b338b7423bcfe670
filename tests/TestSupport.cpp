/*
 * Helpers for window tests: one saves screenshots, and the others check a shown window the way a
 * user would see it. LayoutProblems first checks that the window's frame lies wholly on the
 * available area of a screen. It then walks the window's visible child widgets and, per widget
 * type, estimates the pixels their text needs from font metrics and style metrics, and compares
 * that with the room the widget has. CoveredButtons compares an upper window's frame with the
 * buttons of a lower window, all in global screen coordinates.
 */
#include "TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testing_support {

void SaveScreenshot(const QPixmap& shot, const QString& name) {
    QString dir = qEnvironmentVariable("VELTRA_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = tempDir();
    // mkpath creates the whole folder chain, so a screenshot folder given in the environment need
    // not exist beforehand.
    QDir().mkpath(dir);
    shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}


namespace {
// A widget's text as drawn: the mnemonic marks gone, the widest line.
int textWidth(const QFontMetrics& fm, QString text) {
    // A doubled ampersand draws as one literal "&". It is parked as \x01 while the single
    // ampersands (mnemonic marks) are removed, then put back: "Save && &Quit" is measured as "Save
    // & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    int w = 0;
    // Multi-line text needs only as much width as its widest line.
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}
QString nameOf(const QWidget* w) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}
}  // namespace

QStringList LayoutProblems(const QWidget& aWindow) {
    QStringList problems;
    // Every message starts with the window title, or with the class and object name when the title
    // is empty.
    const QString window = aWindow.windowTitle().isEmpty() ? nameOf(&aWindow) : aWindow.windowTitle();
    // The screen is chosen by the frame's centre; no screen there means the window is off every
    // screen.
    const QScreen* screen = QGuiApplication::screenAt(aWindow.frameGeometry().center());
    if (!screen) {
        problems << QStringLiteral("%1: nicht auf einem Bildschirm").arg(window);
    } else if (!screen->availableGeometry().contains(aWindow.frameGeometry())) {
        const QRect g = aWindow.frameGeometry(), a = screen->availableGeometry();
        problems << QStringLiteral("%1: reicht über den Bildschirm (%2,%3 %4x%5 auf %6x%7)")
                        .arg(window).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).arg(a.width()).arg(a.height());
    }
    // Records a problem only when the needed pixels exceed the room, naming the text, the widget
    // and both numbers.
    auto cut = [&](const QWidget* w, const QString& text, int needed, int room) {
        if (needed > room)
            problems << QStringLiteral("%1: \"%2\" in %3 braucht %4 Pixel, hat %5").arg(window, text, nameOf(w)).arg(needed).arg(room);
    };
    for (const QWidget* w : aWindow.findChildren<QWidget*>()) {
        // Widgets hidden within this window, widgets of zero width, and children of other
        // top-level windows (such as open dialogs) are skipped.
        if (!w->isVisibleTo(&aWindow) || w->width() <= 0 || w->window() != &aWindow) continue;
        const QFontMetrics fm = w->fontMetrics();
        const QStyle* style = w->style();
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            // Wrapping labels reflow their text and pixmap labels draw none, so neither can be cut
            // off in this sense.
            if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
            QString text = l->text();
            // Rich text is laid out in a QTextDocument with no margin; its ideal width, rounded
            // up, is what the label needs.
            if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
                QTextDocument doc;
                doc.setDefaultFont(l->font());
                doc.setHtml(text);
                doc.setDocumentMargin(0);
                cut(w, doc.toPlainText(), int(std::ceil(doc.idealWidth())), l->contentsRect().width() - 2 * l->margin());
                continue;
            }
            // A label without a buddy draws "&" literally, so each one is doubled here and
            // survives textWidth: "A & B" becomes "A && B" and is measured as "A & B".
            if (!l->buddy()) text.replace(QLatin1Char('&'), QStringLiteral("&&"));
            // The indent counts only when positive, so QLabel's default of -1 adds nothing.
            cut(w, l->text(), textWidth(fm, text) + l->indent() * (l->indent() > 0), l->contentsRect().width() - 2 * l->margin());
        } else if (const auto* c = qobject_cast<const QCheckBox*>(w)) {
            if (c->text().isEmpty()) continue;
            // A check box needs its indicator, the label spacing and the text within its own
            // width.
            cut(w, c->text(),
                style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) + textWidth(fm, c->text()),
                c->width());
        } else if (const auto* r = qobject_cast<const QRadioButton*>(w)) {
            if (r->text().isEmpty()) continue;
            cut(w, r->text(),
                style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                    style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w) + textWidth(fm, r->text()),
                r->width());
        } else if (const auto* t = qobject_cast<const QToolButton*>(w)) {
            // Icon-only buttons, and follow-style buttons that have an icon, may show no text, so
            // they are not measured.
            if (t->text().isEmpty() || t->toolButtonStyle() == Qt::ToolButtonIconOnly ||
                (t->toolButtonStyle() == Qt::ToolButtonFollowStyle && !t->icon().isNull()))
                continue;
            // An icon beside the text takes its width plus 4 pixels of gap.
            const int icon = t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !t->icon().isNull()
                                 ? t->iconSize().width() + 4 : 0;
            cut(w, t->text(), textWidth(fm, t->text()) + icon + 4, t->width());
        } else if (const auto* b = qobject_cast<const QPushButton*>(w)) {
            if (b->text().isEmpty()) continue;
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            // The frame takes a few pixels on each side; the rest may be text.
            cut(w, b->text(), textWidth(fm, b->text()) + icon + 4, b->width());
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            if (g->title().isEmpty()) continue;
            // A checkable group box reserves 20 pixels for its check box and 8 for the frame: a
            // title 100 pixels wide needs 128 pixels when checkable.
            cut(w, g->title(), textWidth(fm, g->title()) + (g->isCheckable() ? 20 : 0) + 8, g->width());
        } else if (const auto* h = qobject_cast<const QHeaderView*>(w)) {
            // Only horizontal headers with a model have section titles to measure.
            if (h->orientation() != Qt::Horizontal || !h->model()) continue;
            // Section titles are measured in the header's own font, which may differ from the
            // widget font used above.
            const QFontMetrics hfm(h->font());
            for (int s = 0; s < h->count(); ++s) {
                if (h->isSectionHidden(s) || h->sectionSize(s) <= 0) continue;
                const QString text = h->model()->headerData(s, Qt::Horizontal).toString();
                if (text.isEmpty()) continue;
                // Each title needs the header margin on both sides within the size of its section.
                cut(w, text, hfm.horizontalAdvance(text) + 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, w),
                    h->sectionSize(s));
            }
        }
    }
    return problems;
}

// The upper window's frame and each button of the lower window are compared in global coordinates,
// so the two windows may sit anywhere. A covered button is listed by its text, or by class and
// object name when it has none.
QStringList CoveredButtons(const QWidget& aAbove, const QWidget& aBelow) {
    QStringList covered;
    const QRect above = aAbove.frameGeometry();
    for (const QAbstractButton* b : aBelow.findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&aBelow) || b->window() != &aBelow) continue;
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (above.intersects(r)) covered << (b->text().isEmpty() ? nameOf(b) : b->text());
    }
    return covered;
}
}  // namespace testing_support
