#include "common/TestSupport.h"
#include "platform/ListView.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmReport.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// An installed program lives in a folder it cannot write to, so the report window's Reports
// folder beside it cannot be made. The report and its exports must not need it.
//
// A regular file named Reports beside the program stands for that folder: it defeats the
// folder for every user, root included. The program's folder is where the test runs from, so
// the test runs a copy of itself from a folder of its own.
class tst_ReportsFolder : public QObject {
    Q_OBJECT
  private slots:
    void reportWorksFromAFolderWithoutReports();
    void reportAndExportsWithoutTheFolder(); // in the copy only

  private:
    static bool inCopy() { return qEnvironmentVariableIsSet("PELLISK_REPORTS_FOLDER_COPY"); }
};

void tst_ReportsFolder::reportWorksFromAFolderWithoutReports()
{
    if (inCopy())
        QSKIP("the copy runs only the inner test");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy =
        dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QFile blocker(dir.filePath("Reports"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess test;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELLISK_REPORTS_FOLDER_COPY", "1");
    test.setProcessEnvironment(env);
    test.setProcessChannelMode(QProcess::MergedChannels);
    test.start(copy, {"reportAndExportsWithoutTheFolder"});
    QVERIFY(test.waitForFinished(240000));
    const QByteArray output = test.readAll();
    QVERIFY2(test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : tst_ReportsFolder::reportAndExportsWithoutTheFolder()"),
             output.constData());
    QVERIFY(QFileInfo(dir.filePath("Reports")).isFile());
}

void tst_ReportsFolder::reportAndExportsWithoutTheFolder()
{
    if (!inCopy())
        QSKIP("runs in a copy of this test in a folder of its own");
    const QString reports = QCoreApplication::applicationDirPath() + "/Reports";
    QVERIFY(QFileInfo(reports).isFile());

    QTemporaryDir out;
    RunUnderTest run;
    platform::ListView* list = run.frame->counting()->lstview;
    for (const char* size :
         {"2.50", "3.00", "3.20", "3.50", "4.00", "4.40", "4.80", "5.00", "5.50", "6.20"})
        list->setSubItem(list->add(list->count() + 1, QString::number(list->count() + 1)), 1,
                         QString::fromLatin1(size));
    run.seams.saveAnswers << out.filePath("report.txt") << out.filePath("histogram.bmp");
    QString folder, count;
    bool opened = false;
    TestSupport::whenModal([&](QWidget* w) {
        if (auto* report = qobject_cast<frmReport*>(w)) {
            opened = true;
            folder = report->strReportDir;
            count = report->txtParticleNum->text();
            QTest::mouseClick(report->cmdTxt, Qt::LeftButton);
            QTest::mouseClick(report->cmdJpg, Qt::LeftButton);
        }
        w->close();
    });
    run.frame->menuViewReport->trigger();

    QVERIFY(opened);
    QCOMPARE(count, QStringLiteral("10"));
    QCOMPARE(folder, reports + "/"); // kept, though it could not be made
    QVERIFY(QFileInfo(out.filePath("report.txt")).size() > 0);
    QVERIFY(QFileInfo(out.filePath("histogram.bmp")).size() > 0);
    // Only the two confirmations: the folder's failure says nothing.
    QCOMPARE(run.seams.messages.size(), 2);
    QVERIFY(QFileInfo(reports).isFile());
}

QTEST_MAIN(tst_ReportsFolder)
#include "tst_reportsfolder.moc"
