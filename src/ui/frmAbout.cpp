#include "ui/frmAbout.h"

#include "ui/Texts.h"

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    Texts::applyProgramIcon(this);
}
