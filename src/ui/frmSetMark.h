#pragma once

#include <QDialog>

class frmSetMark : public QDialog {
    Q_OBJECT
public:
    explicit frmSetMark(QWidget* parent);
};
