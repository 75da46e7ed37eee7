#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"
#include "ui/frmReport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

class tst_Report : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void gateNeedsTenRecords_data();
    void gateNeedsTenRecords();
    void windowShowsTheStatistics();
    void englishTextsAndUnit();
    void columnClicksSortAsText();
    void textExport();
    void textExportFailures_data();
    void textExportFailures();
    void textExportOnAFullDisk();
    void imageExport_data();
    void imageExport();
    void endToEnd();

  private:
    void addRecords(const QStringList& sizes);
    // Opens the report, runs `inside` on it, then closes it.
    void withReport(std::function<void(frmReport*)> inside);
    static QStringList tableColumn(frmReport* r, int column);
    static void clickHeader(frmReport* r, int column);

    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
    ScriptedSeams* m_seams = nullptr;
    QTemporaryDir m_dir;
};

const QStringList kExample{"2.50", "3.00", "3.20", "3.50", "4.00",
                           "4.40", "4.80", "5.00", "5.50", "6.20"};

void tst_Report::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
    m_seams = &m_run->seams;
}

void tst_Report::cleanup() { m_run.reset(); }

void tst_Report::addRecords(const QStringList& sizes)
{
    platform::ListView* list = m_frame->counting()->lstview;
    for (const QString& size : sizes)
        list->setSubItem(list->add(list->count() + 1, QString::number(list->count() + 1)), 1, size);
}

void tst_Report::withReport(std::function<void(frmReport*)> inside)
{
    bool opened = false;
    TestSupport::whenModal([&](QWidget* w) {
        opened = true;
        auto* report = qobject_cast<frmReport*>(w);
        if (report)
            inside(report);
        w->close();
    });
    m_frame->menuViewReport->trigger();
    QVERIFY(opened);
}

QStringList tst_Report::tableColumn(frmReport* r, int column)
{
    QStringList texts;
    for (int i = 1; i <= r->lstView->count(); ++i)
        texts << (column == 1 ? r->lstView->text(i) : r->lstView->subItem(i, column - 1));
    return texts;
}

void tst_Report::clickHeader(frmReport* r, int column)
{
    QHeaderView* header = r->lstView->header();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(header->sectionViewportPosition(column - 1) + 4, header->height() / 2));
}

void tst_Report::gateNeedsTenRecords_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("title");
    QTest::newRow("Chinese") << "Chi"
                             << "已测量的颗粒总数达到10个, 才能查看报告. "
                             << "提示";
    QTest::newRow("English")
        << "Eng"
        << "Report is valid when the amount of the measured paticles is up to 10."
        << "Prompt";
}

void tst_Report::gateNeedsTenRecords()
{
    QFETCH(QString, language);
    QFETCH(QString, warning);
    QFETCH(QString, title);
    if (language == "Eng")
        m_frame->menuEnglish->trigger();
    addRecords(kExample.mid(0, 9));
    m_frame->menuViewReport->trigger();
    QCOMPARE(m_seams->messages.size(), 1);
    QCOMPARE(m_seams->messages[0].text, warning);
    QCOMPARE(m_seams->messages[0].title, title);
    QCOMPARE(m_seams->messages[0].icon, platform::MessageIcon::Warning);
    addRecords({"6.20"});
    withReport([](frmReport*) {});
    QCOMPARE(m_seams->messages.size(), 1);
}

