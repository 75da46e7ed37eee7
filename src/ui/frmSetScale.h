#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmMain;
class LengthValidator;

// The scale dialog: the true length and unit of the ruler line drawn over the scale bar.
class frmSetScale : public QDialog {
    Q_OBJECT
  public:
    explicit frmSetScale(frmMain* frame);

    QGroupBox* Frame1;
    QLabel* lblRulerLen;
    QLineEdit* txtRulerLen;
    QLabel* lblRulerUnit;
    QComboBox* cmbRulerUnit;
    QLabel* Label2;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

  private:
    void load();
    void confirm();

    frmMain* m_frame;
    LengthValidator* m_lengthGate;
};
