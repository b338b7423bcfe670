/*
 * Takes the host's requests to show a timetable and turns them into plan windows.
 * KlassenPlanZeigen loads the plan file when its name changes and shows the class. LoadPlanDatei
 * attaches the file to the shared plan context, and the Show and Choose methods look up an
 * abbreviation before ShowPlan finds, retargets or creates a window of the right kind. ShowPlan
 * and choose refuse with a message while PlanLoaded is false. A failed load clears LastPlanDatei
 * so the same name is tried again. New windows are placed by placeNewWindow relative to an open
 * plan or to the host window, and the plan list's windows are freed with this object.
 */
#include "PlanAnzeige.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "MainForm.h"
#include "Planwin.h"
#include "Wpdb.h"
#include "frmKuerzelWahl.h"
#include "uPlandatei.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>

#include <algorithm>

namespace {
// Where a new plan window opens: a partner's plan a little below and right of the
// plan it was called from, the first plan beside the host window. Of the places
// that stay on the screen, the one that covers least of the host's buttons wins,
// then the one that covers least of the host.
void placeNewWindow(QWidget& aWindow, const QWidget* aOpenPlan, const QWidget* aHost) {
    // Without a host the primary screen is used; with no screen at all the window stays where it
    // is.
    const QScreen* screen = aHost ? aHost->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame the window manager adds: as much as the host's, when there is one.
    const QSize frame = aHost && aHost->isVisible() ? aHost->frameGeometry().size() - aHost->geometry().size() : QSize();
    // size is the outer size, client plus frame, so the clamp below keeps the whole frame on the
    // screen.
    const QSize size = aWindow.size() + frame;
    auto onScreen = [&](QPoint p) {
        // QRect::right() is left + width - 1, hence the +1: on an area 0..1919 wide, an 800-wide
        // window may start at x 1120 at most, and never left of the area.
        p.setX(std::max(area.left(), std::min(p.x(), area.right() + 1 - size.width())));
        p.setY(std::max(area.top(), std::min(p.y(), area.bottom() + 1 - size.height())));
        return p;
    };
    if (aOpenPlan) {
        // A further plan opens 40 pixels right of and below the newest visible one, pulled back
        // onto the screen.
        aWindow.move(onScreen(aOpenPlan->frameGeometry().topLeft() + QPoint(40, 40)));
        return;
    }
    if (!aHost || !aHost->isVisible()) {
        // With no visible host the window is centred in the available area.
        aWindow.move(onScreen(area.center() - QPoint(size.width() / 2, size.height() / 2)));
        return;
    }
    const QRect host = aHost->frameGeometry();
    // Only visible buttons count, mapped to global coordinates like the host's frame.
    QRegion buttons;
    for (const QAbstractButton* b : aHost->findChildren<QAbstractButton*>())
        if (b->isVisible()) buttons += QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    // Tried in this order: right of, left of, below and above the host; on equal scores the
    // earlier candidate stays.
    const QPoint candidates[] = {{host.right() + 1, host.top()},
                                 {host.left() - size.width(), host.top()},
                                 {host.left(), host.bottom() + 1},
                                 {host.left(), host.top() - size.height()}};
    // The rectangles of a QRegion do not overlap, so their summed areas give the region's exact
    // area.
    auto covered = [](const QRegion& r) {
        qint64 n = 0;
        for (const QRect& part : r) n += qint64(part.width()) * part.height();
        return n;
    };
    QPoint best;
    // -1 marks that no candidate has been scored yet, so the first one always wins.
    qint64 bestButtons = -1, bestHost = 0;
    for (const QPoint& c : candidates) {
        const QRect placed(onScreen(c), size);
        const qint64 onButtons = covered(buttons.intersected(placed)), onHost = covered(QRegion(host.intersected(placed)));
        // The least covered button area decides; covered host area only breaks ties.
        if (bestButtons < 0 || onButtons < bestButtons || (onButtons == bestButtons && onHost < bestHost)) {
            best = placed.topLeft();
            bestButtons = onButtons;
            bestHost = onHost;
        }
    }
    aWindow.move(best);
}
}  // namespace

TPlanAnzeige::TPlanAnzeige(TPlanContext& aContext, const QString& aModuleFileName)
    : FContext(aContext), FModuleFileName(aModuleFileName) {}

TPlanAnzeige::~TPlanAnzeige() {
    FPlanListe.FreeAndClear();
}

void TPlanAnzeige::message(const QString& aText) { Dialogs::instance().ShowMessage(aText); }

void TPlanAnzeige::KlassenPlanZeigen(const QString& aPlanDatei, const QString& aKlasse, bool aShow) {
    // With aShow false an already loaded plan is only refreshed; without one nothing happens and
    // no message appears.
    if (!aShow && !PlanLoaded) return;
    if (aPlanDatei != LastPlanDatei) {
        LastPlanDatei = aPlanDatei;
        LoadPlanDatei(LastPlanDatei);
    }
    // The same class while a plan window is showing is left as it is; a new class, or no showing
    // window, displays it.
    if (aKlasse != LastKlasse || !PlanWindowVisible) {
        LastKlasse = aKlasse;
        ShowKlassenplan(LastKlasse);
    }
}

