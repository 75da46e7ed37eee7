/*
 * Drives the main window and its dialogs through real menu triggers, clicks and key presses, then
 * checks the captions, selections and stored settings they leave behind. Qt Test builds a new run
 * before each test function and each data row, and drops it afterwards, so what one test does to
 * its window cannot reach the next. Answers to file dialogs are queued on the seams, and handlers
 * for modal dialogs and popups are registered, before the action that opens them. Handlers usually
 * copy what they see into local variables, which the test compares once the triggering call has
 * returned.
 */
#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/frmAbout.h"
#include "ui/frmCounting.h"
#include "ui/frmHelp.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"
#include "ui/frmReport.h"
#include "ui/frmSetMark.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <memory>

// Qt Test runs the private slots in declaration order and calls a slot ending in _data first to
// fill the table for its namesake. The helper captions() is private but not a slot, which keeps it
// from being run as a test.
class tst_Shell : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void languageSwitchRelabelsEverything_data();
    void languageSwitchRelabelsEverything();
    void chineseRightAfterStartup();
    void unknownLanguageChangesNothing();
    void sizeHeaderRule();
    void markDialogPreselectsAndApplies();
    void markDialogCancelChangesNothing();
    void helpPages_data();
    void helpPages();
    void aboutShowsTheVersion_data();
    void aboutShowsTheVersion();
    void englishEndToEnd();

  private:
    // Takes a snapshot of the visible texts in a fixed order, which the expected lists must follow
    // entry by entry.
    QStringList captions() const;
    // Owns the whole run; the two raw pointers below only borrow from it and are valid from init()
    // until cleanup().
    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
    ScriptedSeams* m_seams = nullptr;
};

// Runs before every data row too, so a row such as "and back" starts from the startup captions and
// not from the state the previous row left.
void tst_Shell::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
    m_seams = &m_run->seams;
}

// Destroys the run here rather than in the next init(), so the old one is gone before a new one is
// built. The borrowed pointers dangle until init() sets them again.
void tst_Shell::cleanup() { m_run.reset(); }

// A caption added here needs an entry at the same position in both the English and the Chinese
// list, as QCOMPARE on string lists compares length and order. The size header is the 17th entry
// and the number header the last.
QStringList tst_Shell::captions() const
{
    const frmMain& f = *m_frame;
    return {f.windowTitle(),
            f.menuFile->title(),
            f.menuOpen->text(),
            f.menuClose->text(),
            f.menuExit->text(),
            f.menuSet->title(),
            f.menuSetScale->text(),
            f.menuSetMark->text(),
            f.menuMeasure->title(),
            f.menuFindParticles->text(),
            f.menuRemoveFound->text(),
            f.menuSnapToEdges->text(),
            f.menuReport->title(),
            f.menuCounting->text(),
            f.menuViewReport->text(),
            f.counting()->windowTitle(),
            f.counting()->lstview->columnText(2),
            f.menuItem->title(),
            f.menuDel->text(),
            f.menuCancelDel->text(),
            f.menuChinese->text(),
            f.menuEnglish->text(),
            f.menuAbout->text(),
            f.menuHelp->title(),
            f.menuHelping->text(),
            f.menuLanguage->title(),
            f.counting()->lstview->columnText(1)};
}

