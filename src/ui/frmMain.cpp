#include "ui/frmMain.h"

#include "Version.h"
#include "core/FileScale.h"
#include "core/Module1.h"
#include "core/Zoom.h"
#include "picture/PictureFile.h"
#include "picture/PictureTypes.h"
#include "platform/BusyCursor.h"
#include "platform/ListView.h"
#include "platform/QtTranslations.h"
#include "platform/Seams.h"
#include "surface/PictureSurface.h"
#include "ui/PlaneStepper.h"
#include "ui/RecordInView.h"
#include "ui/RecordPlaneTips.h"
#include "ui/Texts.h"
#include "ui/frmAbout.h"
#include "ui/frmCounting.h"
#include "ui/frmHelp.h"
#include "ui/frmPic.h"
#include "ui/frmReport.h"
#include "ui/frmSetMark.h"
#include "ui/frmSetScale.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

using namespace Module1;
using Texts::pick;

namespace {

QString frameCaption(const char* name)
{
    return QStringLiteral("%1 %2.%3")
        .arg(QLatin1String(name))
        .arg(Version::kMajor)
        .arg(Version::kMinor);
}

// The designed restored position and size, kept on a screen smaller than the design.
QRect restoredGeometry()
{
    QRect designed(Texts::px(135), Texts::px(1035), Texts::px(11820), Texts::px(11190));
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return designed;
    const QRect available = screen->availableGeometry();
    designed.setSize(designed.size().boundedTo(available.size()));
    designed.moveRight(qMin(designed.right(), available.right()));
    designed.moveBottom(qMin(designed.bottom(), available.bottom()));
    return designed;
}

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    Texts::applyProgramIcon(this);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    // A picture larger than the frame is reached by scrolling the frame.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    setGeometry(restoredGeometry());
    buildMenus();
    connectCommands();
    m_exit = [] { QCoreApplication::exit(0); };

    // Load: caption, run-state defaults, then the instant record window.
    setWindowTitle(frameCaption("Vaskelin"));
    applyStartupDefaults();
    m_counting = new frmCounting(this);
    m_recordInView = new RecordInView(m_mdi, m_counting);
    new RecordPlaneTips(m_counting->lstview, [this](int particle) {
        std::optional<RecordPlaneTips::Plane> on;
        if (const std::optional<int> plane = m_pic ? m_pic->planeOf(particle) : std::nullopt)
            on = RecordPlaneTips::Plane{*plane, m_pic->facts().planes};
        return on;
    });
    platform::useQtChinese(isChinese());
    setWindowState(Qt::WindowMaximized);
}

frmMain::~frmMain()
{
    // The child windows talk to the frame's menus while they go; let them go while it is whole.
    delete m_mdi;
}

QMenu* frmMain::addTopMenu(const char* name, const QString& caption, bool inMenuBar)
{
    auto* menu = new QMenu(caption, this);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    if (inMenuBar)
        menuBar()->addMenu(menu);
    return menu;
}

QAction* frmMain::addItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

QAction* frmMain::addSeparator(QMenu* menu, const char* name)
{
    QAction* action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
}

