#pragma once

#include "ui/NoEscapeDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;

// Five read-only pages chosen with four page buttons; exactly one page is visible.
class frmHelp : public NoEscapeDialog {
    Q_OBJECT
  public:
    explicit frmHelp(QWidget* parent);

    QWidget* Picture1;
    QPushButton *cmdHowtouse, *cmdVersion, *cmdFAQ, *cmdThanks;
    QTextEdit *txtHowtouse, *txtHowToUseEng, *txtVersion, *txtFAQ, *txtThanks;
    QPushButton* cmdOK;
    QLabel* lblDisclaimer;
    QLineEdit* txtEmail;

  private:
    void load();
    void showOnly(QTextEdit* page);
    void showHowToUse();
};
