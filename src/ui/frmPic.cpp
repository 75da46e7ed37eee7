#include "ui/frmPic.h"

#include "core/Measurement.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "core/Zoom.h"
#include "platform/ListView.h"
#include "platform/Seams.h"
#include "surface/PictureSurface.h"
#include "ui/SnapToEdges.h"
#include "ui/Texts.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>

using namespace Module1;
using surface::LabelControl;
using surface::LineControl;

frmPic::frmPic(frmMain* frame, const QImage& picture) : QMdiSubWindow(nullptr), m_frame(frame)
{
    setObjectName(QStringLiteral("frmPic"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Image"));
    Texts::applyProgramIcon(this);

    auto* client = new QWidget;
    pic = new surface::PictureSurface(client);
    pic->setObjectName(QStringLiteral("pic"));
    pic->setCursor(Qt::CrossCursor);
    picOrg = new surface::PictureSurface(client);
    picOrg->setObjectName(QStringLiteral("picOrg"));
    picOrg->hide();
    setWidget(client);
    createControls();

    frame->mdiArea()->addSubWindow(this);
    // The window's load: a new image window always starts at zoom 1.
    sngZoom = 1;
    frame->showZoomState();

    picOrg->setPicture(picture, true);
    pic->setSizeTwips(picOrg->widthTwips(), picOrg->heightTwips());
    pic->setScale(0, 0, pic->widthTwips(), pic->heightTwips());
    pic->paintPicture(picOrg->picture(), 0, 0);
    show();
    fitWindowToSurface();

    connect(pic, &surface::PictureSurface::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, float x, float y) {
                onMouseDown(b, x, y);
            });
    connect(pic, &surface::PictureSurface::mouseMove, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, float x, float y) {
                onMouseMove(b, x, y);
            });
    connect(
        pic, &surface::PictureSurface::mouseUp, this,
        [this](Qt::MouseButton b, Qt::KeyboardModifiers, float x, float y) { onMouseUp(b, x, y); });
    connect(pic, &surface::PictureSurface::labelMouseDown, this,
            [this](int array, int index, Qt::MouseButton b, Qt::KeyboardModifiers, float, float) {
                if (array == lblPart)
                    onLabelMouseDown(index, b);
            });
    connect(pic, &surface::PictureSurface::labelMouseMove, this,
            [this](int array, int index, Qt::MouseButtons, Qt::KeyboardModifiers, float, float) {
                if (array == lblPart)
                    onLabelMouseMove(index);
            });
}

void frmPic::createControls()
{
    lneTest = pic->addLineArray(LineControl{3120, 3000, 4800, 3000, 0x00FFFF, false});
    lneMeasure = pic->addLineArray(LineControl{3600, 4680, 4800, 4680, 0x0000FF, false});
    lnePart = pic->addLineArray(LineControl{3120, 2640, 4800, 2640, 0xFF0000, false});
    lblPart =
        pic->addLabelArray(LabelControl{3720, 2520, QStringLiteral("12"), 0x0000FF, false, {}});
    pic->setMarkerArrays(lnePart, lblPart);
}

void frmPic::fitWindowToSurface()
{
    m_widthTwips = pic->widthTwips() + 100;
    m_heightTwips = pic->heightTwips() + 380;
    QSize wanted(Texts::px(m_widthTwips), Texts::px(m_heightTwips));
    // The designed margins are those of another window system; never let the frame cut off
    // the picture's edge.
    widget()->setFixedSize(pic->size());
    if (layout())
        layout()->activate();
    const QMargins m = contentsMargins();
    const QSize needed = pic->size() + QSize(m.left() + m.right(), m.top() + m.bottom());
    wanted = wanted.expandedTo(needed);
    setFixedSize(wanted);
}

// ---- closing ----