void tst_Report::windowShowsTheStatistics()
{
    addRecords(kExample);
    QDir(QCoreApplication::applicationDirPath() + "/Reports").removeRecursively();
    withReport([](frmReport* r) {
        QCOMPARE(r->windowTitle(), QStringLiteral("查看报告"));
        QCOMPARE(r->Frame1->title(), QStringLiteral("基本报告"));
        QCOMPARE(r->Frame2->title(), QStringLiteral("统计报告"));
        QCOMPARE(r->lblMax->text(), QStringLiteral("最大粒径/nm:"));
        QCOMPARE(r->lblParticleNum->text(), QStringLiteral("样本数量:"));
        QCOMPARE(r->txtParticleNum->text(), QStringLiteral("10"));
        QCOMPARE(r->txtMax->text(), QStringLiteral("6.20"));
        QCOMPARE(r->txtMin->text(), QStringLiteral("2.50"));
        QCOMPARE(r->txtMean->text(), QStringLiteral("4.21"));
        QCOMPARE(r->txtGroupStep->text(), QStringLiteral("0.50"));
        QCOMPARE(r->txtGroupNums->text(), QStringLiteral("10"));
        QVERIFY(r->txtMax->isReadOnly());
        QCOMPARE(r->lstView->columnText(3), QStringLiteral("数量"));
        QCOMPARE(r->lstView->columnWidthTwips(3), 600.0f);
        QCOMPARE(r->lstView->columnWidthTwips(1), 1200.0f);
        QCOMPARE(tableColumn(r, 1).first(), QStringLiteral("2-2.5"));
        QCOMPARE(tableColumn(r, 3),
                 (QStringList{"0", "1", "2", "1", "2", "1", "1", "1", "1", "0"}));
        QCOMPARE(tableColumn(r, 4)[2], QStringLiteral("20.00%"));
        QCOMPARE(r->cmdTxt->text(), QStringLiteral("统计报告导出成*.txt文件"));
        // The histogram: red bars and a black frame on the window background.
        // Designed 265 x 249, wider where the percent labels need it: "100% " ends at the
        // frame's left edge, two of the fifteen group widths from the surface's left edge.
        const QImage h = r->pic->image();
        const int label = QFontMetrics(r->pic->font()).horizontalAdvance("100% ");
        QCOMPARE(h.size(), QSize(qMax(265, int(std::ceil(label * 7.5))), 249));
        bool red = false, black = false;
        for (int y = 0; y < h.height(); ++y)
            for (int x = 0; x < h.width(); ++x) {
                red |= h.pixelColor(x, y) == QColor(Qt::red);
                black |= h.pixelColor(x, y) == QColor(Qt::black);
            }
        QVERIFY(red && black);
    });
    QVERIFY(QDir(QCoreApplication::applicationDirPath() + "/Reports").exists());
}

void tst_Report::englishTextsAndUnit()
{
    Module1::strRulerUnit = "um";
    m_frame->menuEnglish->trigger();
    addRecords(kExample);
    withReport([](frmReport* r) {
        QCOMPARE(r->windowTitle(), QStringLiteral("View reports"));
        QStringList labels;
        for (QLabel* l : {r->lblMax, r->lblMin, r->lblMean, r->lblParticleNum, r->lblGroupStep,
                          r->lblGroupNums})
            labels << l->text();
        QCOMPARE(
            labels,
            (QStringList{"Max./um:", "Min./um:", "Mean/um:", "Total:", "Step size/um:", "Steps:"}));
        QCOMPARE(r->lstView->columnText(3), QStringLiteral("Amount"));
        // 800 twips as designed, wider where the header needs it in this font.
        QCOMPARE(r->lstView->columnWidthTwips(3),
                 qMax(800.0f, 15.0f * float(r->lstView->header()->sectionSizeHint(2))));
        QCOMPARE(r->cmdJpg->text(), QStringLiteral("Output the column diagram as image"));
    });
}

void tst_Report::columnClicksSortAsText()
{
    QStringList sizes(10, QStringLiteral("3.10"));
    sizes << "3.60"
          << "3.60";
    addRecords(sizes); // counts 10 and 2 and zeros: text order puts 2 before 10
    withReport([](frmReport* r) {
        const QStringList groupOrder = tableColumn(r, 1);
        clickHeader(r, 1);
        QCOMPARE(tableColumn(r, 1), groupOrder);
        clickHeader(r, 3);
        QCOMPARE(tableColumn(r, 3).mid(0, 2), (QStringList{"2", "10"}));
        clickHeader(r, 3);
        QCOMPARE(tableColumn(r, 3).first(), QStringLiteral("0"));
        QCOMPARE(tableColumn(r, 3).last(), QStringLiteral("2"));
        // One shared flip: the next column sorts the other way round.
        clickHeader(r, 2);
        QCOMPARE(tableColumn(r, 2).first(), QStringLiteral("3.95"));
    });
}

