#pragma once

#include <QWidget>

class QToolButton;

// The two buttons under the workspace that step through the planes of a stack, beside the line
// that says which plane is shown. They never take the keyboard focus, so Page Up and Page Down
// go on working in the picture's window after a click on them.
class PlaneStepper : public QWidget {
    Q_OBJECT
  public:
    explicit PlaneStepper(QWidget* parent = nullptr);

    // Plane `plane` (from 0) of `planes` is shown: a button that would leave the stack is off.
    void showPlane(int plane, int planes);
    // Tool tips in the current language.
    void setTexts();

    QToolButton* cmdPreviousPlane;
    QToolButton* cmdNextPlane;

  signals:
    void stepWanted(int by); // -1 or +1
};