void tst_Shell::languageSwitchRelabelsEverything_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QStringList>("expected");
    // The size header ends in nm because no scale has been set in these rows; sizeHeaderRule()
    // covers the other unit.
    const QStringList english{"Pellisk 1.2",
                              "File(&F)",
                              "Open(&O)...",
                              "Close(&C)",
                              "Exit(&X)",
                              "Set(&T)",
                              "Scale(&S)...",
                              "Mark(&M)...",
                              "Measure(&M)",
                              "Find particles(&F)...",
                              "Remove found particles(&R)",
                              "Snap ends to edges(&E)",
                              "Report(&R)",
                              "Instant Record(&S)",
                              "View Reports(&V)...",
                              "Instant Record",
                              "Particle size/nm",
                              "Particle",
                              "Delete",
                              "Cancel",
                              "中文(&C)",
                              "English(&E)",
                              "About(&A)...",
                              "Help(&H)",
                              "Content(&C)...",
                              "Language(&L)",
                              "No."};
    // Four entries are the same as in the English list: the two language names, the Language menu
    // title and the "No." header.
    const QStringList chinese{"Vaskelin 1.2",
                              "文件(&F)",
                              "打开(&O)...",
                              "关闭(&C)",
                              "退出(&X)",
                              "设置(&T)",
                              "标尺(&S)...",
                              "标记(&M)...",
                              "测量(&M)",
                              "查找颗粒(&F)...",
                              "删除查找到的颗粒(&R)",
                              "端点吸附到边缘(&E)",
                              "报告(&R)",
                              "即时记录(&S)",
                              "查看结果(&V)...",
                              "即时记录",
                              "粒径/nm",
                              "颗粒",
                              "删除",
                              "取消",
                              "中文(&C)",
                              "English(&E)",
                              "关于(&A)...",
                              "帮助(&H)",
                              "内容(&C)...",
                              "Language(&L)",
                              "No."};
    // The last switch decides the result. The repeated switch guards the check mark: triggering a
    // checkable action that is already checked would clear it, unless something such as an
    // exclusive group holds it.
    QTest::newRow("to English") << QStringList{"Eng"} << english;
    QTest::newRow("and back") << QStringList{"Eng", "Chi"} << chinese;
    QTest::newRow("English twice") << QStringList{"Eng", "Eng"} << english;
}

void tst_Shell::languageSwitchRelabelsEverything()
{
    QFETCH(QStringList, switches);
    QFETCH(QStringList, expected);
    for (const QString& code : switches)
        (code == "Eng" ? m_frame->menuEnglish : m_frame->menuChinese)->trigger();
    QCOMPARE(captions(), expected);
    // The two check marks must be opposites and the stored code must match the last switch, so
    // captions, menu state and setting are proved to move together.
    const bool english = switches.last() == "Eng";
    QCOMPARE(m_frame->menuEnglish->isChecked(), english);
    QCOMPARE(m_frame->menuChinese->isChecked(), !english);
    QCOMPARE(Module1::strLang, switches.last());
}

void tst_Shell::chineseRightAfterStartup()
{
    // The startup texts differ from those a switch to Chinese gives: the counting entry has
    // another wording and the size header ends at the slash, without a unit. Triggering Chinese
    // must therefore relabel even though the window already shows Chinese.
    QCOMPARE(m_frame->menuCounting->text(), QStringLiteral("即时报告(&S)"));
    QCOMPARE(m_frame->counting()->lstview->columnText(2), QStringLiteral("粒径/"));
    m_frame->menuChinese->trigger();
    QCOMPARE(m_frame->menuCounting->text(), QStringLiteral("即时记录(&S)"));
    QCOMPARE(m_frame->menuViewReport->text(), QStringLiteral("查看结果(&V)..."));
    QCOMPARE(m_frame->counting()->lstview->columnText(2), QStringLiteral("粒径/nm"));
    QVERIFY(m_frame->menuChinese->isChecked());
}

void tst_Shell::unknownLanguageChangesNothing()
{
    const QStringList before = captions();
    // Neither code is known. The second differs from the valid "Eng" only in case, so it pins down
    // that codes are matched case-sensitively.
    m_frame->changeLanguage(QStringLiteral("Fra"));
    m_frame->changeLanguage(QStringLiteral("eng"));
    QCOMPARE(captions(), before);
}

