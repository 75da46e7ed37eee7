#include "core/Module1.h"

namespace Module1 {

void resetToProgramStart()
{
    strMode.clear();
    intSelPart = 0;
    sngZoom = 0;
    sngRulerLen = 0;
    applyStartupDefaults();
}

void applyStartupDefaults()
{
    intMarkPos = 1;
    lngMarkColor = kRed;
    lngLineColor = kBlue;
    strRulerUnit = QStringLiteral("nm");
    strLang = kLangChinese;
}

} // namespace Module1
