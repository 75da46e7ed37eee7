#include "ui/frmSetScale.h"

#include "core/Measurement.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "platform/PictureSurface.h"
#include "platform/Seams.h"
#include "ui/Texts.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Module1;
using Texts::px;

namespace {

// Digits, the point, Backspace and Enter; every other typed character is dropped.
bool passesLengthFilter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QChar(8) || c == QChar(13);
}

} // namespace

frmSetScale::frmSetScale(frmMain* frame) : QDialog(frame), m_frame(frame)
{
    setObjectName(QStringLiteral("frmSetScale"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Texts::applyProgramIcon(this);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(px(120), px(120), px(3135), px(1095));
    lblRulerLen = new QLabel(Frame1);
    lblRulerLen->setObjectName(QStringLiteral("lblRulerLen"));
    lblRulerLen->move(px(240), px(240) + 2);
    txtRulerLen = new QLineEdit(Frame1);
    txtRulerLen->setObjectName(QStringLiteral("txtRulerLen"));
    txtRulerLen->setGeometry(px(1800), px(240) - 2, px(975), px(270) + 4);
    txtRulerLen->setAlignment(Qt::AlignRight);
    txtRulerLen->setMaxLength(4);
    txtRulerLen->setContextMenuPolicy(Qt::NoContextMenu);
    txtRulerLen->installEventFilter(this);
    lblRulerUnit = new QLabel(Frame1);
    lblRulerUnit->setObjectName(QStringLiteral("lblRulerUnit"));
    lblRulerUnit->move(px(240), px(600) + 4);
    cmbRulerUnit = new QComboBox(Frame1);
    cmbRulerUnit->setObjectName(QStringLiteral("cmbRulerUnit"));
    cmbRulerUnit->setGeometry(px(1800), px(600), px(975), px(300) + 4);
    cmbRulerUnit->addItems({QStringLiteral("nm"), QStringLiteral("um"), QStringLiteral("mm")});
    Label2 = new QLabel(Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(px(2760), px(600), px(90), px(180));

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(360), px(1320) - 6, px(1095), px(375));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(px(1920), px(1320) - 6, px(1095), px(375));
    cmdCancel->setAutoDefault(false);

    Texts::fitToControls(this, 3390);
    connect(cmdOK, &QPushButton::clicked, this, &frmSetScale::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

void frmSetScale::load()
{
    const QString length = sngRulerLen == 0 ? QString() : NumberText::general(sngRulerLen);
    // The disabled box must give back the whole current length (0.125 has five characters).
    txtRulerLen->setMaxLength(qMax(4, int(length.size())));
    txtRulerLen->setText(length);
    cmbRulerUnit->setCurrentIndex(qMax(0, cmbRulerUnit->findText(strRulerUnit)));

    const bool english = isEnglish();
    setWindowTitle(english ? QStringLiteral("Set scale") : QStringLiteral("设置标尺"));
    lblRulerLen->setText(english ? QStringLiteral("True length") : QStringLiteral("标尺实际长度"));
    lblRulerUnit->setText(english ? QStringLiteral("Unit") : QStringLiteral("标尺单位"));
    cmdOK->setText(english ? QStringLiteral("OK") : QStringLiteral("确定"));
    cmdCancel->setText(english ? QStringLiteral("Cancel") : QStringLiteral("取消"));
    lblRulerLen->adjustSize();
    lblRulerUnit->adjustSize();

    const bool editable = strMode != kModeMeasure;
    txtRulerLen->setEnabled(editable);
    cmbRulerUnit->setEnabled(editable);
}

bool frmSetScale::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtRulerLen && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys that belong to the dialog rather than to the box keep working.
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QDialog::eventFilter(watched, event);
        default:
            break;
        }
        if (!key->text().isEmpty() && !passesLengthFilter(key->text().front()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSetScale::confirm()
{
    sngRulerLen = Measurement::rulerLengthFromText(txtRulerLen->text());
    strRulerUnit = cmbRulerUnit->currentText();
    if (Measurement::isZeroLengthText(txtRulerLen->text()))
        return;

    frmPic* image = m_frame->picWindow();
    if (!image)
        return;
    const platform::LineControl& ruler = image->pic->line(image->lneMeasure, 0);
    // A ruler without horizontal extent would make every size infinite.
    if (!(Measurement::rulerExtent(ruler.x1, ruler.x2) > 0)) {
        platform::seams().message(
            this, platform::MessageIcon::Warning, platform::MessageButtons::Ok, Texts::prompt(),
            Texts::pick("标尺线的长度为0. 请在图片的标尺上按住左键水平拖动, 画出标尺线. ",
                        "The ruler line has no length. Please drag the ruler line along the "
                        "scale bar of the image with the left button."));
        return;
    }
    platform::LineControl shown = ruler;
    shown.visible = true;
    image->pic->setLine(image->lneMeasure, 0, shown);
    m_frame->counting()->setSizeHeaderForScale();
    accept();
    strMode = kModeMeasure;
}