void tst_Report::textExport()
{
    Module1::strRulerUnit = "mm";
    m_frame->menuEnglish->trigger();
    addRecords(kExample);
    const QString path = m_dir.filePath("report.txt");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older, longer file that must be replaced completely\n");
    old.close();
    m_seams->saveAnswers << path << QString();
    m_seams->messageAnswers << platform::MessageAnswer::Yes;
    withReport([](frmReport* r) {
        QTest::mouseClick(r->cmdTxt, Qt::LeftButton); // exported
        QTest::mouseClick(r->cmdTxt, Qt::LeftButton); // cancelled
    });
    QCOMPARE(m_seams->saveDialogs.size(), 2);
    QCOMPARE(m_seams->saveDialogs[0].title, QStringLiteral("Save reports"));
    QCOMPARE(m_seams->saveDialogs[0].filter, QStringLiteral("Text file(*.txt)|*.txt"));
    QCOMPARE(m_seams->messages.size(), 1);
    QCOMPARE(m_seams->messages[0].icon, platform::MessageIcon::Question);
    QCOMPARE(m_seams->messages[0].text, "All reports have been outputed as " +
                                            QDir::toNativeSeparators(path) + "\r\nView now?");
    QCOMPARE(m_seams->editorOpened, QStringList{path});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 33); // 32 lines and nothing after the last CR LF
    QCOMPARE(lines[4], QByteArray("Max./mm\t6.20\r"));
    QCOMPARE(lines[8], QByteArray("1\t2.50\t\r"));
    QCOMPARE(lines[19], QByteArray("Distr./mm\tMean/mm\tAmount\tFreq.\r"));
}

void tst_Report::textExportFailures_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("editorStarts");
    QTest::addColumn<bool>("written");
    QTest::newRow("folder does not exist") << "missing/report.txt" << true << false;
    QTest::newRow("parent is a file") << "plain/report.txt" << true << false;
    QTest::newRow("editor cannot start") << "report.txt" << false << true;
}

void tst_Report::textExportFailures()
{
    QFETCH(QString, target);
    QFETCH(bool, editorStarts);
    QFETCH(bool, written);
    QFile plain(m_dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    m_frame->menuEnglish->trigger(); // the error is Chinese whatever the language
    addRecords(kExample);
    const QString path = m_dir.filePath(target);
    QFile::remove(path);
    m_seams->saveAnswers << path;
    m_seams->editorStarts = editorStarts;
    m_seams->messageAnswers << platform::MessageAnswer::Yes;
    withReport([](frmReport* r) { QTest::mouseClick(r->cmdTxt, Qt::LeftButton); });
    const auto& error = m_seams->messages.last();
    QCOMPARE(error.title, QStringLiteral("错误"));
    QCOMPARE(error.icon, platform::MessageIcon::Warning);
    QCOMPARE(error.text,
             QStringLiteral("文件导出时发生错误，或系统记事本程序Notepad.exe找不到。\r\n"
                            "请查看<Vaskelin>安装目录下是否已经有文件导出."));
    QCOMPARE(QFile::exists(path), written);
    QCOMPARE(m_seams->messages.size(), written ? 2 : 1);
}

void tst_Report::textExportOnAFullDisk()
{
    const QString mountPoint = m_dir.filePath("tiny");
    QDir().mkpath(mountPoint);
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}) != 0)
        QSKIP("cannot mount a small file system here");
    auto unmount = qScopeGuard([&] { QProcess::execute("umount", {mountPoint}); });
    QFile old(mountPoint + "/report.txt");
    QVERIFY(old.open(QIODevice::WriteOnly));
    QCOMPARE(old.write("old"), 3);
    QVERIFY(old.flush());
    old.close();
    QFile filler(mountPoint + "/filler");
    QVERIFY(filler.open(QIODevice::Unbuffered | QIODevice::WriteOnly));
    while (filler.write(QByteArray(1024, 'x')) == 1024) {
    }
    filler.close();

    QStringList sizes;
    for (int i = 0; i < 400; ++i)
        sizes << QString::number(1 + i * 0.01, 'f', 2);
    addRecords(sizes);
    m_seams->saveAnswers << mountPoint + "/report.txt" << mountPoint + "/h.bmp";
    withReport([](frmReport* r) {
        QTest::mouseClick(r->cmdTxt, Qt::LeftButton);
        QTest::mouseClick(r->cmdJpg, Qt::LeftButton);
    });
    QCOMPARE(m_seams->messages.size(), 2);
    QCOMPARE(m_seams->messages[0].title, QStringLiteral("错误"));
    QCOMPARE(m_seams->messages[1].icon, platform::MessageIcon::Warning);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    QVERIFY(!QFile::exists(mountPoint + "/h.bmp"));
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files), (QStringList{"filler", "report.txt"}));
}

