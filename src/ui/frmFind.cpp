#include "ui/frmFind.h"

#include "analysis/Particles.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "platform/Seams.h"
#include "ui/FindPreview.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

using analysis::LeftOut;
using Texts::pick;

namespace {

// The smallest size a user rarely needs to change: a few pixels across, below which a speck of
// noise cannot be told from a particle.
constexpr double kSmallestPixels = 4;

template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString swatch(const QColor& color)
{
    return QStringLiteral("<span style=\"color:%1\">&#9632;</span>").arg(color.name());
}

} // namespace

frmFind::frmFind(QWidget* parent, const QImage& picture, const FindPlan::PixelScale& scale,
                 std::vector<QPointF> markerMiddles)
    : QDialog(parent), m_picture(picture), m_scale(scale),
      m_markerMiddles(std::move(markerMiddles)), m_work(picture)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setModal(true);
    Texts::applyProgramIcon(this);
    buildControls();
    layOut();
    setTexts();
    setWorking(true);

    connect(&m_work, &FindWork::progress, prgFind, &QProgressBar::setValue);
    connect(&m_work, &FindWork::preparedOk, this, &frmFind::onPrepared);
    connect(&m_work, &FindWork::failed, this, &frmFind::onFailed);
    connect(&m_work, &FindWork::found, this, &frmFind::onFound);
    m_work.prepare();
}

frmFind::~frmFind() = default;

void frmFind::buildControls()
{
    picPreview = new FindPreview(this);
    FramePolarity = named(new QGroupBox(this), "FramePolarity");
    optDarker = named(new QRadioButton(FramePolarity), "optDarker");
    optBrighter = named(new QRadioButton(FramePolarity), "optBrighter");
    chkAutoThreshold = named(new QCheckBox(this), "chkAutoThreshold");
    chkAutoThreshold->setChecked(true);
    lblThreshold = named(new QLabel(this), "lblThreshold");
    sldThreshold = named(new QSlider(Qt::Horizontal, this), "sldThreshold");
    sldThreshold->setRange(0, 255);
    lblThresholdValue = named(new QLabel(this), "lblThresholdValue");
    lblThresholdValue->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    lblSmallest = named(new QLabel(this), "lblSmallest");
    lblLargest = named(new QLabel(this), "lblLargest");
    for (QDoubleSpinBox** box : {&txtSmallest, &txtLargest}) {
        *box = new QDoubleSpinBox(this);
        (*box)->setDecimals(2);
        (*box)->setRange(0, 1e7);
        (*box)->setSuffix(QLatin1Char(' ') + Module1::strRulerUnit);
        (*box)->setKeyboardTracking(false);
    }
    txtSmallest->setObjectName(QStringLiteral("txtSmallest"));
    txtLargest->setObjectName(QStringLiteral("txtLargest"));
    chkSplitTouching = named(new QCheckBox(this), "chkSplitTouching");
    chkSplitTouching->setChecked(true);
    lblMeasure = named(new QLabel(this), "lblMeasure");
    cmbMeasure = named(new QComboBox(this), "cmbMeasure");
    FrameWhere = named(new QGroupBox(this), "FrameWhere");
    optWholePicture = named(new QRadioButton(FrameWhere), "optWholePicture");
    optRegion = named(new QRadioButton(FrameWhere), "optRegion");
    optWholePicture->setChecked(true);
    lblDataBar = named(new QLabel(this), "lblDataBar");
    lblDataBar->setWordWrap(true);
    lblDataBar->hide();
    lblSummary = named(new QLabel(this), "lblSummary");
    lblSummary->setWordWrap(true);
    lblLegend = named(new QLabel(this), "lblLegend");
    lblLegend->setWordWrap(true);
    lblLegend->setTextFormat(Qt::RichText);
    lblWorking = named(new QLabel(this), "lblWorking");
    prgFind = named(new QProgressBar(this), "prgFind");
    prgFind->setRange(0, 100);
    cmdOK = named(new QPushButton(this), "cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = named(new QPushButton(this), "cmdCancel");
    // Enter is OK's wherever the focus is, even on Cancel while OK waits for the analysis.
    cmdCancel->setAutoDefault(false);

    const auto changed = [this] { controlsChanged(); };
    connect(optDarker, &QRadioButton::toggled, this, changed);
    connect(chkAutoThreshold, &QCheckBox::toggled, this, changed);
    connect(sldThreshold, &QSlider::valueChanged, this, [this](int value) {
        lblThresholdValue->setNum(value);
        // Moving the slider is the override; the automatic value only shows itself there.
        if (!m_settingDefaults && chkAutoThreshold->isChecked()) {
            const QSignalBlocker quiet(chkAutoThreshold);
            chkAutoThreshold->setChecked(false);
        }
        controlsChanged();
    });
    connect(txtSmallest, &QDoubleSpinBox::valueChanged, this, changed);
    connect(txtLargest, &QDoubleSpinBox::valueChanged, this, changed);
    connect(chkSplitTouching, &QCheckBox::toggled, this, changed);
    connect(cmbMeasure, &QComboBox::currentIndexChanged, this, changed);
    connect(optRegion, &QRadioButton::toggled, this, [this](bool on) {
        picPreview->setDrawingRegion(on);
        controlsChanged();
    });
    connect(picPreview, &FindPreview::regionChanged, this, changed);
    connect(cmdOK, &QPushButton::clicked, this, &frmFind::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFind::reject);
}

void frmFind::layOut()
{
    auto* polarity = new QVBoxLayout(FramePolarity);
    polarity->addWidget(optDarker);
    polarity->addWidget(optBrighter);
    auto* where = new QVBoxLayout(FrameWhere);
    where->addWidget(optWholePicture);
    where->addWidget(optRegion);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(FramePolarity, row++, 0, 1, 3);
    grid->addWidget(chkAutoThreshold, row++, 0, 1, 3);
    grid->addWidget(lblThreshold, row, 0);
    grid->addWidget(sldThreshold, row, 1);
    grid->addWidget(lblThresholdValue, row++, 2);
    grid->addWidget(lblSmallest, row, 0);
    grid->addWidget(txtSmallest, row++, 1, 1, 2);
    grid->addWidget(lblLargest, row, 0);
    grid->addWidget(txtLargest, row++, 1, 1, 2);
    grid->addWidget(chkSplitTouching, row++, 0, 1, 3);
    grid->addWidget(lblMeasure, row, 0);
    grid->addWidget(cmbMeasure, row++, 1, 1, 2);
    grid->addWidget(FrameWhere, row++, 0, 1, 3);
    grid->addWidget(lblDataBar, row++, 0, 1, 3);
    grid->addWidget(lblSummary, row++, 0, 1, 3);
    grid->addWidget(lblLegend, row++, 0, 1, 3);
    grid->setRowStretch(row++, 1);
    grid->addWidget(lblWorking, row++, 0, 1, 3);
    grid->addWidget(prgFind, row++, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, row++, 0, 1, 3);

    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("FrameControls"));
    side->setLayout(grid);
    side->setFixedWidth(360);
    auto* whole = new QHBoxLayout(this);
    whole->addWidget(picPreview, 1);
    whole->addWidget(side);
    resize(1100, 700);
}

