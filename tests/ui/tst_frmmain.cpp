#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/ListView.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

class tst_FrmMain : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void startupCaptionAndState();
    void startupMenuTree_data();
    void startupMenuTree();
    void hiddenMenusStayOutOfTheMenuBar();
    void instantRecordWindow();
    void instantRecordCheckMarkFollowsTheWindow();
    void rightClickOnEmptyListOpensNoMenu();
    void exitEndsAtOnce();
    void closingTheFrameClosesTheImageFirst();

  private:
    frmMain* m_frame = nullptr;
};

void tst_FrmMain::init()
{
    Module1::resetToProgramStart();
    m_frame = new frmMain;
    m_frame->setExitHandler([] {});
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
}

void tst_FrmMain::cleanup()
{
    delete m_frame;
    m_frame = nullptr;
}

void tst_FrmMain::startupCaptionAndState()
{
    QCOMPARE(m_frame->objectName(), QStringLiteral("frmMain"));
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Vaskelin 1.2"));
    QVERIFY(!m_frame->windowIcon().pixmap(32).isNull());
    QVERIFY(m_frame->windowState() & Qt::WindowMaximized);
    QVERIFY(Module1::strMode.isEmpty());
    QCOMPARE(Module1::strLang, QStringLiteral("Chi"));
    QCOMPARE(Module1::intMarkPos, qint16(1));
    QVERIFY(!m_frame->picWindow());
}

void tst_FrmMain::startupMenuTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    const struct {
        const char *name, *caption;
        bool enabled, checked;
    } rows[] = {
        {"menuOpen", "打开(&O)...", true, false},
        {"menuClose", "关闭(&C)", false, false},
        {"menuExit", "退出(&X)", true, false},
        {"menuSetScale", "标尺(&S)...", false, false},
        {"menuSetMark", "标记(&M)...", true, false},
        {"menuFindParticles", "查找颗粒(&F)...", false, false},
        {"menuRemoveFound", "删除查找到的颗粒(&R)", false, false},
        {"menuSnapToEdges", "端点吸附到边缘(&E)", false, false},
        {"menuCounting", "即时报告(&S)", true, false},
        {"menuViewReport", "查看报告(&V)...", true, false},
        {"menuChinese", "中文(&C)", true, true},
        {"menuEnglish", "English(&E)", true, false},
        {"menuHelping", "内容(&C)...", true, false},
        {"menuAbout", "关于(&A)...", true, false},
        {"menuDel", "删除", true, false},
        {"menuCancelDel", "取消", true, false},
        {"menuZoomOut", "放大 +0.25", true, false},
        {"menuZoomIn", "缩小 -0.25", true, false},
        {"menuZoomFull", "原始  1.00", true, false},
        {"menuZoomNow", "[  1.00  ]", false, false},
    };
    for (const auto& r : rows)
        QTest::newRow(r.name) << r.name << QString::fromUtf8(r.caption) << r.enabled << r.checked;
}

void tst_FrmMain::startupMenuTree()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QAction* action = nullptr;
    for (QAction* a : m_frame->findChildren<QAction*>(name))
        if (!a->menu())
            action = a;
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->isEnabled(), enabled);
    QCOMPARE(action->isChecked(), checked);
}

void tst_FrmMain::hiddenMenusStayOutOfTheMenuBar()
{
    QStringList bar;
    for (QAction* a : m_frame->menuBar()->actions())
        bar << a->text();
    QCOMPARE(bar, (QStringList{"文件(&F)", "设置(&T)", "测量(&M)", "报告(&R)", "Language(&L)",
                               "帮助(&H)"}));
    QCOMPARE(m_frame->menuItem->title(), QStringLiteral("颗粒"));
    QCOMPARE(m_frame->menuZoom->title(), QStringLiteral("图片比例"));
    QCOMPARE(TestSupport::menuTexts(m_frame->menuItem), (QStringList{"删除", "-", "取消"}));
    QCOMPARE(TestSupport::menuTexts(m_frame->menuFile),
             (QStringList{"打开(&O)...", "关闭(&C) [off]", "-", "退出(&X)"}));
    QCOMPARE(m_frame->findChild<QAction*>("menuSplitBanner5")->isSeparator(), true);
    QCOMPARE(m_frame->findChild<QAction*>("menuSplit5")->isSeparator(), true);
}

void tst_FrmMain::instantRecordWindow()
{
    frmCounting* counting = m_frame->findChild<frmCounting*>("frmCounting");
    QVERIFY(counting);
    QCOMPARE(counting->windowTitle(), QStringLiteral("即时记录"));
    QVERIFY(counting->isMinimized());
    platform::ListView* list = counting->findChild<platform::ListView*>("lstview");
    QVERIFY(list);
    QCOMPARE(list->columnText(1), QStringLiteral("No."));
    QCOMPARE(list->columnText(2), QStringLiteral("粒径/"));
    QCOMPARE(list->columnWidthTwips(1), 600.0f);
    QCOMPARE(list->columnWidthTwips(2), 1800.0f);
    QCOMPARE(list->count(), 0);
    QVERIFY(!counting->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

void tst_FrmMain::instantRecordCheckMarkFollowsTheWindow()
{
    frmCounting* counting = m_frame->counting();
    m_frame->menuCounting->trigger();
    QVERIFY(!counting->isMinimized());
    QVERIFY(m_frame->menuCounting->isChecked());
    m_frame->menuCounting->trigger();
    QVERIFY(counting->isMinimized());
    QVERIFY(!m_frame->menuCounting->isChecked());
    // A change of state by other means moves the mark too.
    counting->showNormal();
    QVERIFY(m_frame->menuCounting->isChecked());
}

void tst_FrmMain::rightClickOnEmptyListOpensNoMenu()
{
    m_frame->menuCounting->trigger();
    platform::ListView* list = m_frame->counting()->lstview;
    bool popped = false;
    TestSupport::whenPopup([&popped](QMenu* menu) {
        popped = true;
        menu->close();
    });
    Module1::intSelPart = 5;
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QTest::qWait(50);
    QVERIFY(!popped);
    QCOMPARE(Module1::intSelPart, qint16(5));
}

void tst_FrmMain::exitEndsAtOnce()
{
    int exits = 0;
    m_frame->setExitHandler([&exits] { ++exits; });
    m_frame->menuExit->trigger();
    QCOMPARE(exits, 1);
}

void tst_FrmMain::closingTheFrameClosesTheImageFirst()
{
    QTemporaryDir dir;
    ScriptedSeams seams;
    seams.openAnswers << Fixtures::writeImage(dir.filePath("a.png"), 40, 30);
    m_frame->menuOpen->trigger();
    QVERIFY(m_frame->picWindow());
    m_frame->counting()->lstview->add(1, QStringLiteral("1"));
    Module1::sngRulerLen = 5;
    int exits = 0;
    m_frame->setExitHandler([&exits] { ++exits; });
    m_frame->close();
    QCOMPARE(exits, 1);
    QCOMPARE(m_frame->counting()->lstview->count(), 0);
    QCOMPARE(Module1::sngRulerLen, 0.0f);
}

QTEST_MAIN(tst_FrmMain)
#include "tst_frmmain.moc"
