#pragma once

#include "ui/NoEscapeDialog.h"
#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The version, the makers' lines and two pictures.
class frmAbout : public NoEscapeDialog {
    Q_OBJECT
  public:
    explicit frmAbout(QWidget* parent);

    QLabel *Image1, *Image2;
    QLabel *lblVersion, *lblCopyright, *lblDisclaimer;
    QLineEdit *txtAuthorAdd, *txtEmail;
    std::array<QFrame*, 2> Line1;
    QPushButton* cmdOK;

  private:
    void load();
};
