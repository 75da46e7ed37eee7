#pragma once

#include <QDialog>

// A modal window that only its own buttons and its title bar's close box close: Esc, which
// a QDialog takes as Cancel, does nothing here.
class NoEscapeDialog : public QDialog {
    Q_OBJECT
  public:
    using QDialog::QDialog;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};