void frmMain::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    menuFile = addTopMenu("menuFile", QStringLiteral("文件(&F)"), true);
    menuOpen = addItem(menuFile, "menuOpen", QStringLiteral("打开(&O)..."));
    menuClose = addItem(menuFile, "menuClose", QStringLiteral("关闭(&C)"));
    menuSplitBanner = addSeparator(menuFile, "menuSplitBanner");
    menuExit = addItem(menuFile, "menuExit", QStringLiteral("退出(&X)"));

    menuSet = addTopMenu("menuSet", QStringLiteral("设置(&T)"), true);
    menuSetScale = addItem(menuSet, "menuSetScale", QStringLiteral("标尺(&S)..."));
    menuScaleFromFile =
        addItem(menuSet, "menuScaleFromFile", QStringLiteral("从文件读取比例尺(&F)"));
    menuFindScaleBar = addItem(menuSet, "menuFindScaleBar", QStringLiteral("查找比例尺(&B)"));
    menuSplitBanner2 = addSeparator(menuSet, "menuSplitBanner2");
    menuSetMark = addItem(menuSet, "menuSetMark", QStringLiteral("标记(&M)..."));

    menuMeasure = addTopMenu("menuMeasure", QStringLiteral("测量(&M)"), true);
    menuFindParticles =
        addItem(menuMeasure, "menuFindParticles", QStringLiteral("查找颗粒(&F)..."));
    menuRemoveFound =
        addItem(menuMeasure, "menuRemoveFound", QStringLiteral("删除查找到的颗粒(&R)"));
    menuSnapToEdges = addItem(menuMeasure, "menuSnapToEdges", QStringLiteral("端点吸附到边缘(&E)"));

    menuReport = addTopMenu("menuReport", QStringLiteral("报告(&R)"), true);
    menuCounting = addItem(menuReport, "menuCounting", QStringLiteral("即时报告(&S)"));
    menuSplitBanner3 = addSeparator(menuReport, "menuSplitBanner3");
    menuViewReport = addItem(menuReport, "menuViewReport", QStringLiteral("查看报告(&V)..."));

    menuLanguage = addTopMenu("menuLanguage", QStringLiteral("Language(&L)"), true);
    menuChinese = addItem(menuLanguage, "menuChinese", QStringLiteral("中文(&C)"));
    menuEnglish = addItem(menuLanguage, "menuEnglish", QStringLiteral("English(&E)"));

    menuHelp = addTopMenu("menuHelp", QStringLiteral("帮助(&H)"), true);
    menuHelping = addItem(menuHelp, "menuHelping", QStringLiteral("内容(&C)..."));
    menuSplitBanner4 = addSeparator(menuHelp, "menuSplitBanner4");
    menuAbout = addItem(menuHelp, "menuAbout", QStringLiteral("关于(&A)..."));

    menuItem = addTopMenu("menuItem", QStringLiteral("颗粒"), false);
    menuDel = addItem(menuItem, "menuDel", QStringLiteral("删除"));
    menuSplitBanner5 = addSeparator(menuItem, "menuSplitBanner5");
    menuCancelDel = addItem(menuItem, "menuCancelDel", QStringLiteral("取消"));

    menuZoom = addTopMenu("menuZoom", QStringLiteral("图片比例"), false);
    menuZoomOut = addItem(menuZoom, "menuZoomOut", QStringLiteral("放大 +0.25"));
    menuZoomIn = addItem(menuZoom, "menuZoomIn", QStringLiteral("缩小 -0.25"));
    menuZoomFull = addItem(menuZoom, "menuZoomFull", QStringLiteral("原始  1.00"));
    menuSplit5 = addSeparator(menuZoom, "menuSplit5");
    menuZoomNow = addItem(menuZoom, "menuZoomNow", QStringLiteral("[  1.00  ]"));

    menuClose->setEnabled(false);
    menuSetScale->setEnabled(false);
    menuScaleFromFile->setEnabled(false);
    menuFindScaleBar->setEnabled(false);
    menuFindParticles->setEnabled(false);
    menuRemoveFound->setEnabled(false);
    menuSnapToEdges->setCheckable(true);
    menuSnapToEdges->setEnabled(false);
    menuCounting->setCheckable(true);
    menuChinese->setCheckable(true);
    menuChinese->setChecked(true);
    menuEnglish->setCheckable(true);
    menuZoomNow->setEnabled(false);
}

void frmMain::connectCommands()
{
    connect(menuOpen, &QAction::triggered, this, &frmMain::openImage);
    connect(menuClose, &QAction::triggered, this, &frmMain::closeImage);
    connect(menuExit, &QAction::triggered, this, [this] { m_exit(); });
    connect(menuSetScale, &QAction::triggered, this, &frmMain::setScale);
    connect(menuScaleFromFile, &QAction::triggered, this, &frmMain::scaleFromFile);
    connect(menuSetMark, &QAction::triggered, this, [this] { frmSetMark(this).exec(); });
    connect(menuCounting, &QAction::triggered, this, &frmMain::toggleCounting);
    connect(menuViewReport, &QAction::triggered, this, &frmMain::viewReport);
    connect(menuChinese, &QAction::triggered, this, [this] { switchLanguage(kLangChinese); });
    connect(menuEnglish, &QAction::triggered, this, [this] { switchLanguage(kLangEnglish); });
    connect(menuHelping, &QAction::triggered, this, [this] { frmHelp(this).exec(); });
    connect(menuAbout, &QAction::triggered, this, [this] { frmAbout(this).exec(); });
    connect(menuDel, &QAction::triggered, this, &frmMain::deleteParticle);
    connect(menuZoomOut, &QAction::triggered, this, [this] {
        if (Zoom::canEnlarge(sngZoom))
            zoomTo(sngZoom + Zoom::kStep);
        showZoomState();
    });
    connect(menuZoomIn, &QAction::triggered, this, [this] {
        if (Zoom::canReduce(sngZoom))
            zoomTo(sngZoom - Zoom::kStep);
        showZoomState();
    });
    connect(menuZoomFull, &QAction::triggered, this, [this] {
        zoomTo(1.0f);
        showZoomState();
    });
}

