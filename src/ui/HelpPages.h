#pragma once

#include <QString>

// The five pages of the help window.
namespace HelpPages {
QString howToUseChinese();
QString howToUseEnglish();
QString versionHistory();
QString questions();
QString thanks();
// The contact line of the help and about windows.
QString contactLine();
} // namespace HelpPages
