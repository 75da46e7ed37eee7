#include "ui/frmHelp.h"

#include "ui/Texts.h"

frmHelp::frmHelp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHelp"));
    Texts::applyProgramIcon(this);
}
