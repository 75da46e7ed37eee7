#include "core/CommandLine.h"
#include "platform/ChineseFonts.h"
#include "platform/Console.h"
#include "ui/Pictures.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    // --help, --version and usage errors are answered before QApplication connects to a display.
    const CommandLine::Request early = CommandLine::parse(CommandLine::fromArgv(argc, argv));
    if (early.action != CommandLine::Action::Run) {
        platform::useParentConsole();
        std::fputs(qPrintable(early.output), stdout);
        std::fputs(qPrintable(early.errors), stderr);
        return early.exitCode;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellisk"));
    QApplication::setDesktopFileName(QStringLiteral("pellisk"));
    QApplication::setWindowIcon(Pictures::programIcon());
    platform::useChineseFonts();
    frmMain frame;
    frame.show();

    // Parsed again from the application's own list: Qt's options are gone from it, and on
    // Windows only it carries names outside the local code page whole.
    const CommandLine::Request request = CommandLine::parse(QCoreApplication::arguments());
    if (!request.errors.isEmpty()) {
        platform::useParentConsole();
        std::fputs(qPrintable(request.errors), stderr);
        std::fflush(stderr); // Windows' C library buffers stderr when it is a pipe
    }
    if (!request.picture.isEmpty()) {
        // Once the frame is on screen, so that a load message stands over it.
        QTimer::singleShot(0, &frame,
                           [&frame, file = request.picture] { frame.openImageFile(file); });
    }
    return app.exec();
}
