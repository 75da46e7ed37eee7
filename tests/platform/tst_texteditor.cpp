#include "platform/TextEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <qt_windows.h>

// On Windows the text export offers Notepad: it starts on the file, maximised, and the program
// goes on without waiting for it. Runs Windows' own Notepad (under Wine, Wine's).
class tst_TextEditor : public QObject {
    Q_OBJECT
  private slots:
    void notepadShowsTheFileMaximised_data();
    void notepadShowsTheFileMaximised();
};

namespace {

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK visibleWindowOf(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->pid || !IsWindowVisible(window) || GetWindow(window, GW_OWNER))
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND topWindowOf(qint64 pid)
{
    Search search{DWORD(pid), nullptr};
    EnumWindows(visibleWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

QString titleOf(HWND window)
{
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 512);
    return QString::fromWCharArray(title);
}

bool running(HANDLE process)
{
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

} // namespace

void tst_TextEditor::notepadShowsTheFileMaximised_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "report.txt";
    QTest::newRow("blanks and Chinese") << "测量 结果/粒径 报告.txt";
}

void tst_TextEditor::notepadShowsTheFileMaximised()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Total\t10\r\n");
    file.close();

    qint64 pid = 0;
    QVERIFY(platform::startTextEditor(path, &pid));
    QVERIFY(pid > 0);
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, DWORD(pid));
    QVERIFY(process);
    const auto cleanup = qScopeGuard([process] {
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    });
    QVERIFY2(running(process), "the editor runs on after the start returned");

    HWND window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((window = topWindowOf(pid)) != nullptr, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(titleOf(window).contains(QFileInfo(path).fileName()), 10000);
    QVERIFY2(IsZoomed(window), qPrintable(titleOf(window)));
}

QTEST_GUILESS_MAIN(tst_TextEditor)
#include "tst_texteditor.moc"