void tst_Report::imageExport_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("confirmation"); // %1 is the path
    QTest::newRow("Chinese, bmp") << "Chi"
                                  << "h.bmp" << QByteArray("bmp") << "柱状图已导出为 %1";
    QTest::newRow("English, jpg") << "Eng"
                                  << "h.jpg" << QByteArray("jpeg")
                                  << "The column diagram has been outputed as %1 .";
    QTest::newRow("no extension") << "Chi"
                                  << "histogram" << QByteArray("bmp") << "柱状图已导出为 %1";
}

void tst_Report::imageExport()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QString, confirmation);
    if (language == "Eng")
        m_frame->menuEnglish->trigger();
    addRecords(kExample);
    const QString path = m_dir.filePath(name);
    m_seams->saveAnswers << QString() << path << m_dir.filePath("missing/h.bmp");
    QImage shown;
    withReport([&shown](frmReport* r) {
        shown = r->pic->image();
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(r->cmdJpg, Qt::LeftButton);
    });
    QCOMPARE(m_seams->saveDialogs[0].filter,
             language == "Eng"
                 ? QStringLiteral("BMP pattern(*.bmp)|*.bmp|JPEG pattern(*.jpg)|*.jpg")
                 : QStringLiteral("BMP格式(*.bmp)|*.bmp|JPEG格式(*.jpg)|*.jpg"));
    QCOMPARE(m_seams->messages.size(), 2); // cancel says nothing
    QCOMPARE(m_seams->messages[0].text, confirmation.arg(QDir::toNativeSeparators(path)));
    QCOMPARE(m_seams->messages[0].icon, platform::MessageIcon::Information);
    QCOMPARE(m_seams->messages[1].icon, platform::MessageIcon::Warning);
    QCOMPARE(m_seams->messages[1].title, language == "Eng" ? QString("Prompt") : QString("提示"));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    const QImage saved = reader.read();
    QCOMPARE(saved.size(), shown.size());
    if (format == "bmp")
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), shown);
}