void frmFind::setTexts()
{
    setWindowTitle(pick("查找颗粒", "Find particles"));
    FramePolarity->setTitle(pick("颗粒", "Particles are"));
    optDarker->setText(
        pick("比背景暗 (透射电镜明场)", "darker than the background (TEM bright field)"));
    optBrighter->setText(
        pick("比背景亮 (扫描电镜、暗场、HAADF)", "brighter (SEM, dark field, HAADF)"));
    chkAutoThreshold->setText(pick("自动阈值", "Automatic threshold"));
    lblThreshold->setText(pick("阈值", "Threshold"));
    lblSmallest->setText(pick("最小粒径", "Smallest size"));
    lblLargest->setText(pick("最大粒径", "Largest size"));
    txtLargest->setSpecialValueText(pick("不限", "no limit"));
    chkSplitTouching->setText(pick("分开相互接触的颗粒", "Split touching particles"));
    lblMeasure->setText(pick("记录的粒径", "Size recorded"));
    cmbMeasure->addItem(pick("等效圆直径", "Equivalent circle diameter"));
    cmbMeasure->addItem(pick("最大宽度 (最大 Feret 径)", "Largest width (maximum Feret)"));
    cmbMeasure->addItem(pick("最小宽度 (最小 Feret 径)", "Smallest width (minimum Feret)"));
    FrameWhere->setTitle(pick("查找范围", "Where to look"));
    optWholePicture->setText(pick("整幅图片", "The whole picture"));
    optRegion->setText(pick("在预览图上拖出的矩形", "A rectangle dragged on the preview"));
    lblWorking->setText(pick("正在分析图片...", "Analysing the picture..."));
    cmdOK->setText(pick("确定", "OK"));
    cmdCancel->setText(pick("取消", "Cancel"));
}

