// Draws the data grid as a user meets it, with its drop-down list open and with
// the ellipsis editor, into PNG files for the documentation and for looking at
// a change: veltra-grid-screenshots [FOLDER] (default: the current folder).
#include "DataGridColumns.h"
#include "DataGridInplaceEdit.h"
#include "DataGridkv.h"
#include "DropListbox.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <cstdio>

namespace {
TkvDataGrid* gGrid = nullptr;

void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    QTest::keyClick(w ? w : gGrid, k, m);
    QApplication::processEvents();
}

bool save(const QPixmap& shot, const QString& file) {
    if (shot.save(file)) {
        std::printf("%s\n", qPrintable(file));
        return true;
    }
    std::fprintf(stderr, "Die Datei %s kann nicht geschrieben werden.\n", qPrintable(file));
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("Aufruf: veltra-grid-screenshots [ORDNER]\n"
                    "Zeichnet das Datengitter mit offener Auswahlliste und mit dem Editor mit\n"
                    "Schaltfläche nach ORDNER/grid_dropdown.png und ORDNER/grid_ellipsis.png.\n"
                    "Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n");
        return 0;
    }
    if (args.size() > 2) {
        std::fprintf(stderr, "Zu viele Argumente; veltra-grid-screenshots --help zeigt den Aufruf.\n");
        return 2;
    }
    const QDir dir(args.size() == 2 ? args[1] : QDir::currentPath());
    if (!QDir().mkpath(dir.absolutePath())) {
        std::fprintf(stderr, "Der Ordner %s kann nicht angelegt werden.\n", qPrintable(dir.absolutePath()));
        return 1;
    }

    TkvDataGrid grid;
    gGrid = &grid;
    grid.resize(560, 250);
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
    grid.SetColCount(5);
    grid.SetRowCount(7);
    grid.SetColWidths(0, 130);
    grid.SetColWidths(3, 120);
    grid.SetColWidths(4, 90);
    const char* titles[] = {"Schüler", "Note", "Kursart", "Bemerkung", "Datum"};
    for (int c = 0; c < 5; ++c) grid.Columns()->GetColumn(c)->Title()->SetCaption(QString::fromUtf8(titles[c]));
    const char* names[] = {"Albers, Jana", "Brandt, Leon", "Çelik, Emre", "Dietrich, Mia", "Engel, Paul", "Fuchs, Lea"};
    const char* grades[] = {"2", "3", "1", "4", "2", "5"};
    for (int r = 1; r <= 6; ++r) {
        grid.SetCells(0, r, QString::fromUtf8(names[r - 1]));
        grid.SetCells(1, r, QString::fromLatin1(grades[r - 1]));
        grid.SetCells(2, r, r % 2 ? QStringLiteral("G") : QStringLiteral("E"));
        grid.SetCells(3, r, r == 2 ? QStringLiteral("Attest liegt vor") : QString());
        grid.SetCells(4, r, QStringLiteral("0%1.02.2015").arg(r));
    }
    TColumn* note = grid.Columns()->GetColumn(1);
    note->SetAlignment(taCenter);
    note->SetColor(QColor(QStringLiteral("#fff8dc")));
    note->SetPickList({QStringLiteral("1=sehr gut"), QStringLiteral("2=gut"), QStringLiteral("3=befriedigend"),
                       QStringLiteral("4=ausreichend"), QStringLiteral("5=mangelhaft"), QString::fromUtf8("6=ungenügend")});
    grid.Columns()->GetColumn(3)->SetButtonStyle(cbsEllipsis);
    grid.Columns()->GetColumn(4)->SetAlignment(taRightJustify);
    QApplication::processEvents();

    grid.SetCurrentCell(1, 2);
    key(Qt::Key_F2);
    key(Qt::Key_Down, Qt::AltModifier);
    TDataGridInplaceEdit* e = grid.InplaceEditor();
    if (!e || !e->ListVisible()) {
        std::fprintf(stderr, "Die Auswahlliste des Gitters hat sich nicht geöffnet.\n");
        return 1;
    }
    QPixmap shot = grid.grab();
    {
        // The list is a window of its own: draw it where the user sees it.
        QPainter p(&shot);
        TDropListbox* l = e->DropList();
        p.drawPixmap(l->geometry().topLeft() - grid.mapToGlobal(QPoint(0, 0)), l->grab());
    }
    if (!save(shot, dir.filePath(QStringLiteral("grid_dropdown.png")))) return 1;
    key(Qt::Key_Escape);

    grid.SetCurrentCell(3, 2);
    key(Qt::Key_F2);
    if (!grid.InplaceEditor() || grid.InplaceEditor()->EditStyle() != TEditStyle::Ellipsis) {
        std::fprintf(stderr, "Der Editor mit Schaltfläche hat sich nicht geöffnet.\n");
        return 1;
    }
    return save(grid.grab(), dir.filePath(QStringLiteral("grid_ellipsis.png"))) ? 0 : 1;
}
