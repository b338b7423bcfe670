// The plan windows and their dialogs on the laptop screen of the conference's
// layout check (1366 × 768 with window frames): normal windows that never stay
// above their own dialogs, titled with the plan they show, wholly on the screen
// with their title bar reachable, and dialogs that are theirs and say what
// they are about.
#include "InfoDialog.h"
#include "PlanAnzeige.h"
#include "PlanTestSchool.h"
#include "PlanTestSupport.h"
#include "Planwin.h"
#include "ReportPreview.h"
#include "TestSupport.h"
#include "frmInfo.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace testing_support;
using namespace planwriter;

namespace {
constexpr int DOR = 1, D = 772, R1 = 1029, K05A = 515, FREE = 0;

class PlanLayoutTest : public PlanTest {
protected:
    QString makeSchool() {
        Writer w(30);
        w.setKue(Le, 1, "DOR");
        w.setKue(Kl, 1, "05a");
        w.setKue(Fa, 1, "D");
        w.setKue(Ra, 1, "R1");
        uint8_t* kl = w.plan(Kl, 1);
        putOwner(kl, K05A);
        putEntry(kl, 1, 0, 1, 1, {DOR, D, R1, FREE});
        uint8_t* le = w.plan(Le, 1);
        putOwner(le, DOR);
        putEntry(le, 1, 0, 1, 1, {K05A, D, R1, FREE});
        w.save(path());
        return path();
    }
    // What is wrong with a window as it stands: off the screen (title bar
    // included), texts cut; a plan window also when it stays on top of
    // everything (its dialogs may, they belong to it).
    QStringList problems(const QWidget& w) {
        QStringList p = LayoutProblems(w);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        if (!area.contains(w.frameGeometry()))
            p << QStringLiteral("nicht ganz auf dem Bildschirm: %1,%2 %3×%4")
                     .arg(w.frameGeometry().x())
                     .arg(w.frameGeometry().y())
                     .arg(w.frameGeometry().width())
                     .arg(w.frameGeometry().height());
        if (qobject_cast<const TPlanDlg*>(&w) && (w.windowFlags() & Qt::WindowStaysOnTopHint))
            p << QStringLiteral("bleibt über allen Fenstern");
        return p;
    }
    TPlanAnzeige anzeige{context, QString()};
};

TEST_F(PlanLayoutTest, PlanWindowsAndTheirDialogsFitTheScreenAndStayBelowTheirDialogs) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.width(), 1366);
    QMainWindow host;  // the owner, as the host's window is
    host.setCentralWidget(new QPushButton("Stundenplan"));
    host.setGeometry(area.left() + 20, area.top() + 20, 360, 240);
    host.show();
    QCoreApplication::processEvents();

    const QString file = makeSchool();
    anzeige.KlassenPlanZeigen(file, "05a", true);
    TPlanDlg* klasse = anzeige.PlanListe().Lookup(kla);
    ASSERT_TRUE(klasse);
    QCoreApplication::processEvents();
    EXPECT_EQ(klasse->windowTitle(), "Klassenplan 05a");
    EXPECT_TRUE(problems(*klasse).isEmpty()) << problems(*klasse).join('\n').toStdString();
    Screenshot(*klasse, "layout_klassenplan");

    // Ctrl+click on the lesson: the teacher's plan, titled with the teacher.
    const QRect cell = klasse->PlanGrid->CellRect(1, 1);
    QTest::mouseClick(klasse->PlanGrid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    TPlanDlg* lehrer = anzeige.PlanListe().Lookup(leh);
    ASSERT_TRUE(lehrer);
    QCoreApplication::processEvents();
    EXPECT_EQ(lehrer->windowTitle(), "Lehrerplan DOR");
    EXPECT_TRUE(problems(*lehrer).isEmpty()) << problems(*lehrer).join('\n').toStdString();

    // A window left with its title bar above the screen is pulled back when it shows again.
    klasse->hide();
    klasse->move(area.left() + 200, area.top() - 150);
    anzeige.ShowPlan(kla, "05a");
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(klasse->frameGeometry())) << klasse->frameGeometry().x() << "," << klasse->frameGeometry().y();

    // The information names the plan file; it belongs to the plan window.
    QString infoTitle;
    QStringList infoProblems;
    const QWidget* infoOwner = nullptr;
    {
        ModalWatch<TInfoDlg> watch([&](TInfoDlg* d) {
            infoTitle = d->windowTitle();
            infoProblems = problems(*d);
            infoOwner = d->parentWidget() ? d->parentWidget()->window() : nullptr;
            d->reject();
        });
        klasse->JvCaptionButton1->click();
        EXPECT_EQ(watch.count(), 1);
    }
    EXPECT_EQ(infoTitle, "Info über " + QFileInfo(file).fileName());
    EXPECT_EQ(infoOwner, klasse);
    EXPECT_TRUE(infoProblems.isEmpty()) << infoProblems.join('\n').toStdString();

    // "Drucken…": the choice says what is printed, the preview is the plan window's own.
    klasse->activateWindow();
    QApplication::setActiveWindow(klasse);
    QString printTitle, previewPrintTitle;
    QStringList printProblems, previewProblems;
    const QWidget* previewOwner = nullptr;
    {
        ModalWatch<TReportPreview> preview([&](TReportPreview* d) {
            previewProblems = problems(*d);
            previewOwner = d->parentWidget() ? d->parentWidget()->window() : nullptr;
            // Its "Drucken…": the printer dialog says what it prints.
            ModalWatch<QPrintDialog> printer([&](QPrintDialog* p) {
                previewPrintTitle = p->windowTitle();
                p->reject();
            });
            d->btnDrucken->click();
            d->reject();
        });
        ModalWatch<QDialog> choice([&](QDialog* d) {
            printTitle = d->windowTitle();
            printProblems = problems(*d);
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text().startsWith("&Vorschau")) b->click();
        });
        klasse->btnDrucken->click();
        EXPECT_EQ(choice.count(), 1);
        EXPECT_EQ(preview.count(), 1);
    }
    EXPECT_EQ(printTitle, "Stundenplan drucken");
    EXPECT_TRUE(printProblems.isEmpty()) << printProblems.join('\n').toStdString();
    EXPECT_EQ(previewOwner, klasse);
    EXPECT_EQ(previewPrintTitle, "Stundenplan drucken");
    EXPECT_TRUE(previewProblems.isEmpty()) << previewProblems.join('\n').toStdString();
}

}  // namespace
