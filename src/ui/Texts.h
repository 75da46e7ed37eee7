#pragma once

#include <QString>

#include <QFont>

class QLineEdit;
class QWidget;

// Texts are chosen where they are used; these are the few that several windows share.
namespace Texts {

// The English text when the language is English, otherwise the Chinese one.
QString pick(const char* chinese, const char* english);

QString prompt(); // "提示" / "Prompt"

// Positions and sizes are designed in twips, 15 to a logical pixel.
int px(double twips);

// Fixes a dialog's size: the designed width, and as high as its controls reach. The designed
// heights count another window system's title bar and would cut off the bottom row.
void fitToControls(QWidget* dialog, double designedWidthTwips);

// A read-only text line without border on the button face, for texts meant to be copied.
QLineEdit* faceLine(QWidget* parent, const char* name, const QString& text, QRect geometry);

// The help and about windows' font.
QFont songFont(double points);

// The program icon, shared by every window.
void applyProgramIcon(QWidget* window);

} // namespace Texts
