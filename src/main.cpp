#include "ui/frmMain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellisk"));
    QApplication::setDesktopFileName(QStringLiteral("pellisk"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pellisk.svg")));
    frmMain frame;
    frame.show();
    return app.exec();
}
