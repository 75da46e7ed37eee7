#pragma once

#include "core/BarScale.h"
#include "core/FileScale.h"
#include "core/Measurement.h"
#include "ui/PictureFacts.h"

#include <QHash>
#include <QImage>
#include <QLineF>
#include <QMdiSubWindow>
#include <optional>
#include <vector>

class frmMain;
namespace surface {
class PictureSurface;
}

// The image window: the picture on `pic`, the picture as loaded on the hidden `picOrg`, and
// above the picture the ruler line, the gesture line and the particle markers.
class frmPic : public QMdiSubWindow {
    Q_OBJECT
  public:
    frmPic(frmMain* frame, const QImage& picture);

    surface::PictureSurface* pic = nullptr;
    surface::PictureSurface* picOrg = nullptr;
    // Control arrays on `pic`.
    int lneTest = -1;
    int lneMeasure = -1;
    int lnePart = -1;
    int lblPart = -1;

    // Window size as designed, in twips.
    float widthTwips() const { return m_widthTwips; }
    float heightTwips() const { return m_heightTwips; }

    // What the picture's file said beyond its pixels; the scale once taken from it.
    const PictureFacts& facts() const { return m_facts; }
    void setFacts(const PictureFacts& facts) { m_facts = facts; }
    // Draws the ruler line the file's scale stands for, at the current zoom.
    void showFileRuler(const FileScale::Setting& setting);
    // Draws the ruler line over a scale bar found on the picture, at the current zoom.
    void showBarRuler(const BarScale::Line& line);

    // The file the picture came from, for reading its other planes.
    const QString& file() const { return m_file; }
    void setFile(const QString& file) { m_file = file; }
    // Shows another plane of the stack in place of the one shown, at the current zoom; the
    // ruler, the markers and the records stay as they are.
    void showPlane(const QImage& picture, int plane);
    // The plane (from 0) particle n was measured on; none for a particle never recorded here.
    std::optional<int> planeOf(int particle) const;

    // What a measuring gesture from (x1, y1) to (x2, y2) in surface units records: the next
    // number, its marker line and label, and its row; a drag and Find particles both come here.
    enum class Recorded { Yes, ZeroLength, NoNumberLeft };
    Recorded record(float x1, float y1, float x2, float y2);
    // Records each line in turn as if dragged, until the numbers run out; returns the numbers
    // given.
    std::vector<qint16> recordLines(const std::vector<QLineF>& lines);
    // The middle of every marker line, in surface units.
    std::vector<QPointF> markerMiddles() const;

    void destroyMarker(int particle);
    // Zoom: the picture painted afresh at `zoom`, the ruler and every marker moved from `from`.
    void rescale(float zoom, float from);

    // Fields of the last gesture.
    float sngX1 = 0, sngY1 = 0, sngX2 = 0, sngY2 = 0;
    qint16 intPartNo = 0;
    QString strPixelLen;
    QString strTrueLen;

  signals:
    // Page Up (-1) or Page Down (+1) while this window has the keyboard.
    void planeStepWanted(int by);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void createControls();
    void fitWindowToSurface();
    // `picOrg`'s picture on `pic`, stretched to the current zoom.
    void paintShownPicture();
    void onMouseDown(Qt::MouseButton button, float x, float y);
    void onMouseMove(Qt::MouseButtons buttons, float x, float y);
    void onMouseUp(Qt::MouseButton button, float x, float y);
    void onLabelMouseDown(int index, Qt::MouseButton button);
    void onLabelMouseMove(int index);
    void endDragWithoutRecording();
    void recordParticle(float x, float y);
    QLineF gestureEnds(float x, float y) const;
    // Where the label of a particle stands by the label rule, for its line as it is now.
    Measurement::LabelPosition labelPlace(int particle) const;

    frmMain* m_frame;
    bool m_dragging = false;
    float m_pressX = 0, m_pressY = 0; // where the gesture was pressed, before any snapping
    float m_widthTwips = 0, m_heightTwips = 0;
    PictureFacts m_facts;
    QString m_file;
    QHash<int, int> m_planeOf; // particle number to the plane it was measured on
};