void tst_Report::endToEnd()
{
    // A user's whole road: open, ruler, scale, twelve particles, two deleted, zoom 2 and back,
    // report, sort, both exports.
    m_seams->openAnswers << Fixtures::writeImage(m_dir.filePath("fixture.bmp"), 400, 300);
    m_frame->menuOpen->trigger();
    frmPic* image = m_frame->picWindow();
    QVERIFY(image);
    TestSupport::leftDrag(image->pic, QPoint(10, 290), QPoint(160, 290)); // 2250 units
    TestSupport::whenModal([](QWidget* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("txtRulerLen"), "100");
        d->findChild<QComboBox*>("cmbRulerUnit")->setCurrentIndex(1);
        QTest::keyClick(d->findChild<QLineEdit*>("txtRulerLen"), Qt::Key_Return);
    });
    m_frame->menuSetScale->trigger();
    // Lengths of 3 to 30 pixels give 2.00 to 20.00 um; 31 and 32 give 20.67 and 21.33.
    const int lengths[] = {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 31, 32};
    for (int i = 0; i < 12; ++i)
        TestSupport::leftDrag(image->pic, QPoint(20, 15 + 20 * i),
                              QPoint(20 + lengths[i], 15 + 20 * i));
    auto rightClickChoose = [](QWidget* w, QPoint at, const char* item) {
        TestSupport::whenPopup([item](QMenu* m) { TestSupport::clickMenuItem(m, item); });
        QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, at);
    };
    for (int n : {4, 7}) {
        const auto& label = image->pic->label(image->lblPart, n);
        const QPointF at = image->pic->toPixels(label.left, label.top);
        rightClickChoose(image->pic, at.toPoint() + QPoint(2, 2), "menuDel");
    }
    for (int i = 0; i < 4; ++i)
        rightClickChoose(image->pic, QPoint(390, 290), "menuZoomOut");
    QCOMPARE(Module1::sngZoom, 2.0f);
    rightClickChoose(image->pic, QPoint(390, 290), "menuZoomFull");
    QCOMPARE(m_frame->counting()->lstview->count(), 10);

    const QString textPath = m_dir.filePath("Report 粒径.txt");
    const QString imagePath = m_dir.filePath("histogram.jpg");
    m_seams->saveAnswers << textPath << imagePath;
    QImage histogram;
    withReport([&histogram](frmReport* r) {
        clickHeader(r, 3);
        QTest::mouseClick(r->cmdTxt, Qt::LeftButton);
        QTest::mouseClick(r->cmdJpg, Qt::LeftButton);
        histogram = r->pic->image();
    });

    const QByteArray expected = "*******************Pellisk 1.2.5*******************\r\n"
                                "********************************************************\r\n"
                                "==================Basic report==================\r\n"
                                "Total\t10\r\n"
                                "Max./um\t21.33\r\n"
                                "Min./um\t2.00\r\n"
                                "Mean/um\t13.00\r\n"
                                "No.\tParticle size/um\r\n"
                                "1\t2.00\t\r\n"
                                "2\t4.00\t\r\n"
                                "3\t6.00\t\r\n"
                                "5\t10.00\t\r\n"
                                "6\t12.00\t\r\n"
                                "8\t16.00\t\r\n"
                                "9\t18.00\t\r\n"
                                "10\t20.00\t\r\n"
                                "11\t20.67\t\r\n"
                                "12\t21.33\t\r\n"
                                "===============Statistical report===============\r\n"
                                "Distr./um\tMean/um\tAmount\tFreq.\r\n"
                                "20-22\t21\t3\t30.00%\r\n"
                                "2-4\t3\t1\t10.00%\r\n"
                                "4-6\t5\t1\t10.00%\r\n"
                                "6-8\t7\t1\t10.00%\r\n"
                                "10-12\t11\t1\t10.00%\r\n"
                                "12-14\t13\t1\t10.00%\r\n"
                                "16-18\t17\t1\t10.00%\r\n"
                                "18-20\t19\t1\t10.00%\r\n"
                                "8-10\t9\t0\t0.00%\r\n"
                                "14-16\t15\t0\t0.00%\r\n"
                                "********************************************************\r\n"
                                "*****  Measured with Pellisk, free particle sizer  *****\r\n";
    QFile text(textPath);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(text.readAll(), expected);

    QImageReader reader(imagePath);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage decoded = reader.read();
    QCOMPARE(decoded.size(), histogram.size());
}

QTEST_MAIN(tst_Report)
#include "tst_report.moc"