void frmFind::setWorking(bool working)
{
    lblWorking->setVisible(working);
    prgFind->setVisible(working);
    for (QWidget* w : std::initializer_list<QWidget*>{FramePolarity, chkAutoThreshold, sldThreshold,
                                                      txtSmallest, txtLargest, chkSplitTouching,
                                                      cmbMeasure, FrameWhere, cmdOK})
        w->setEnabled(!working);
}

// ---- preparing ----

void frmFind::onPrepared()
{
    const analysis::ParticleFinder& finder = *m_work.finder();
    picPreview->setPicture(m_work.preview(), m_picture.size());
    m_settingDefaults = true;
    const analysis::Polarity polarity = finder.detectedPolarity();
    (polarity == analysis::Polarity::Dark ? optDarker : optBrighter)->setChecked(true);
    sldThreshold->setValue(finder.automaticThreshold(polarity));
    lblThresholdValue->setNum(sldThreshold->value());
    // The smallest default is a few pixels' worth, as much as keeps this picture's noise out,
    // rounded up to the size text's last digit.
    const double smallest = qMax(kSmallestPixels, finder.suggestedSmallestPx());
    txtSmallest->setValue(std::ceil(m_scale.trueLength(smallest) * 100) / 100);
    txtSmallest->setSingleStep(qMax(0.01, txtSmallest->value()));
    txtLargest->setSingleStep(qMax(0.01, txtSmallest->value()));
    m_settingDefaults = false;
    const QRect bar = finder.dataBar();
    lblDataBar->setVisible(!bar.isEmpty());
    lblDataBar->setText(pick("已识别图片底部的数据栏 (高 %1 像素), 其中的颗粒不计。",
                             "The picture's data bar (%1 pixels high at its foot) was found; "
                             "particles in it are left out.")
                            .arg(bar.height()));
    setWorking(false);
    lblWorking->setText(pick("正在查找...", "Finding..."));
    findNow();
}

QString frmFind::problemText(analysis::FindProblem problem)
{
    using analysis::FindProblem;
    switch (problem) {
    case FindProblem::None:
        break;
    case FindProblem::FlatPicture:
        return pick("这张图片没有明暗对比, 无法从中查找颗粒。记录没有改变。",
                    "This picture is flat: it has no contrast to find particles by. The record "
                    "is unchanged.");
    case FindProblem::NoParticles:
        return pick("图片中没有从背景中显现出来的颗粒。",
                    "No particles stand out of the background.");
    case FindProblem::ThresholdEverything:
        return pick("这个阈值把整幅图片都当作颗粒, 无法分出颗粒。请移动阈值滑块。",
                    "This threshold takes in the whole picture: no particles can be told apart. "
                    "Move the threshold slider.");
    case FindProblem::ThresholdNothing:
        return pick("在这个阈值下没有颗粒。请移动阈值滑块。",
                    "No particle reaches this threshold. Move the threshold slider.");
    case FindProblem::TooLarge:
        return pick("这台电脑的内存不足以在这张图片中查找颗粒。记录没有改变。",
                    "This computer has too little free memory to find particles in this "
                    "picture. The record is unchanged.");
    case FindProblem::Cancelled:
        return pick("查找颗粒已取消, 记录没有改变。",
                    "Finding particles was cancelled; the record is unchanged.");
    }
    return {};
}

void frmFind::onFailed(analysis::FindProblem problem)
{
    if (problem == analysis::FindProblem::Cancelled)
        return; // the user's own Cancel: reject() has said so
    platform::seams().message(this, platform::MessageIcon::Warning, platform::MessageButtons::Ok,
                              Texts::prompt(), problemText(problem));
    QDialog::reject();
}

// ---- finding ----

analysis::FindSettings frmFind::settings() const
{
    analysis::FindSettings s;
    s.polarity = optDarker->isChecked() ? analysis::Polarity::Dark : analysis::Polarity::Bright;
    if (!chkAutoThreshold->isChecked())
        s.threshold = sldThreshold->value();
    s.smallestPx = m_scale.pixelsFor(txtSmallest->value());
    s.largestPx = txtLargest->value() > 0 ? m_scale.pixelsFor(txtLargest->value()) : 0;
    s.splitTouching = chkSplitTouching->isChecked();
    s.measure = cmbMeasure->currentIndex() == 1   ? analysis::SizeMeasure::MaxFeret
                : cmbMeasure->currentIndex() == 2 ? analysis::SizeMeasure::MinFeret
                                                  : analysis::SizeMeasure::EquivalentCircle;
    if (optRegion->isChecked())
        s.region = picPreview->region();
    return s;
}