// The size header is made of a word that follows the language and a unit that follows the scale.
// The steps change one part at a time and check that the other survives: um is kept across the
// switch to English, and closing the picture brings back nm in English.
void tst_Shell::sizeHeaderRule()
{
    QTemporaryDir dir;
    platform::ListView* list = m_frame->counting()->lstview;
    // Queued before the trigger, because the open action takes its file name from this list
    // instead of asking a user.
    m_seams->openAnswers << Fixtures::writeImage(dir.filePath("a.png"), 300, 200);
    m_frame->menuOpen->trigger();
    // Draws a horizontal line of 90 pixels before the scale dialog is opened and given the length
    // 5.
    TestSupport::leftDrag(m_frame->picWindow()->pic, QPoint(10, 10), QPoint(100, 10));
    // Registered first because the trigger below opens a modal dialog, which would otherwise wait
    // with nobody to answer it. Unit index 1 is um, as the header check afterwards shows.
    TestSupport::whenModal([](QWidget* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("txtRulerLen"), "5");
        d->findChild<QComboBox*>("cmbRulerUnit")->setCurrentIndex(1);
        QTest::mouseClick(d->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
    QCOMPARE(list->columnText(2), QStringLiteral("粒径/um"));
    m_frame->menuEnglish->trigger();
    QCOMPARE(list->columnText(2), QStringLiteral("Particle size/um"));
    m_frame->menuClose->trigger();
    QCOMPARE(list->columnText(2), QStringLiteral("Particle size/nm"));
    m_frame->menuChinese->trigger();
    QCOMPARE(list->columnText(2), QStringLiteral("粒径/nm"));
    // The number header stays untranslated through all the switches.
    QCOMPARE(list->columnText(1), QStringLiteral("No."));
}

void tst_Shell::markDialogPreselectsAndApplies()
{
    QStringList items;
    // The checks before the clicks record the defaults: middle position, blue line, red mark. The
    // colour names are English even though the dialog title is Chinese.
    TestSupport::whenModal([&items](QWidget* w) {
        auto* d = qobject_cast<frmSetMark*>(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("设置标记"));
        QVERIFY(d->optMiddle->isChecked());
        QCOMPARE(d->cmbColorLine->currentText(), QStringLiteral("Blue"));
        QCOMPARE(d->cmbColorMark->currentText(), QStringLiteral("Red"));
        QVERIFY(!d->cmbColorLine->isEditable());
        for (int i = 0; i < d->cmbColorLine->count(); ++i)
            items << d->cmbColorLine->itemText(i);
        // Index 7 is the eighth colour, Magenta. Sampling a pixel inside its icon proves that the
        // swatch matches the name beside it.
        QCOMPARE(d->cmbColorLine->itemIcon(7).pixmap(32).toImage().pixelColor(5, 5),
                 QColor(255, 0, 255));
        // A click without a position goes to the widget's centre, which a radio button wider than
        // its text ignores, so the click is aimed near the indicator at the left.
        QTest::mouseClick(d->optUpleft, Qt::LeftButton, {}, QPoint(5, 5));
        d->cmbColorLine->setCurrentIndex(d->cmbColorLine->findText("Magenta"));
        d->cmbColorMark->setCurrentIndex(d->cmbColorMark->findText("Green"));
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    m_frame->menuSetMark->trigger();
    QCOMPARE(items,
             (QStringList{"Black", "White", "Yellow", "Blue", "Green", "Cyan", "Red", "Magenta"}));
    // The upper left position is stored as 0; the default, middle, is 1, as the cancel test shows.
    QCOMPARE(Module1::intMarkPos, qint16(0));
    QCOMPARE(Module1::lngLineColor, 0xFF00FF);
    QCOMPARE(Module1::lngMarkColor, 0x00FF00);

    // The next opening, in English, preselects the new settings.
    m_frame->menuEnglish->trigger();
    TestSupport::whenModal([](QWidget* w) {
        auto* d = qobject_cast<frmSetMark*>(w);
        QCOMPARE(d->windowTitle(), QStringLiteral("Set mark"));
        QCOMPARE(d->lblColorLine->text(), QStringLiteral("Particle Line"));
        QVERIFY(d->optUpleft->isChecked());
        QCOMPARE(d->cmbColorLine->currentText(), QStringLiteral("Magenta"));
        QCOMPARE(d->cmbColorMark->currentText(), QStringLiteral("Green"));
        // Escape leaves the dialog without pressing OK, as this opening is only there to be read.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    m_frame->menuSetMark->trigger();
}

// Expects the defaults, although the previous test left other values in Module1, so it also
// depends on every run starting with those settings restored.
void tst_Shell::markDialogCancelChangesNothing()
{
    TestSupport::whenModal([](QWidget* w) {
        auto* d = qobject_cast<frmSetMark*>(w);
        QTest::mouseClick(d->optDownRight, Qt::LeftButton, {}, QPoint(5, 5));
        // Index 0 is Black in the line colour list, unlike the default Blue, so a choice that
        // leaked through Cancel would show up below.
        d->cmbColorLine->setCurrentIndex(0);
        d->cmbColorMark->setCurrentIndex(0);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    m_frame->menuSetMark->trigger();
    TestSupport::whenModal([](QWidget* w) { w->close(); }); // the close box
    m_frame->menuSetMark->trigger();
    QCOMPARE(Module1::intMarkPos, qint16(1));
    // Colours are stored with blue in the high byte and red in the low one: the default Blue is
    // 0xFF0000 and the default Red is 0x0000FF.
    QCOMPARE(Module1::lngLineColor, 0xFF0000);
    QCOMPARE(Module1::lngMarkColor, 0x0000FF);
}

void tst_Shell::helpPages_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("button"); // empty: as opened
    QTest::addColumn<QString>("visiblePage");
    QTest::addColumn<QString>("thanksCaption");
    // Gives five rows for each language. Only the how-to-use page has a separate English widget;
    // the other pages keep the same object name in both languages.
    for (const char* lang : {"Chi", "Eng"}) {
        const bool en = QByteArray(lang) == "Eng";
        const QString how = en ? "txtHowToUseEng" : "txtHowtouse";
        const QString thanks = en ? "Thanks" : "感谢";
        QTest::addRow("%s, opened", lang) << lang << "" << how << thanks;
        QTest::addRow("%s, how to use", lang) << lang << "cmdHowtouse" << how << thanks;
        QTest::addRow("%s, version", lang) << lang << "cmdVersion"
                                           << "txtVersion" << thanks;
        QTest::addRow("%s, FAQ", lang) << lang << "cmdFAQ"
                                       << "txtFAQ" << thanks;
        QTest::addRow("%s, thanks", lang) << lang << "cmdThanks"
                                          << "txtThanks" << thanks;
    }
}

void tst_Shell::helpPages()
{
    QFETCH(QString, language);
    QFETCH(QString, button);
    QFETCH(QString, visiblePage);
    QFETCH(QString, thanksCaption);
    // Chinese rows need no switch, since the program starts in that language.
    if (language == "Eng")
        m_frame->menuEnglish->trigger();
    QStringList visible;
    QString thanks;
    TestSupport::whenModal([&](QWidget* d) {
        if (!button.isEmpty()) {
            // Moves to the FAQ page first. The how-to-use page is already showing when the dialog
            // opens, so without this step its row would pass even if its button did nothing.
            QTest::mouseClick(d->findChild<QPushButton*>("cmdFAQ"), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton*>(button), Qt::LeftButton);
        }
        // Collects every visible page rather than testing the expected one, so the comparison also
        // fails if an old page stays visible beside the new one.
        for (QTextEdit* page : d->findChildren<QTextEdit*>())
            if (page->isVisibleTo(d))
                visible << page->objectName();
        thanks = d->findChild<QPushButton*>("cmdThanks")->text();
        QTest::mouseClick(d->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    m_frame->menuHelping->trigger();
    // Compared only after the dialog has closed: a failing QCOMPARE returns from the function it
    // stands in, and inside the handler that would skip the click on OK.
    QCOMPARE(visible, QStringList{visiblePage});
    QCOMPARE(thanks, thanksCaption);
}

void tst_Shell::aboutShowsTheVersion_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Chinese") << "Chi"
                             << "版本 1.2.5"
                             << "帮助 - 关于";
    QTest::newRow("English") << "Eng"
                             << "Version 1.2.5"
                             << "Help - About";
}

void tst_Shell::aboutShowsTheVersion()
{
    QFETCH(QString, language);
    QFETCH(QString, version);
    QFETCH(QString, caption);
    if (language == "Eng")
        m_frame->menuEnglish->trigger();
    QString shown, title;
    bool pictures = false;
    TestSupport::whenModal([&](QWidget* d) {
        shown = d->findChild<QLabel*>("lblVersion")->text();
        title = d->windowTitle();
        // Both labels must hold a picture; a resource that failed to load would leave a null
        // pixmap.
        pictures = !d->findChild<QLabel*>("Image1")->pixmap().isNull() &&
                   !d->findChild<QLabel*>("Image2")->pixmap().isNull();
        QTest::mouseClick(d->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    m_frame->menuAbout->trigger();
    QCOMPARE(shown, version);
    QCOMPARE(title, caption);
    QVERIFY(pictures);
    // The main title carries just the two-part version, while the dialog shows 1.2.5. A title
    // ending in "1.2.5" would fail here.
    QCOMPARE(m_frame->windowTitle().endsWith("1.2"), true);
}

// Walks one English session from opening a picture through scale, measuring and context menus to
// saving the report. The steps build on each other: the um set in the scale dialog must reappear
// in the list header and later in the report.
void tst_Shell::englishEndToEnd()
{
    QTemporaryDir dir;
    m_frame->menuEnglish->trigger();
    m_seams->openAnswers << Fixtures::writeImage(dir.filePath("a.bmp"), 400, 300);
    m_frame->menuOpen->trigger();
    frmPic* image = m_frame->picWindow();
    QVERIFY(image);
    // Draws the scale line, 150 pixels long, near the bottom edge, clear of the particle lines
    // that follow.
    TestSupport::leftDrag(image->pic, QPoint(10, 290), QPoint(160, 290));
    QStringList scaleTexts;
    TestSupport::whenModal([&scaleTexts](QWidget* d) {
        scaleTexts << d->windowTitle() << d->findChild<QLabel*>("lblRulerLen")->text()
                   << d->findChild<QLabel*>("lblRulerUnit")->text()
                   << d->findChild<QPushButton*>("cmdOK")->text()
                   << d->findChild<QPushButton*>("cmdCancel")->text();
        QTest::keyClicks(d->findChild<QLineEdit*>("txtRulerLen"), "100");
        d->findChild<QComboBox*>("cmbRulerUnit")->setCurrentIndex(1);
        QTest::mouseClick(d->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
    QCOMPARE(scaleTexts, (QStringList{"Set scale", "True length", "Unit", "OK", "Cancel"}));
    QCOMPARE(m_frame->counting()->lstview->columnText(2), QStringLiteral("Particle size/um"));
    // Draws ten separate lines, 25 pixels apart and each 3 pixels longer than the last: the first
    // runs from (20, 15) to (23, 15), the tenth from (20, 240) to (50, 240).
    for (int i = 0; i < 10; ++i)
        TestSupport::leftDrag(image->pic, QPoint(20, 15 + 25 * i),
                              QPoint(20 + 3 * (i + 1), 15 + 25 * i));

    QStringList particleMenu, zoomMenu;
    TestSupport::whenPopup([&particleMenu](QMenu* m) {
        particleMenu = TestSupport::menuTexts(m);
        m->close();
    });
    // Asks the picture where the first particle's label is and converts that to widget pixels. The
    // extra 2 pixels put the click inside the label instead of on its corner, so the particle's
    // own menu opens.
    const auto& label = image->pic->label(image->lblPart, 1);
    QTest::mouseClick(image->pic, Qt::RightButton, {},
                      image->pic->toPixels(label.left, label.top).toPoint() + QPoint(2, 2));
    QCOMPARE(particleMenu.first(), QStringLiteral("Delete No. 1"));
    TestSupport::whenPopup([&zoomMenu](QMenu* m) {
        zoomMenu = TestSupport::menuTexts(m);
        m->close();
    });
    // This point is far from every line drawn, since the scale line ends at x = 160 and the
    // particles at x = 50, so the picture's zoom menu opens instead.
    QTest::mouseClick(image->pic, Qt::RightButton, {}, QPoint(390, 290));
    QCOMPARE(zoomMenu.first(), QStringLiteral("Zoom Out +0.25"));

    QString reportTitle;
    // The text export asks for a file name, so its answer must be waiting before the button is
    // clicked in the handler.
    m_seams->saveAnswers << dir.filePath("r.txt");
    TestSupport::whenModal([&reportTitle](QWidget* w) {
        auto* r = qobject_cast<frmReport*>(w);
        // Joins three texts so that one comparison covers the title, the unit in the maximum label
        // and the export button.
        reportTitle = r->windowTitle() + " | " + r->lblMax->text() + " | " + r->cmdTxt->text();
        QTest::mouseClick(r->cmdTxt, Qt::LeftButton);
        r->close();
    });
    m_frame->menuViewReport->trigger();
    QCOMPARE(reportTitle, QStringLiteral("View reports | Max./um: | Output all reports as *.txt"));
    // The seams record the dialogs and messages they stand in for, so the last entries are those
    // raised by the export.
    QCOMPARE(m_seams->saveDialogs.last().title, QStringLiteral("Save reports"));
    QCOMPARE(m_seams->messages.last().title, QStringLiteral("Prompt"));
    QVERIFY(m_seams->messages.last().text.startsWith("All reports have been outputed as "));
}

// Supplies main() for this test program. The moc output is included below because the Q_OBJECT
// class is declared in a source file, not in a header.
QTEST_MAIN(tst_Shell)
#include "tst_shell.moc"