// ---- File ----

void frmMain::openImage()
{
    // JPEG and BMP first, as the dialog has always offered them; then every other kind of
    // picture that opens, and all of them together.
    const QString file =
        platform::seams().openFileName(this, QStringLiteral("Open an image file"),
                                       picture::openFilter(pick("全部图片", "All pictures")));
    if (file.isEmpty())
        return;
    openImageFile(file);
}

void frmMain::openImageFile(const QString& file)
{
    const picture::LoadedPicture loaded = [&file] {
        const platform::BusyCursor busy; // gone before any message appears
        return picture::loadPicture(file);
    }();
    if (!loaded.ok()) {
        showLoadMessage(loaded);
        return;
    }
    m_pic = new frmPic(this, loaded.image);
    m_pic->setFile(file);
    connect(m_pic, &frmPic::planeStepWanted, this, &frmMain::stepPlane);
    menuOpen->setEnabled(false);
    menuClose->setEnabled(true);
    menuSnapToEdges->setEnabled(true);
    m_pic->move(0, 0);
    menuSetScale->setEnabled(false);
    strMode = kModeRuler;
    PictureFacts facts;
    facts.calibration = loaded.calibration;
    facts.calibrationProblem = loaded.calibrationProblem;
    facts.planes = loaded.planes;
    facts.plane = loaded.plane;
    facts.pictures = loaded.pictures;
    facts.shownName = loaded.shownName;
    m_pic->setFacts(facts);
    menuScaleFromFile->setEnabled(facts.calibration.has_value());
    showPictureFacts(facts);
}

void frmMain::showLoadMessage(const picture::LoadedPicture& loaded)
{
    QString text = pick("图片加载错误, 请检查图片格式或图片文件的路径是否正确. ",
                        "Error when loading image, pls check the pattern or "
                        "directory of the image file.");
    // The file may be sound: say why, or the user looks for a fault in it.
    if (loaded.lacksMemory)
        text += QLatin1Char('\n') +
                pick("这台电脑的内存不足以打开这张图片。",
                     "This computer has too little free memory to open this picture.");
    platform::seams().message(this, platform::MessageIcon::Critical, platform::MessageButtons::Ok,
                              Texts::prompt(), text);
}

// Another plane of the same file, read afresh; the run (ruler, scale, markers, records, zoom)
// stays as it is, also when the plane cannot be read.
void frmMain::stepPlane(int by)
{
    if (!m_pic)
        return;
    const PictureFacts& facts = m_pic->facts();
    const int plane = facts.plane + by;
    if (plane < 0 || plane >= facts.planes)
        return;
    const picture::LoadedPicture loaded = [this, plane] {
        const platform::BusyCursor busy;
        return picture::loadPicture(m_pic->file(), plane);
    }();
    // A file changed on disk since it was opened may hold another picture: that is no plane
    // of this stack.
    if (!loaded.ok() || loaded.image.size() != m_pic->picOrg->picture().size()) {
        showLoadMessage(loaded);
        return;
    }
    m_pic->showPlane(loaded.image, plane);
    showPictureFacts(m_pic->facts());
}

void frmMain::showPictureFacts(const PictureFacts& facts)
{
    if (!m_factsLine) {
        m_factsLine = new QLabel(this);
        m_factsLine->setObjectName(QStringLiteral("lblPictureFacts"));
        m_factsLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
        statusBar()->setObjectName(QStringLiteral("statusBar"));
        statusBar()->setSizeGripEnabled(false);
        // The stepping buttons at the start of the line, beside the words "plane k of N".
        m_planeStepper = new PlaneStepper(this);
        m_planeStepper->hide();
        statusBar()->addWidget(m_planeStepper);
        statusBar()->addWidget(m_factsLine, 1);
        connect(m_planeStepper, &PlaneStepper::stepWanted, this, &frmMain::stepPlane);
    }
    m_factsLine->setText(facts.text());
    m_planeStepper->showPlane(facts.plane, facts.planes);
    statusBar()->setVisible(!facts.empty());
}