void frmFind::controlsChanged()
{
    if (m_settingDefaults || !m_work.prepared())
        return;
    if (chkAutoThreshold->isChecked()) {
        // The slider shows the automatic threshold for the polarity chosen.
        m_settingDefaults = true;
        sldThreshold->setValue(m_work.finder()->automaticThreshold(settings().polarity.value()));
        m_settingDefaults = false;
    }
    // A new size measure or new size limits only size and sort the particles already found
    // anew: at once, with no new find.
    const analysis::FindSettings now = settings();
    if (upToDate() && analysis::sameApartFromSizing(now, m_resultSettings)) {
        m_result =
            analysis::withSizing(std::move(m_result), now.measure, now.smallestPx, now.largestPx);
        m_resultSettings = now;
        showResult();
        return;
    }
    // At once: a find still running for an earlier position of the controls stops.
    findNow();
}

void frmFind::findNow()
{
    m_asked = settings();
    m_work.find(m_asked);
}

bool frmFind::upToDate() const { return m_haveResult && !m_work.busy(); }

// A result comes only for the latest request: it was found with what was last asked.
void frmFind::onFound(const analysis::FindResult& result)
{
    m_result = result;
    m_resultSettings = m_asked;
    m_haveResult = true;
    showResult();
    if (m_acceptWhenReady && upToDate()) {
        m_acceptWhenReady = false;
        confirm();
    }
}

void frmFind::showResult()
{
    m_plan = FindPlan::make(m_result, m_markerMiddles, m_scale);
    picPreview->showResult(m_result, m_plan);
    showSummary();
}

void frmFind::showSummary()
{
    const QString unit = Module1::strRulerUnit;
    if (m_result.problemKind != analysis::FindProblem::None)
        lblSummary->setText(problemText(m_result.problemKind));
    else if (m_plan.toRecord.empty())
        lblSummary->setText(pick("没有可以记录的颗粒。", "No particle to record."));
    else
        lblSummary->setText(
            pick("将记录 %1 个颗粒, 平均粒径 %2 %3", "%1 particles to record, mean size %2 %3")
                .arg(m_plan.toRecord.size())
                .arg(NumberText::fixed2(m_plan.meanSize), unit));
    using FindPlan::Fate;
    const auto entry = [](Fate fate, LeftOut why, const QString& text, int count) {
        return swatch(FindPreview::colorFor(fate, why)) + QLatin1Char(' ') + text +
               QStringLiteral(": %1").arg(count);
    };
    const auto& out = m_plan.leftOut;
    const QStringList lines{
        entry(Fate::Record, LeftOut::No, pick("记录", "recorded"), int(m_plan.toRecord.size())),
        entry(Fate::AlreadyRecorded, LeftOut::No, pick("已经记录过", "already recorded"),
              m_plan.alreadyRecorded),
        entry(Fate::LeftOut, LeftOut::CutByEdge, pick("被图片边缘截断", "cut by the edge"),
              out[std::size_t(LeftOut::CutByEdge)]),
        entry(Fate::LeftOut, LeftOut::TooSmall, pick("太小", "too small"),
              out[std::size_t(LeftOut::TooSmall)]),
        entry(Fate::LeftOut, LeftOut::TooLarge, pick("太大", "too large"),
              out[std::size_t(LeftOut::TooLarge)]),
        entry(Fate::LeftOut, LeftOut::InDataBar, pick("在数据栏中", "in the data bar"),
              out[std::size_t(LeftOut::InDataBar)])};
    lblLegend->setText(lines.join(QStringLiteral("<br>")));
}

// ---- closing ----

void frmFind::confirm()
{
    if (!m_work.prepared())
        return;
    if (!upToDate()) {
        // The preview is being brought up to the controls: record what they say, once shown.
        m_acceptWhenReady = true;
        return;
    }
    if (m_plan.toRecord.empty()) {
        const QString why =
            m_result.problemKind == analysis::FindProblem::None
                ? pick("没有可以记录的颗粒。请调整阈值、粒径范围或查找范围。",
                       "There is no particle to record. Adjust the threshold, the size limits "
                       "or where to look.")
                : problemText(m_result.problemKind);
        platform::seams().message(this, platform::MessageIcon::Information,
                                  platform::MessageButtons::Ok, Texts::prompt(), why);
        return;
    }
    accept();
}

void frmFind::reject()
{
    const bool partWay = !m_work.prepared();
    m_work.cancel();
    if (partWay)
        platform::seams().message(
            this, platform::MessageIcon::Information, platform::MessageButtons::Ok, Texts::prompt(),
            pick("查找颗粒已取消, 记录没有改变。", "Finding particles was cancelled; the record is "
                                                   "unchanged."));
    QDialog::reject();
}