void frmPic::closeEvent(QCloseEvent* event)
{
    m_frame->menuOpen->setEnabled(true);
    m_frame->menuClose->setEnabled(false);
    m_frame->menuSetScale->setEnabled(false);
    m_frame->menuScaleFromFile->setEnabled(false);
    m_frame->menuFindScaleBar->setEnabled(false);
    m_frame->menuSnapToEdges->setEnabled(false);
    m_frame->showPictureFacts({});
    strMode = kModeRuler;
    sngRulerLen = 0;
    strRulerUnit = QStringLiteral("nm");
    m_frame->counting()->lstview->clearRows();
    m_frame->counting()->resetSizeHeader();
    m_frame->forgetFound();
    m_frame->showMeasureState();
    event->accept();
    QMdiSubWindow::closeEvent(event);
}

// ---- keys ----

void frmPic::keyPressEvent(QKeyEvent* event)
{
    // Page keys type no character, so X11 delivers them with an empty text; only their code
    // counts. The keypad's own Page keys carry the keypad modifier.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        emit planeStepWanted(event->key() == Qt::Key_PageUp ? -1 : +1);
        event->accept();
        return;
    }
    QMdiSubWindow::keyPressEvent(event);
}

// ---- mouse ----

void frmPic::onMouseDown(Qt::MouseButton button, float x, float y)
{
    if (button == Qt::RightButton) {
        endDragWithoutRecording();
        m_frame->popupZoomMenu(pic->toPixels(x, y));
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (strMode == kModeRuler) {
        LineControl ruler = pic->line(lneMeasure, 0);
        ruler.visible = true;
        ruler.x1 = ruler.x2 = x;
        ruler.y1 = ruler.y2 = y;
        pic->setLine(lneMeasure, 0, ruler);
        m_dragging = true;
    } else if (strMode == kModeMeasure) {
        LineControl gesture = pic->line(lneTest, 0);
        gesture.visible = true;
        gesture.x1 = gesture.x2 = x;
        gesture.y1 = gesture.y2 = y;
        pic->setLine(lneTest, 0, gesture);
        sngX1 = pic->line(lneTest, 0).x1;
        sngY1 = pic->line(lneTest, 0).y1;
        m_pressX = sngX1;
        m_pressY = sngY1;
        m_dragging = true;
    }
}

void frmPic::onMouseMove(Qt::MouseButtons buttons, float x, float y)
{
    if (buttons != Qt::LeftButton || !m_dragging)
        return;
    if (strMode == kModeRuler) {
        const LineControl& ruler = pic->line(lneMeasure, 0);
        pic->setLineEnds(lneMeasure, 0, ruler.x1, ruler.y1, x, ruler.y1);
    } else if (strMode == kModeMeasure) {
        const QLineF ends = gestureEnds(x, y);
        pic->setLineEnds(lneTest, 0, float(ends.x1()), float(ends.y1()), float(ends.x2()),
                         float(ends.y2()));
    }
}

void frmPic::onMouseUp(Qt::MouseButton button, float x, float y)
{
    if (button != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    if (strMode == kModeRuler) {
        m_frame->menuSetScale->setEnabled(true);
        const LineControl& ruler = pic->line(lneMeasure, 0);
        pic->setLineEnds(lneMeasure, 0, ruler.x1, ruler.y1, x, ruler.y2);
    } else if (strMode == kModeMeasure) {
        recordParticle(x, y);
    }
}

// A right press in the middle of a drag: the ruler keeps what was drawn so far, a particle
// gesture is dropped; either way no stray line or half gesture stays behind the menu.
void frmPic::endDragWithoutRecording()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (strMode == kModeRuler) {
        m_frame->menuSetScale->setEnabled(true);
    } else if (strMode == kModeMeasure) {
        LineControl gesture = pic->line(lneTest, 0);
        gesture.visible = false;
        pic->setLine(lneTest, 0, gesture);
    }
}

// The gesture from the press to (x, y), its ends on the particle's edges when snapping is on.
QLineF frmPic::gestureEnds(float x, float y) const
{
    const QLineF drawn(m_pressX, m_pressY, x, y);
    if (!m_frame->menuSnapToEdges->isChecked())
        return drawn;
    return SnapToEdges::snap(*pic, drawn);
}

void frmPic::recordParticle(float x, float y)
{
    const QLineF ends = gestureEnds(x, y);
    LineControl gesture = pic->line(lneTest, 0);
    gesture.x1 = float(ends.x1());
    gesture.y1 = float(ends.y1());
    gesture.x2 = float(ends.x2());
    gesture.y2 = float(ends.y2());
    gesture.visible = false;
    pic->setLine(lneTest, 0, gesture);
    sngX1 = gesture.x1;
    sngY1 = gesture.y1;
    sngX2 = gesture.x2;
    sngY2 = gesture.y2;

    if (record(gesture.x1, gesture.y1, gesture.x2, gesture.y2) == Recorded::NoNumberLeft)
        platform::seams().message(
            this, platform::MessageIcon::Warning, platform::MessageButtons::Ok, Texts::prompt(),
            Texts::pick("颗粒编号已达到上限 32767, 不能再记录新的颗粒. ",
                        "The particle number limit of 32767 has been reached; no further "
                        "particle can be recorded."));
}

frmPic::Recorded frmPic::record(float x1, float y1, float x2, float y2)
{
    const float length = Measurement::gestureLength(x1, y1, x2, y2);
    if (!(length > 0))
        return Recorded::ZeroLength;

    platform::ListView* records = m_frame->counting()->lstview;
    const int count = records->count();
    const auto next =
        Measurement::nextParticleNumber(count, count > 0 ? records->text(count) : QString());
    if (!next)
        return Recorded::NoNumberLeft;
    intPartNo = *next;
    const QString numberText = QString::number(intPartNo);

    pic->createLine(lnePart, intPartNo);
    LineControl marker = pic->line(lnePart, intPartNo);
    marker.borderColor = lngLineColor;
    marker.visible = true;
    marker.x1 = x1;
    marker.x2 = x2;
    marker.y1 = y1;
    marker.y2 = y2;
    pic->setLine(lnePart, intPartNo, marker);

    pic->createLabel(lblPart, intPartNo);
    LabelControl label = pic->label(lblPart, intPartNo);
    label.foreColor = lngMarkColor;
    label.visible = true;
    label.caption = numberText;
    // Placed before it shows, so that it never appears at the template's place.
    const auto at = labelPlace(intPartNo);
    label.left = at.left;
    label.top = at.top;
    pic->setLabel(lblPart, intPartNo, label);

    strPixelLen = NumberText::fixed2(length);
    const LineControl& ruler = pic->line(lneMeasure, 0);
    const float extent = Measurement::rulerExtent(ruler.x1, ruler.x2);
    const float size = Measurement::trueSize(strPixelLen, sngRulerLen, extent);
    strTrueLen = NumberText::fixed2(size);

    m_planeOf.insert(intPartNo, m_facts.plane);
    try {
        const int row = records->add(count + 1, numberText);
        records->setSubItem(row, 1, strTrueLen);
        records->refresh();
    } catch (const std::exception&) {
        // A row that cannot be added leaves the marker on the image; measuring goes on.
    }
    return Recorded::Yes;
}

std::vector<qint16> frmPic::recordLines(const std::vector<QLineF>& lines)
{
    std::vector<qint16> numbers;
    numbers.reserve(lines.size());
    for (const QLineF& l : lines) {
        const Recorded done = record(float(l.x1()), float(l.y1()), float(l.x2()), float(l.y2()));
        if (done == Recorded::NoNumberLeft)
            break;
        if (done == Recorded::Yes)
            numbers.push_back(intPartNo);
    }
    return numbers;
}

std::vector<QPointF> frmPic::markerMiddles() const
{
    std::vector<QPointF> middles;
    const int highest = pic->highestLineIndex(lnePart);
    for (int n = 1; n <= highest; ++n)
        if (pic->hasLine(lnePart, n)) {
            const LineControl& l = pic->line(lnePart, n);
            middles.emplace_back((double(l.x1) + double(l.x2)) / 2.0,
                                 (double(l.y1) + double(l.y2)) / 2.0);
        }
    return middles;
}

Measurement::LabelPosition frmPic::labelPlace(int particle) const
{
    const LineControl& line = pic->line(lnePart, particle);
    const QString text = QString::number(particle);
    return Measurement::placeLabel(line.x1, line.y1, line.x2, line.y2, pic->textWidth(text),
                                   pic->textHeight(text), intMarkPos);
}

void frmPic::onLabelMouseDown(int index, Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        m_frame->popupParticleMenu(qint16(index));
}

void frmPic::onLabelMouseMove(int index)
{
    LabelControl label = pic->label(lblPart, index);
    label.toolTipText = QString::number(index);
    pic->setLabel(lblPart, index, label);
}

void frmPic::destroyMarker(int particle)
{
    m_planeOf.remove(particle);
    if (pic->hasLine(lnePart, particle))
        pic->destroyLine(lnePart, particle);
    if (pic->hasLabel(lblPart, particle))
        pic->destroyLabel(lblPart, particle);
}

void frmPic::showFileRuler(const FileScale::Setting& setting)
{
    // The setting is at zoom 1; its ends have so few bits that scaling them is exact.
    const auto atZoom = [](float v) { return Zoom::rescale(v, sngZoom, 1.0f); };
    LineControl ruler = pic->line(lneMeasure, 0);
    ruler.x1 = atZoom(setting.x1);
    ruler.x2 = atZoom(setting.x2);
    ruler.y1 = ruler.y2 = atZoom(setting.y);
    ruler.visible = true;
    pic->setLine(lneMeasure, 0, ruler);
    m_facts.applied = setting;
}

void frmPic::showBarRuler(const BarScale::Line& line)
{
    const auto atZoom = [](float v) { return Zoom::rescale(v, sngZoom, 1.0f); };
    LineControl ruler = pic->line(lneMeasure, 0);
    ruler.x1 = atZoom(line.x1);
    ruler.x2 = atZoom(line.x2);
    ruler.y1 = ruler.y2 = atZoom(line.y);
    ruler.visible = true;
    pic->setLine(lneMeasure, 0, ruler);
}

// ---- planes ----

void frmPic::showPlane(const QImage& picture, int plane)
{
    picOrg->setPicture(picture, true);
    paintShownPicture();
    m_facts.plane = plane;
}

std::optional<int> frmPic::planeOf(int particle) const
{
    const auto found = m_planeOf.constFind(particle);
    if (found == m_planeOf.constEnd())
        return std::nullopt;
    return *found;
}

// ---- zoom ----

void frmPic::paintShownPicture()
{
    pic->paintPicture(picOrg->picture(), 0, 0, pic->widthTwips(), pic->heightTwips(), 0, 0,
                      picOrg->widthTwips(), picOrg->heightTwips());
}

void frmPic::rescale(float zoom, float from)
{
    pic->setSizeTwips(float(double(zoom) * picOrg->widthTwips()),
                      float(double(zoom) * picOrg->heightTwips()));
    pic->setScale(0, 0, pic->widthTwips(), pic->heightTwips());
    paintShownPicture();
    fitWindowToSurface();

    const LineControl& ruler = pic->line(lneMeasure, 0);
    pic->setLineEnds(lneMeasure, 0, Zoom::rescale(ruler.x1, zoom, from),
                     Zoom::rescale(ruler.y1, zoom, from), Zoom::rescale(ruler.x2, zoom, from),
                     Zoom::rescale(ruler.y2, zoom, from));
    // Every marker moves the same way, and its label is placed again for the current mark
    // position; deleted particles are gaps the surface skips.
    pic->zoomMarkers(zoom, from, intMarkPos);
}
