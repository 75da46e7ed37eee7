#include "ui/frmSetScale.h"

#include "core/LengthInput.h"
#include "core/Measurement.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "platform/Seams.h"
#include "surface/PictureSurface.h"
#include "ui/FitToTexts.h"
#include "ui/LengthValidator.h"
#include "ui/Texts.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Module1;
using Texts::px;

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
    // The validator holds the length limit: the line edit's own maximum would cut a pasted
    // text before its unwanted characters are dropped (a1b2c3 must give 123, as typed).
    m_lengthGate = new LengthValidator(txtRulerLen);
    txtRulerLen->setValidator(m_lengthGate);
    txtRulerLen->setContextMenuPolicy(Qt::NoContextMenu);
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
    // Enter on the focused Cancel cancels: an auto-default button takes Enter while it has focus.
    cmdCancel->setAutoDefault(true);

    connect(cmdOK, &QPushButton::clicked, this, &frmSetScale::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    load();
    FitToTexts::growControls(this);
    Texts::fitToControls(this, 3390);
}

void frmSetScale::load()
{
    const bool editable = strMode != kModeMeasure;
    QString length = sngRulerLen == 0 ? QString() : NumberText::general(sngRulerLen);
    if (editable) {
        // The user types into this box, so it keeps the typed limit; a length typed as .125
        // comes back as .125 rather than as the five characters of 0.125.
        if (length.size() > LengthInput::kTypedLimit && length.startsWith(QLatin1String("0.")))
            length.remove(0, 1);
        m_lengthGate->setLimit(LengthInput::kTypedLimit);
    } else {
        // The disabled box must give back the whole current length (0.125 has five characters).
        m_lengthGate->setLimit(qMax(LengthInput::kTypedLimit, int(length.size())));
    }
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

    txtRulerLen->setEnabled(editable);
    cmbRulerUnit->setEnabled(editable);
}

void frmSetScale::offerLength(const QString& length, const QString& unit)
{
    txtRulerLen->setText(length);
    if (!unit.isEmpty())
        cmbRulerUnit->setCurrentIndex(qMax(0, cmbRulerUnit->findText(unit)));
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
    const surface::LineControl& ruler = image->pic->line(image->lneMeasure, 0);
    // A ruler without horizontal extent would make every size infinite.
    if (!(Measurement::rulerExtent(ruler.x1, ruler.x2) > 0)) {
        platform::seams().message(
            this, platform::MessageIcon::Warning, platform::MessageButtons::Ok, Texts::prompt(),
            Texts::pick("标尺线的长度为0. 请在图片的标尺上按住左键水平拖动, 画出标尺线. ",
                        "The ruler line has no length. Please drag the ruler line along the "
                        "scale bar of the image with the left button."));
        return;
    }
    surface::LineControl shown = ruler;
    shown.visible = true;
    image->pic->setLine(image->lneMeasure, 0, shown);
    m_frame->counting()->setSizeHeaderForScale();
    accept();
    strMode = kModeMeasure;
    m_frame->menuFindScaleBar->setEnabled(false);
    m_frame->showMeasureState();
}