void TPlanAnzeige::LoadPlanDatei(const QString& aFileName) {
    if (aFileName.isEmpty() || !QFileInfo(aFileName).isFile()) {
        PlanLoaded = false;
        // The message is built before LastPlanDatei is cleared, because aFileName may refer to
        // that member and would then be empty.
        message(QStringLiteral("Die Plandatei %1 wurde nicht gefunden!").arg(aFileName));
        // The next call with this name looks for the file again (aFileName may be this very member).
        LastPlanDatei.clear();
        return;
    }
    QString error;
    try {
        // The old file is detached before the new one opens, so no stale plan stays attached while
        // LastPlanDatei already names the new file.
        FContext.SetFile(nullptr);
        auto file = std::make_unique<TWplFile>(FContext, aFileName, TWplFile::OpenForWriting);
        // A status of 0 means the open worked; options are read before the file is handed to the
        // context and its abbreviations are loaded.
        if (file->Status() == 0) {
            file->ReadOptions();
            FContext.SetFile(std::move(file));
            LoadAllKuerzel(FContext);
            // Each newly loaded file starts with variant 1.
            FContext.CurrentVariant = 1;
            PlanLoaded = true;
            return;
        }
        error = file->ErrorText();
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // A file that did not open leaves no plan loaded, so nothing reads from it
    // and the next call with its name tries it again.
    FContext.SetFile(nullptr);
    // The abbreviations are loaded again against the detached context, as after a successful open.
    LoadAllKuerzel(FContext);
    PlanLoaded = false;
    LastPlanDatei.clear();
    message(QStringLiteral("Fehler beim Öffnen der Planndatei.\n") + error);
}

void TPlanAnzeige::showByName(TKueart aArt, const QString& aName) {
    if (KuerzelExists(FContext, aArt, aName)) {
        ShowPlan(aArt, aName);
        return;
    }
    if (aArt == leh) message(QStringLiteral("Einen Lehrer mit dem Kürzel ") + aName + QStringLiteral(" gibt es im Stundenplan nicht"));
    else if (aArt == rau) message(QStringLiteral("Einen Raum mit dem Kürzel ") + aName + QStringLiteral(" gibt es im Stundenplan nicht"));
    else message(QStringLiteral("Eine Klasse mit dem Kürzel ") + aName + QStringLiteral(" gibt es im Stundenplan nicht"));
    // Only an unknown teacher or class opens the choice list afterwards; an unknown room ends with
    // the message.
    if (aArt != rau) choose(aArt);
}

void TPlanAnzeige::ShowKlassenplan(const QString& aName) {
    showByName(kla, aName);
}

void TPlanAnzeige::ShowLehrerplan(const QString& aName) {
    showByName(leh, aName);
}

void TPlanAnzeige::ShowRaumplan(const QString& aName) {
    showByName(rau, aName);
}

void TPlanAnzeige::choose(TKueart aArt) {
    if (!PlanLoaded) {
        message(QStringLiteral("Zur Zeit ist kein Stundenplan geladen!"));
        return;
    }
    // -1 means the choice was left without a pick; any other value indexes KueNames directly.
    const int index = ChooseKuerzel(FContext, aArt);
    if (index != -1) ShowPlan(aArt, FContext.KueNames[size_t(index)].toString());
}

void TPlanAnzeige::ChooseKlasse() {
    choose(kla);
}

void TPlanAnzeige::ChooseLehrer() {
    choose(leh);
}

bool TPlanAnzeige::ShowPlan(TKueart aArt, const QString& aName) {
    if (!PlanLoaded) {
        message(QStringLiteral("Zur Zeit ist kein Stundenplan geladen!"));
        return false;
    }
    const int exact = FindKuerzel(FContext, aArt, aName);
    // FindKuerzel yields KueFirst[aArt] when nothing matches exactly, so that value counts as not
    // found.
    const bool found = exact != KueFirst[aArt];
    // A name that matches only once blanks are ignored still shows its own plan.
    const int index = found ? exact : PlanView::LocateKuerzel(FContext, aArt, aName);
    // A window already showing this abbreviation is reused first; then any window of the same kind
    // is switched to it; only then is a new one made.
    TPlanDlg* window = FPlanListe.Lookup(aArt, index);
    if (!window) {
        window = FPlanListe.Lookup(aArt);
        if (window) {
            window->SetKuerzel(index);
        } else {
            // The newest visible plan window in the list, searched from the end, becomes the
            // anchor for placing the new one.
            const TPlanDlg* open = nullptr;
            for (int i = FPlanListe.Count() - 1; i >= 0 && !open; --i)
                if (FPlanListe.Item(i).Plan->isVisible()) open = FPlanListe.Item(i).Plan;
            // With no main window the parent is null, and placement falls back to the primary
            // screen and centring.
            window = new TPlanDlg(ApplicationMainForm(), *this, aArt, index);
            placeNewWindow(*window, open, window->parentWidget());
        }
    }
    // show() alone does not bring an already visible window forward, so only that case is raised
    // and activated.
    const bool wasVisible = window->isVisible();
    window->show();
    if (wasVisible) {
        window->raise();
        window->activateWindow();
    }
    return found;
}
