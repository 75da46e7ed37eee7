#include "ui/frmSetMark.h"

#include "ui/Texts.h"

frmSetMark::frmSetMark(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetMark"));
    Texts::applyProgramIcon(this);
}
