#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Where the instant record stands in the visible part of the workspace (viewport coordinates):
// where the user put it, else just right of the picture when that leaves it whole in view, else
// at the workspace's right edge; always whole inside the workspace as far as its size allows.
// Without a picture and a place of the user's it keeps `designed`.
QPoint recordPlace(QSize workspace, QSize record, QPoint designed, std::optional<QRect> picture,
                   std::optional<QPoint> userPlace);

// Keeps the instant record in view while the user measures, restored or minimised: it stays
// above the image window (a click on the picture raises the picture, never over the record) and
// keeps its place in the visible workspace when the workspace scrolls, on any scale factor.
// While it is restored the workspace is made wide enough for every column of the picture to be
// scrolled clear of it. Its minimised bar stands where the restored record's title bar would,
// never in the lower corners where the workspace lines up minimised windows and where a
// micrograph keeps its scale bar.
class RecordInView : public QObject {
    Q_OBJECT
  public:
    RecordInView(QMdiArea* area, QMdiSubWindow* record);

    // Space kept between the record and the picture or the workspace's edge, in logical pixels.
    static constexpr int kGap = 8;

    // How far the workspace scrolls beyond the picture's right edge, so that the picture's last
    // column can be scrolled clear of the restored record.
    int roomBeside() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeSoon();
    void place();
    void keepRoomBeside(const std::optional<QRect>& picture);
    std::optional<QRect> pictureRect() const;
    bool restored() const;

    QMdiArea* m_area;
    QWidget* m_viewport;
    QMdiSubWindow* m_record;
    QWidget* m_room; // an empty point that widens the workspace's scroll range
    QPoint m_designed;
    std::optional<QPoint> m_userPlace;
    QPoint m_placed;
    bool m_placing = false;
    bool m_userMoving = false; // the left button is down on the record's title bar
    bool m_pending = false;
};
