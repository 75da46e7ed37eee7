#pragma once

#include <QMdiSubWindow>

class frmMain;
namespace platform {
class ListView;
}

// The instant record: one row per measured particle, its number and its size. The list is the
// only store of the particle records.
class frmCounting : public QMdiSubWindow {
    Q_OBJECT
  public:
    explicit frmCounting(frmMain* frame);

    platform::ListView* lstview = nullptr;

    // The size column's header when the image window closes.
    void resetSizeHeader();
    // ... and when a scale is set.
    void setSizeHeaderForScale();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void onListMouseDown(Qt::MouseButton button, QPoint pos);

    frmMain* m_frame;
};
