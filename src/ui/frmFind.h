#pragma once

#include "analysis/Particles.h"
#include "ui/FindPlan.h"
#include "ui/FindWork.h"

#include <QDialog>
#include <QLineF>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class FindPreview;

// Find particles: prepares the picture off the interface thread, then shows what its controls
// would record, found afresh at each change. OK hands the lines to record back to
// the frame; nothing here touches the record.
class frmFind : public QDialog {
    Q_OBJECT
  public:
    // `markerMiddles`: the middles of the markers already on the picture, in picture pixels.
    frmFind(QWidget* parent, const QImage& picture, const FindPlan::PixelScale& scale,
            std::vector<QPointF> markerMiddles);
    ~frmFind() override;

    // After OK: the lines to record in surface units, in reading order.
    const std::vector<QLineF>& linesToRecord() const { return m_plan.toRecord; }
    const FindPlan::Plan& plan() const { return m_plan; }
    // The settings the controls stand for now.
    analysis::FindSettings settings() const;
    // Whether the preview shows what the controls say (no find waiting or running).
    bool upToDate() const;

    // What a problem of the analysis means to the user, in the current language.
    static QString problemText(analysis::FindProblem problem);

    FindPreview* picPreview;
    QGroupBox* FramePolarity;
    QRadioButton *optDarker, *optBrighter;
    QCheckBox* chkAutoThreshold;
    QSlider* sldThreshold;
    QLabel *lblThreshold, *lblThresholdValue;
    QLabel *lblSmallest, *lblLargest;
    QDoubleSpinBox *txtSmallest, *txtLargest;
    QCheckBox* chkSplitTouching;
    QLabel* lblMeasure;
    QComboBox* cmbMeasure;
    QGroupBox* FrameWhere;
    QRadioButton *optWholePicture, *optRegion;
    QLabel *lblDataBar, *lblSummary, *lblLegend, *lblWorking;
    QProgressBar* prgFind;
    QPushButton *cmdOK, *cmdCancel;

  public slots:
    void reject() override;

  private:
    void buildControls();
    void layOut();
    void setTexts();
    void onPrepared();
    void onFailed(analysis::FindProblem problem);
    void onFound(const analysis::FindResult& result);
    void showResult();
    void controlsChanged();
    void findNow();
    void confirm();
    void showSummary();
    void setWorking(bool working);

    QImage m_picture;
    FindPlan::PixelScale m_scale;
    std::vector<QPointF> m_markerMiddles;
    FindWork m_work;
    analysis::FindResult m_result;
    analysis::FindSettings m_asked;          // what the last find was asked
    analysis::FindSettings m_resultSettings; // what m_result was found with
    FindPlan::Plan m_plan;
    bool m_haveResult = false;
    bool m_acceptWhenReady = false;
    bool m_settingDefaults = false;
};
