#include "ui/frmSetMark.h"

#include "core/MarkColors.h"
#include "core/Module1.h"
#include "ui/FitToTexts.h"
#include "ui/Pictures.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace Module1;
using Texts::px;

namespace {

QComboBox* colorList(QWidget* parent, const char* name, int y)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(px(2040), px(y), px(1335), px(315) + 4);
    list->setEditable(false); // only the eight named colours can be chosen
    list->setIconSize(QSize(16, 16));
    return list;
}

QRadioButton* positionButton(QWidget* parent, const char* name, int x)
{
    auto* button = new QRadioButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(px(x), px(1440), px(255) + 4, px(255) + 4);
    return button;
}

} // namespace

frmSetMark::frmSetMark(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetMark"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Texts::applyProgramIcon(this);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(px(120), px(120), px(3735), px(1815));
    lblStaticText = new QLabel(Frame1);
    lblStaticText->setObjectName(QStringLiteral("lblStaticText"));
    lblStaticText->move(px(480), px(240));
    Image_eg = new QLabel(Frame1);
    Image_eg->setObjectName(QStringLiteral("Image_eg"));
    Image_eg->setGeometry(px(480), px(480), px(2790), px(885));
    Image_eg->setFrameShape(QFrame::Box);
    Image_eg->setAlignment(Qt::AlignCenter);
    Image_eg->setPixmap(QPixmap::fromImage(Pictures::markPositionExample()));
    optUpleft = positionButton(Frame1, "optUpleft", 840);
    optMiddle = positionButton(Frame1, "optMiddle", 1800);
    optDownRight = positionButton(Frame1, "optDownRight", 2760);

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(px(120), px(2040), px(3735), px(1095));
    lblColorLine = new QLabel(Frame2);
    lblColorLine->setObjectName(QStringLiteral("lblColorLine"));
    lblColorLine->move(px(360), px(360));
    cmbColorLine = colorList(Frame2, "cmbColorLine", 240);
    lblColorMark = new QLabel(Frame2);
    lblColorMark->setObjectName(QStringLiteral("lblColorMark"));
    lblColorMark->move(px(360), px(720) + 4);
    cmbColorMark = colorList(Frame2, "cmbColorMark", 720);

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(480), px(3240), px(1095), px(375));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(px(2400), px(3240), px(1095), px(375));
    // Enter on the focused Cancel cancels: an auto-default button takes Enter while it has focus.
    cmdCancel->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmSetMark::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    load();
    FitToTexts::growControls(this);
    Texts::fitToControls(this, 3975);
}

void frmSetMark::load()
{
    (intMarkPos == 0 ? optUpleft : intMarkPos == 2 ? optDownRight : optMiddle)->setChecked(true);
    for (QComboBox* list : {cmbColorLine, cmbColorMark})
        for (const auto& color : MarkColors::kTable)
            list->addItem(QIcon(QPixmap::fromImage(Pictures::colorSwatch(color.value))),
                          QLatin1String(color.name));
    cmbColorLine->setCurrentIndex(MarkColors::indexOf(lngLineColor));
    cmbColorMark->setCurrentIndex(MarkColors::indexOf(lngMarkColor));

    const auto text = Texts::pick;
    setWindowTitle(text("设置标记", "Set mark"));
    Frame1->setTitle(text("位置", "Position"));
    lblStaticText->setText(text("选择颗粒序号位于标记线的位置", "Where does the mark locate?"));
    Frame2->setTitle(text("颜色", "Color"));
    lblColorLine->setText(text("标记线颜色", "Particle Line"));
    lblColorMark->setText(text("序号文本颜色", "Particle Mark"));
    cmdOK->setText(text("确定", "OK"));
    cmdCancel->setText(text("取消", "Cancel"));
    for (QLabel* l : {lblStaticText, lblColorLine, lblColorMark})
        l->adjustSize();
}

void frmSetMark::confirm()
{
    intMarkPos = optUpleft->isChecked() ? 0 : optDownRight->isChecked() ? 2 : 1;
    if (const auto line = MarkColors::valueOf(cmbColorLine->currentText()))
        lngLineColor = *line;
    if (const auto mark = MarkColors::valueOf(cmbColorMark->currentText()))
        lngMarkColor = *mark;
    accept();
}
