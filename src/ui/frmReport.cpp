#include "ui/frmReport.h"

#include "core/Module1.h"
#include "platform/ListView.h"
#include "stats/Histogram.h"
#include "surface/PictureSurface.h"
#include "ui/FitToTexts.h"
#include "ui/ReportExport.h"
#include "ui/Texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Module1;
using Texts::px;

namespace {

// The histogram drawn on a surface.
class SurfaceCanvas : public HistogramCanvas {
  public:
    explicit SurfaceCanvas(surface::PictureSurface& s) : m_s(s) {}
    void setScale(float x1, float y1, float x2, float y2) override { m_s.setScale(x1, y1, x2, y2); }
    void setForeColor(qint32 color) override { m_s.setForeColor(color); }
    void line(float x1, float y1, float x2, float y2) override { m_s.drawLine(x1, y1, x2, y2); }
    void setCurrentPosition(float x, float y) override
    {
        m_s.setCurrentX(x);
        m_s.setCurrentY(y);
    }
    void print(const QString& text) override { m_s.print(text); }
    void printNumber(float value) override { m_s.printNumber(value); }
    float textWidth(const QString& text) const override { return m_s.textWidth(text); }
    float textHeight(const QString& text) const override { return m_s.textHeight(text); }

  private:
    surface::PictureSurface& m_s;
};

QLineEdit* summaryBox(QWidget* parent, const char* name, int y)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(px(600), px(y), px(855), px(270) + 4);
    box->setReadOnly(true);
    // A read-only value is copied with the mouse; it takes no focus by Tab or on opening,
    // where its focus frame would make it look selected.
    box->setFocusPolicy(Qt::ClickFocus);
    box->setAlignment(Qt::AlignRight);
    box->setBackgroundRole(QPalette::Button);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Text, p.color(QPalette::ButtonText));
    box->setPalette(p);
    return box;
}

QLabel* summaryLabel(QWidget* parent, const char* name, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->move(px(240), px(y));
    return label;
}

// The least size of the histogram's surface on which none of its texts is cut.
QSize histogramSizeToFit(QSize designed, const Distribution& d, const QString& unit,
                         const QFontMetrics& metrics)
{
    return ::histogramSizeToFit(
        designed, d, unit,
        [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
        metrics.height());
}

} // namespace

frmReport::frmReport(QWidget* parent, const platform::ListView* records)
    : NoEscapeDialog(parent), m_records(records)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Texts::applyProgramIcon(this);
    buildControls();
    setTexts();
    fillStatistics();
    // Texts that would be cut grow their controls; the histogram's surface first of all, so
    // that it is drawn on the size it keeps.
    FitToTexts::setNeededSize(
        pic, histogramSizeToFit(pic->size(), m_stats, strRulerUnit, QFontMetrics(pic->font())));
    FitToTexts::growControls(this);
    pic->setSizeTwips(float(pic->width() * surface::kTwipsPerPixel),
                      float(pic->height() * surface::kTwipsPerPixel));
    drawHistogram();
    fillGroupTable();
    FitToTexts::growControls(this); // the table's cells
    Texts::fitToControls(this, 9495);
    makeReportsFolder();
    // The window itself holds the focus when it opens, so that no value and no table cell
    // wears a focus frame that looks like a selection; Tab leads into the table.
    setFocus();
}

