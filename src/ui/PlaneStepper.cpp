#include "ui/PlaneStepper.h"

#include "ui/Texts.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

QToolButton* stepButton(QWidget* parent, const char* name, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

PlaneStepper::PlaneStepper(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlaneStepper"));
    cmdPreviousPlane = stepButton(this, "cmdPreviousPlane", Qt::LeftArrow);
    cmdNextPlane = stepButton(this, "cmdNextPlane", Qt::RightArrow);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(cmdPreviousPlane);
    row->addWidget(cmdNextPlane);
    connect(cmdPreviousPlane, &QToolButton::clicked, this, [this] { emit stepWanted(-1); });
    connect(cmdNextPlane, &QToolButton::clicked, this, [this] { emit stepWanted(+1); });
    setTexts();
}

void PlaneStepper::showPlane(int plane, int planes)
{
    cmdPreviousPlane->setEnabled(plane > 0);
    cmdNextPlane->setEnabled(plane + 1 < planes);
    setVisible(planes > 1);
}

void PlaneStepper::setTexts()
{
    cmdPreviousPlane->setToolTip(Texts::pick("上一帧 (Page Up)", "Previous plane (Page Up)"));
    cmdNextPlane->setToolTip(Texts::pick("下一帧 (Page Down)", "Next plane (Page Down)"));
}
