#include "ui/RecordInView.h"

#include "ui/Texts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMoveEvent>
#include <QScrollBar>
#include <QTimer>

QPoint recordPlace(QSize workspace, QSize record, QPoint designed, std::optional<QRect> picture,
                   std::optional<QPoint> userPlace)
{
    QPoint place = designed;
    if (userPlace) {
        place = *userPlace;
    } else if (picture) {
        const int besidePicture = picture->right() + 1 + RecordInView::kGap;
        const int atRightEdge = workspace.width() - record.width() - RecordInView::kGap;
        place = QPoint(qMin(besidePicture, atRightEdge), designed.y());
    }
    place.setX(qBound(0, place.x(), qMax(0, workspace.width() - record.width())));
    place.setY(qBound(0, place.y(), qMax(0, workspace.height() - record.height())));
    return place;
}

RecordInView::RecordInView(QMdiArea* area, QMdiSubWindow* record)
    : QObject(area), m_area(area), m_viewport(area->viewport()), m_record(record),
      // Where the record first stands when restored without a picture: its designed place.
      m_designed(Texts::px(9285), Texts::px(1740))
{
    m_room = new QWidget(m_viewport);
    m_room->setObjectName(QStringLiteral("recordRoom"));
    m_room->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_room->setAttribute(Qt::WA_NoSystemBackground);
    m_room->setFixedSize(1, 1);
    m_room->hide();

    m_record->installEventFilter(this);
    m_viewport->installEventFilter(this);
    for (QMdiSubWindow* window : area->subWindowList())
        if (window != m_record)
            window->installEventFilter(this);
    // Runs after the workspace has moved its windows for the new scroll position.
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &RecordInView::place);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &RecordInView::place);
    connect(area, &QMdiArea::subWindowActivated, this, &RecordInView::placeSoon);
}

bool RecordInView::eventFilter(QObject* watched, QEvent* event)
{
    // Also called while the workspace is being taken down: compare, never call into it.
    if (watched == m_viewport) {
        if (event->type() == QEvent::ChildAdded) {
            auto* window = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child());
            if (window && window != m_record)
                window->installEventFilter(this);
        } else if (event->type() == QEvent::Resize) {
            placeSoon();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_userMoving = watched == m_record;
        break;
    case QEvent::MouseButtonRelease:
        // The end of a drag on the record's title bar: the user has chosen its place.
        if (watched == m_record && m_userMoving && restored() && m_record->pos() != m_placed)
            m_userPlace = m_record->pos();
        m_userMoving = false;
        placeSoon();
        break;
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        // The workspace sets a window's geometry after these; place the record once it has.
        if (!m_placing)
            placeSoon();
        break;
    default:
        break;
    }
    return false;
}

void RecordInView::placeSoon()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        place();
    });
}

int RecordInView::roomBeside() const { return restored() ? 2 * kGap + m_record->width() : 0; }

bool RecordInView::restored() const
{
    return m_record->isVisible() &&
           !(m_record->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

std::optional<QRect> RecordInView::pictureRect() const
{
    for (QMdiSubWindow* window : m_area->subWindowList())
        if (window != m_record && window->isVisible() && !window->isMinimized())
            return window->geometry();
    return std::nullopt;
}

void RecordInView::place()
{
    if (m_placing || m_userMoving) {
        if (m_placing)
            placeSoon();
        return;
    }
    m_placing = true;
    // Restored or minimised, the record stands above the picture: a new user must find it.
    const bool onTop = m_record->isVisible() && !m_record->isMaximized();
    if (m_record->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        m_record->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    const std::optional<QRect> picture = pictureRect();
    keepRoomBeside(restored() ? picture : std::nullopt);
    if (onTop) {
        // Minimised, its bar takes the same place by the same rule: at the top, beside the
        // picture or at the workspace's right edge, clear of the scale bar in the picture's
        // lower corner, where the workspace would line up its minimised windows.
        m_placed =
            recordPlace(m_viewport->size(), m_record->size(), m_designed, picture, m_userPlace);
        if (m_record->pos() != m_placed) {
            m_record->move(m_placed);
        } else {
            // The workspace measures its scroll range when one of its windows moves; the room
            // beside the picture may have moved alone.
            QMoveEvent unchanged(m_placed, m_placed);
            QCoreApplication::sendEvent(m_record, &unchanged);
        }
        m_record->raise();
    }
    m_placing = false;
}

void RecordInView::keepRoomBeside(const std::optional<QRect>& picture)
{
    if (!picture) {
        m_room->hide();
        return;
    }
    // Scrolled to its right end, the workspace shows the picture's last column left of the
    // record standing at the right edge.
    m_room->move(picture->right() + 2 * kGap + m_record->width(), picture->top());
    m_room->lower();
    m_room->show();
}