void frmMain::closeImage()
{
    menuClose->setEnabled(false);
    if (m_pic)
        m_pic->close();
    menuOpen->setEnabled(true);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Child windows close first, so an open image runs its close handling.
    m_mdi->closeAllSubWindows();
    event->accept();
    m_exit();
}

// ---- Set ----

void frmMain::setScale()
{
    frmSetScale dialog(this);
    dialog.exec();
}

// The file's own scale, set as if the user had drawn a ruler over a bar of that length and
// typed it into the scale dialog.
void frmMain::scaleFromFile()
{
    if (!m_pic || !m_pic->facts().calibration || strMode != kModeRuler)
        return;
    const picture::Calibration& c = *m_pic->facts().calibration;
    const QImage& loaded = m_pic->picOrg->picture();
    const FileScale::Setting setting =
        FileScale::settingFor(c.pixelWidth, c.exponent, loaded.width(), loaded.height());
    m_pic->showFileRuler(setting);
    sngRulerLen = setting.rulerLength;
    strRulerUnit = setting.unit;
    m_counting->setSizeHeaderForScale();
    strMode = kModeMeasure;
    menuSetScale->setEnabled(true);
    menuScaleFromFile->setEnabled(false);
    showPictureFacts(m_pic->facts());
}

// ---- Report ----

void frmMain::toggleCounting(bool checked)
{
    // The action has already flipped its mark: checked means the mark was off.
    if (checked)
        m_counting->showNormal();
    else
        m_counting->showMinimized();
}

void frmMain::viewReport()
{
    if (m_counting->lstview->count() < 10) {
        platform::seams().message(this, platform::MessageIcon::Warning,
                                  platform::MessageButtons::Ok, Texts::prompt(),
                                  pick("已测量的颗粒总数达到10个, 才能查看报告. ",
                                       "Report is valid when the amount of the measured paticles "
                                       "is up to 10."));
        return;
    }
    frmReport report(this, m_counting->lstview);
    report.exec();
}

// ---- Language ----

void frmMain::switchLanguage(const QString& code)
{
    menuChinese->setChecked(code == kLangChinese);
    menuEnglish->setChecked(code == kLangEnglish);
    strLang = code;
    platform::useQtChinese(code == kLangChinese);
    changeLanguage(strLang);
}

void frmMain::changeLanguage(const QString& strLanguage)
{
    const bool chinese = strLanguage == kLangChinese;
    if (!chinese && strLanguage != kLangEnglish)
        return;
    auto text = [chinese](const char* zh, const char* en) {
        return QString::fromUtf8(chinese ? zh : en);
    };
    setWindowTitle(frameCaption(chinese ? "Vaskelin" : "Pellisk"));
    menuFile->setTitle(text("文件(&F)", "File(&F)"));
    menuOpen->setText(text("打开(&O)...", "Open(&O)..."));
    menuClose->setText(text("关闭(&C)", "Close(&C)"));
    menuExit->setText(text("退出(&X)", "Exit(&X)"));
    menuSet->setTitle(text("设置(&T)", "Set(&T)"));
    menuSetScale->setText(text("标尺(&S)...", "Scale(&S)..."));
    menuScaleFromFile->setText(text("从文件读取比例尺(&F)", "Scale from file(&F)"));
    menuFindScaleBar->setText(text("查找比例尺(&B)", "Find scale bar(&B)"));
    menuSetMark->setText(text("标记(&M)...", "Mark(&M)..."));
    menuMeasure->setTitle(text("测量(&M)", "Measure(&M)"));
    menuFindParticles->setText(text("查找颗粒(&F)...", "Find particles(&F)..."));
    menuRemoveFound->setText(text("删除查找到的颗粒(&R)", "Remove found particles(&R)"));
    menuSnapToEdges->setText(text("端点吸附到边缘(&E)", "Snap ends to edges(&E)"));
    menuReport->setTitle(text("报告(&R)", "Report(&R)"));
    menuCounting->setText(text("即时记录(&S)", "Instant Record(&S)"));
    menuViewReport->setText(text("查看结果(&V)...", "View Reports(&V)..."));
    m_counting->setWindowTitle(text("即时记录", "Instant Record"));
    m_counting->lstview->setColumnText(2, text("粒径/", "Particle size/") + strRulerUnit);
    menuItem->setTitle(text("颗粒", "Particle"));
    menuDel->setText(text("删除", "Delete"));
    menuCancelDel->setText(text("取消", "Cancel"));
    menuChinese->setText(QStringLiteral("中文(&C)"));
    menuEnglish->setText(QStringLiteral("English(&E)"));
    menuAbout->setText(text("关于(&A)...", "About(&A)..."));
    menuHelp->setTitle(text("帮助(&H)", "Help(&H)"));
    menuHelping->setText(text("内容(&C)...", "Content(&C)..."));
    if (m_factsLine)
        m_factsLine->setText(m_pic ? m_pic->facts().text() : QString());
    if (m_planeStepper)
        m_planeStepper->setTexts();
}

