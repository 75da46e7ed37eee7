#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Where a particle's number stands against its marker line, and the colours of new markers.
class frmSetMark : public QDialog {
    Q_OBJECT
  public:
    explicit frmSetMark(QWidget* parent);

    QGroupBox* Frame1;
    QLabel* lblStaticText;
    QLabel* Image_eg;
    QRadioButton *optUpleft, *optMiddle, *optDownRight;
    QGroupBox* Frame2;
    QLabel *lblColorLine, *lblColorMark;
    QComboBox *cmbColorLine, *cmbColorMark;
    QPushButton *cmdOK, *cmdCancel;

  private:
    void load();
    void confirm();
};