void frmReport::buildControls()
{
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(px(120), px(120), px(1785), px(4575));
    lblMax = summaryLabel(Frame1, "lblMax", 360);
    txtMax = summaryBox(Frame1, "txtMax", 600);
    lblMin = summaryLabel(Frame1, "lblMin", 960);
    txtMin = summaryBox(Frame1, "txtMin", 1200);
    lblMean = summaryLabel(Frame1, "lblMean", 1560);
    txtMean = summaryBox(Frame1, "txtMean", 1920);
    for (int i = 0; i < 2; ++i) {
        Line1[i] = new QFrame(Frame1);
        Line1[i]->setObjectName(QStringLiteral("Line1_%1").arg(i));
        Line1[i]->setFrameShape(QFrame::HLine);
        Line1[i]->setFrameShadow(QFrame::Sunken);
        Line1[i]->setGeometry(px(120), px(2280) - 1, px(1440), 3);
    }
    Line1[1]->hide(); // a sunken line is the etched pair of grey over white
    lblParticleNum = summaryLabel(Frame1, "lblParticleNum", 2520);
    txtParticleNum = summaryBox(Frame1, "txtParticleNum", 2760);
    lblGroupStep = summaryLabel(Frame1, "lblGroupStep", 3120);
    txtGroupStep = summaryBox(Frame1, "txtGroupStep", 3360);
    lblGroupNums = summaryLabel(Frame1, "lblGroupNums", 3720);
    txtGroupNums = summaryBox(Frame1, "txtGroupNums", 3960);
    txtGroupNums->setText(QStringLiteral("10"));

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(px(2040), px(120), px(7335), px(4575));
    lstView = new platform::ListView(Frame2);
    lstView->setObjectName(QStringLiteral("lstView"));
    lstView->setGeometry(px(120), px(240), px(3015), px(3735));
    pic = new surface::PictureSurface(Frame2);
    pic->setObjectName(QStringLiteral("pic"));
    pic->move(px(3240), px(240));
    pic->setBackgroundRole(QPalette::Base);
    pic->setForegroundRole(QPalette::Text);
    pic->setSizeTwips(3975, 3735);
    cmdTxt = new QPushButton(Frame2);
    cmdTxt->setObjectName(QStringLiteral("cmdTxt"));
    cmdTxt->setGeometry(px(240), px(4080), px(2775), px(375));
    cmdTxt->setAutoDefault(false);
    cmdJpg = new QPushButton(Frame2);
    cmdJpg->setObjectName(QStringLiteral("cmdJpg"));
    cmdJpg->setGeometry(px(3600), px(4080), px(3255), px(375));
    cmdJpg->setAutoDefault(false);

    connect(lstView, &platform::ListView::columnClick, this, &frmReport::onColumnClick);
    connect(cmdTxt, &QPushButton::clicked, this, &frmReport::exportText);
    connect(cmdJpg, &QPushButton::clicked, this, &frmReport::exportImage);
}

void frmReport::setTexts()
{
    const bool english = isEnglish();
    const auto text = Texts::pick;
    const QString unit = strRulerUnit;
    const QString colon = QStringLiteral(":");
    setWindowTitle(text("查看报告", "View reports"));
    Frame1->setTitle(text("基本报告", "Basic report"));
    lblMax->setText(text("最大粒径/", "Max./") + unit + colon);
    lblMin->setText(text("最小粒径/", "Min./") + unit + colon);
    lblMean->setText(text("平均粒径/", "Mean/") + unit + colon);
    lblParticleNum->setText(text("样本数量:", "Total:"));
    lblGroupStep->setText(text("样本组距/", "Step size/") + unit + colon);
    lblGroupNums->setText(text("样本组数:", "Steps:"));
    for (QLabel* l : {lblMax, lblMin, lblMean, lblParticleNum, lblGroupStep, lblGroupNums})
        l->adjustSize();
    Frame2->setTitle(text("统计报告", "Statistical report"));

    lstView->clearColumns();
    lstView->addColumn(1, text("分布", "Distr."), 1200);
    lstView->addColumn(2, text("平均", "Mean"), 800);
    lstView->addColumn(3, text("数量", "Amount"), english ? 800 : 600);
    lstView->addColumn(4, text("频率", "Freq."), 1000);
    cmdTxt->setText(text("统计报告导出成*.txt文件", "Output all reports as *.txt"));
    cmdJpg->setText(text("柱状图导出成图像文件", "Output the column diagram as image"));
}

void frmReport::fillStatistics()
{
    QStringList sizes;
    for (int k = 1; k <= m_records->count(); ++k)
        sizes << m_records->subItem(k, 1);
    m_stats = computeDistribution(sizes);
    txtParticleNum->setText(m_stats.countText);
    txtMean->setText(m_stats.meanText);
    txtMax->setText(m_stats.maxText);
    txtMin->setText(m_stats.minText);
    txtGroupStep->setText(m_stats.stepText);
}

void frmReport::drawHistogram()
{
    SurfaceCanvas canvas(*pic);
    ::drawHistogram(canvas, m_stats, strRulerUnit);
}

void frmReport::fillGroupTable()
{
    for (int i = 1; i <= Distribution::kGroups; ++i) {
        const QStringList row = m_stats.tableRow(i);
        const int at = lstView->add(i, row[0]);
        for (int k = 1; k <= 3; ++k)
            lstView->setSubItem(at, k, row[k]);
    }
}

void frmReport::makeReportsFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    strReportDir = dir + QStringLiteral("Reports/");
    QDir().mkpath(strReportDir); // every failure is ignored: nothing is ever written there
}

void frmReport::onColumnClick(int index)
{
    if (index == 1)
        return;
    lstView->setSortKey(index - 1);
    lstView->setSortOrder(lstView->sortOrder() == 0 ? 1 : 0);
    lstView->setSorted(true);
}

void frmReport::exportText() { ReportExport::exportText(this, m_records); }

void frmReport::exportImage() { ReportExport::exportImage(this, pic->image()); }
