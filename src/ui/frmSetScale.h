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

    // Fills the length box and picks the unit as the user would have, before the dialog shows
    // (Find scale bar); an empty unit keeps the one chosen.
    void offerLength(const QString& length, const QString& unit);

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
