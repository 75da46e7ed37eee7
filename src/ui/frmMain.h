#pragma once

#include "core/FoundParticles.h"
#include "ui/ZoomPlace.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

namespace analysis {
struct ScaleBar;
}
class QAction;
class QMdiArea;
class QMenu;
class QLabel;
class frmCounting;
class PlaneStepper;
namespace picture {
struct LoadedPicture;
}
#include "ui/PictureFacts.h"
class RecordInView;
#include "ui/frmPic.h"

// The multiple-document frame: menus, command routing and the two child windows.
class frmMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    void changeLanguage(const QString& strLanguage);
    void ChangeAlllneAndlbl(float orgZoomScale);

    QMdiArea* mdiArea() const { return m_mdi; }
    frmCounting* counting() const { return m_counting; }
    frmPic* picWindow() const { return m_pic; }

    // Chooses a particle for deletion and pops up the particle menu at the mouse pointer.
    void popupParticleMenu(qint16 particle);
    // The zoom menu, labelled in the current language, at the mouse pointer, which was pressed
    // at `onPicture` (pixels of the image surface).
    void popupZoomMenu(QPointF onPicture);
    // Applies the zoom enabling rule and caption for the current factor.
    void showZoomState();

    // Open as it goes on once its dialog has returned `file`; the command line's picture
    // takes this road.
    void openImageFile(const QString& file);

    // The line under the workspace that tells what the open picture's file says (pixel size,
    // stack); shown only while there is something to tell.
    QLabel* pictureFactsLine() const { return m_factsLine; }
    void showPictureFacts(const PictureFacts& facts);
    // The buttons beside that line that step through a stack's planes; null until a picture
    // has been opened.
    PlaneStepper* planeStepper() const { return m_planeStepper; }
    // Shows the plane `by` (-1 or +1) away from the one shown, when the stack has it.
    void stepPlane(int by);

    // Enables Find particles in measuring mode, and Remove found particles while particles of
    // the last Find remain. Called wherever the work mode changes.
    void showMeasureState();
    // The particles of the last Find that are still in the record.
    const FoundParticles& found() const { return m_found; }
    void forgetFound() { m_found.clear(); }

    // Exit ends the program at once; tests replace this.
    void setExitHandler(std::function<void()> handler) { m_exit = std::move(handler); }

    // The menu tree; other windows set captions, states and check marks directly.
    QMenu *menuFile, *menuSet, *menuMeasure, *menuReport, *menuLanguage, *menuHelp, *menuItem,
        *menuZoom;
    QAction *menuOpen, *menuClose, *menuSplitBanner, *menuExit;
    QAction *menuSetScale, *menuScaleFromFile, *menuFindScaleBar, *menuSplitBanner2, *menuSetMark;
    QAction *menuFindParticles, *menuRemoveFound, *menuSnapToEdges;
    QAction *menuCounting, *menuSplitBanner3, *menuViewReport;
    QAction *menuChinese, *menuEnglish;
    QAction *menuHelping, *menuSplitBanner4, *menuAbout;
    QAction *menuDel, *menuSplitBanner5, *menuCancelDel;
    QAction *menuZoomOut, *menuZoomIn, *menuZoomFull, *menuSplit5, *menuZoomNow;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    QMenu* addTopMenu(const char* name, const QString& caption, bool inMenuBar);
    QAction* addItem(QMenu* menu, const char* name, const QString& caption);
    QAction* addSeparator(QMenu* menu, const char* name);
    void connectCommands();

    void openImage();
    void closeImage();
    // The load message, with the reason the user can act on.
    void showLoadMessage(const picture::LoadedPicture& loaded);
    void setScale();
    void scaleFromFile();
    void findScaleBar();
    void checkBarAgainstFile(const analysis::ScaleBar& bar);
    void toggleCounting(bool checked);
    void viewReport();
    void switchLanguage(const QString& code);
    void deleteParticle();
    // Deletes particle n as the particle menu's delete command does.
    void deleteNumber(qint16 n);
    void findParticles();
    void removeFound();
    void zoomTo(float newZoom);
    // The picture's point at the top-left of the visible workspace: kept when a zoom command
    // comes other than from the zoom menu.
    ZoomPlace::Anchor visibleCorner() const;
    void keepZoomPlace(const ZoomPlace::Anchor& anchor);

    QMdiArea* m_mdi = nullptr;
    frmCounting* m_counting = nullptr;
    RecordInView* m_recordInView = nullptr;
    std::optional<ZoomPlace::Anchor> m_zoomAnchor; // while the zoom menu is open
    QPointer<frmPic> m_pic;
    std::function<void()> m_exit;
    QLabel* m_factsLine = nullptr;
    PlaneStepper* m_planeStepper = nullptr;
    FoundParticles m_found;
};
