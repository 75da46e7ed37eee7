#include "platform/TextEditor.h"

#ifdef Q_OS_WIN
#include <QDir>
#include <QProcess>
#include <qt_windows.h>
#else
#include <QDesktopServices>
#include <QUrl>
#endif

namespace platform {

#ifdef Q_OS_WIN

bool startTextEditor(const QString& path, qint64* pid)
{
    // The path is an argument of its own, quoted by QProcess where it holds blanks, and never
    // part of a command line that a shell would split. Notepad wants backslashes.
    QProcess notepad;
    notepad.setProgram(QStringLiteral("notepad.exe"));
    notepad.setArguments({QDir::toNativeSeparators(path)});
    notepad.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_SHOWMAXIMIZED;
    });
    return notepad.startDetached(pid);
}

#else

bool startTextEditor(const QString& path, qint64* pid)
{
    if (pid)
        *pid = 0;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

#endif

} // namespace platform
