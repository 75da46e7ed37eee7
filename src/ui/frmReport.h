#pragma once

#include "stats/Distribution.h"

#include "ui/NoEscapeDialog.h"
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
namespace platform {
class ListView;
}
namespace surface {
class PictureSurface;
}

// The report: summary fields, the ten-group table and the histogram, computed afresh from the
// records each time the window opens.
class frmReport : public NoEscapeDialog {
    Q_OBJECT
  public:
    frmReport(QWidget* parent, const platform::ListView* records);

    QGroupBox* Frame1;
    QLabel *lblMax, *lblMin, *lblMean, *lblParticleNum, *lblGroupStep, *lblGroupNums;
    QLineEdit *txtMax, *txtMin, *txtMean, *txtParticleNum, *txtGroupStep, *txtGroupNums;
    std::array<QFrame*, 2> Line1;
    QGroupBox* Frame2;
    platform::ListView* lstView;
    surface::PictureSurface* pic;
    QPushButton* cmdTxt;
    QPushButton* cmdJpg;

    const Distribution& distribution() const { return m_stats; }
    QString strReportDir;

  private:
    void buildControls();
    void setTexts();
    void fillStatistics();
    void drawHistogram();
    void fillGroupTable();
    void makeReportsFolder();
    void onColumnClick(int index);
    void exportText();
    void exportImage();

    const platform::ListView* m_records;
    Distribution m_stats;
};
