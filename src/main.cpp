#include "ui/Pictures.h"
#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellisk"));
    QApplication::setDesktopFileName(QStringLiteral("pellisk"));
    QApplication::setWindowIcon(Pictures::programIcon());
    frmMain frame;
    frame.show();
    return app.exec();
}