// ---- Particle menu ----

void frmMain::popupParticleMenu(qint16 particle)
{
    intSelPart = particle;
    if (isChinese())
        menuDel->setText(QStringLiteral("删除颗粒 ") + QString::number(intSelPart));
    else if (isEnglish())
        menuDel->setText(QStringLiteral("Delete No. ") + QString::number(intSelPart));
    menuItem->exec(QCursor::pos());
}

void frmMain::deleteParticle()
{
    platform::ListView* list = m_counting->lstview;
    const int row = list->findItem(QString::number(intSelPart));
    if (row > 0)
        list->select(row);
    const int selected = list->selectedIndex();
    if (selected == 0)
        return;
    const int n = qint16(list->text(selected).toInt());
    if (m_pic)
        m_pic->destroyMarker(n);
    list->remove(selected);
}

// ---- Zoom ----

void frmMain::popupZoomMenu(QPointF onPicture)
{
    menuZoomOut->setText(pick("放大 +0.25", "Zoom Out +0.25"));
    menuZoomIn->setText(pick("缩小 -0.25", "Zoom In  -0.25"));
    menuZoomFull->setText(pick("原始  1.00", "Original  1.00"));
    if (m_pic)
        m_zoomAnchor = ZoomPlace::Anchor{m_pic->pic->mapTo(m_mdi->viewport(), onPicture),
                                         onPicture / double(sngZoom)};
    menuZoom->exec(QCursor::pos());
    m_zoomAnchor.reset();
}

void frmMain::showZoomState()
{
    menuZoomNow->setText(Zoom::caption(sngZoom));
    menuZoomOut->setEnabled(Zoom::canEnlarge(sngZoom));
    menuZoomIn->setEnabled(Zoom::canReduce(sngZoom));
}

void frmMain::zoomTo(float newZoom)
{
    const ZoomPlace::Anchor anchor = m_zoomAnchor ? *m_zoomAnchor : visibleCorner();
    const float old = sngZoom;
    sngZoom = newZoom;
    menuZoomNow->setText(Zoom::caption(sngZoom));
    ChangeAlllneAndlbl(old);
    keepZoomPlace(anchor);
    // Once more when the workspace has shown or hidden its scroll bars for the new size and
    // the instant record has made its room: both change how far it scrolls.
    QTimer::singleShot(0, this, [this, anchor] { keepZoomPlace(anchor); });
}

ZoomPlace::Anchor frmMain::visibleCorner() const
{
    if (!m_pic)
        return {};
    const QPointF origin = m_pic->pic->mapTo(m_mdi->viewport(), QPointF(0, 0));
    const QPointF pointer(qMax(0.0, origin.x()), qMax(0.0, origin.y()));
    const QSizeF shown = QSizeF(m_pic->pic->size()) / double(sngZoom);
    const QPointF onPicture = (pointer - origin) / double(sngZoom);
    return {pointer,
            QPointF(qMin(onPicture.x(), shown.width()), qMin(onPicture.y(), shown.height()))};
}

void frmMain::keepZoomPlace(const ZoomPlace::Anchor& anchor)
{
    if (!m_pic)
        return;
    QScrollBar* across = m_mdi->horizontalScrollBar();
    QScrollBar* down = m_mdi->verticalScrollBar();
    const QRect window = m_pic->geometry().translated(across->value(), down->value());
    const QPoint to =
        ZoomPlace::scrollFor(anchor, sngZoom, window, m_pic->pic->mapTo(m_pic, QPoint(0, 0)),
                             m_recordInView->roomBeside(), m_mdi->viewport()->size());
    across->setValue(to.x());
    down->setValue(to.y());
}

void frmMain::ChangeAlllneAndlbl(float orgZoomScale)
{
    if (m_pic)
        m_pic->rescale(sngZoom, orgZoomScale);
}
