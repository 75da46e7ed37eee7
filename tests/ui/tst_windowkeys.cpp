#include "common/TestSupport.h"
#include "platform/ListView.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmReport.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>
#include <memory>

// How the report, help, about and instant record windows answer the keyboard and the title
// bar, as a user meets them.
class tst_WindowKeys : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void onlyButtonsAndTheCloseBoxClose_data();
    void onlyButtonsAndTheCloseBoxClose();
    void reportOpensWithNoFieldSelected();
    void recordTitleBarHasNoSystemMenu();

  private:
    void addRecords(int n);
    // The menu the right click opened, or empty; the menu is closed again.
    QStringList popupAfter(std::function<void()> click);

    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
};

void tst_WindowKeys::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
}

void tst_WindowKeys::cleanup() { m_run.reset(); }

void tst_WindowKeys::addRecords(int n)
{
    platform::ListView* list = m_frame->counting()->lstview;
    for (int i = 1; i <= n; ++i)
        list->setSubItem(list->add(i, QString::number(i)), 1, QString::number(2 + i * 0.5));
}

void tst_WindowKeys::onlyButtonsAndTheCloseBoxClose_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("returnCloses"); // help and about: OK is the default button
    for (const char* language : {"Chi", "Eng"}) {
        QTest::addRow("report, %s", language) << "menuViewReport" << false;
        QTest::addRow("help, %s", language) << "menuHelping" << true;
        QTest::addRow("about, %s", language) << "menuAbout" << true;
    }
}

void tst_WindowKeys::onlyButtonsAndTheCloseBoxClose()
{
    QFETCH(QString, command);
    QFETCH(bool, returnCloses);
    if (QByteArray(QTest::currentDataTag()).endsWith("Eng"))
        m_frame->menuEnglish->trigger();
    addRecords(10);
    bool opened = false, openAfterEsc = false, openAfterReturn = false, closeBoxCloses = false;
    TestSupport::whenModal([&](QWidget* w) {
        opened = true;
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == w);
        // Keys go to the window as the window system delivers them: to its focus widget,
        // and from there up to the window.
        QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        openAfterEsc = w->isVisible();
        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        openAfterReturn = w->isVisible();
        if (w->isVisible())
            closeBoxCloses = w->close(); // what the title bar's close box does
    });
    m_frame->findChild<QAction*>(command)->trigger();
    QVERIFY(opened);
    QVERIFY(openAfterEsc);
    QCOMPARE(openAfterReturn, !returnCloses);
    QCOMPARE(closeBoxCloses, !returnCloses);
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_WindowKeys::reportOpensWithNoFieldSelected()
{
    addRecords(12);
    QStringList focused, selected;
    TestSupport::whenModal([&](QWidget* w) {
        auto* report = qobject_cast<frmReport*>(w);
        QVERIFY(report);
        // Activation reaches the widgets a little after the window system's focus.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == w);
        // Nothing inside wears a focus frame: neither a value nor a cell of the table.
        if (QApplication::focusWidget() != report)
            focused << QApplication::focusWidget()->objectName();
        for (QLineEdit* box : report->Frame1->findChildren<QLineEdit*>())
            if (box->hasSelectedText())
                selected << box->objectName();
        // Tab leads into the table and on to the buttons, never to the read-only values.
        QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), report->lstView);
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
            if (qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                focused << QApplication::focusWidget()->objectName();
        }
        w->close();
    });
    m_frame->menuViewReport->trigger();
    QCOMPARE(focused, QStringList());
    QCOMPARE(selected, QStringList());
}

QStringList tst_WindowKeys::popupAfter(std::function<void()> click)
{
    QStringList shown;
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = TestSupport::menuTexts(menu);
            menu->close();
        }
    });
    watch.start();
    click();
    QTest::qWait(150);
    return shown;
}

void tst_WindowKeys::recordTitleBarHasNoSystemMenu()
{
    frmCounting* record = m_frame->counting();
    const Qt::WindowFlags flags = record->windowFlags();
    for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        QVERIFY(!(flags & hint));

    // A right click on the title, as the window system delivers it to the frame, minimised
    // as at start-up and restored by the menu command.
    auto rightClickOnTitle = [this, record] {
        QStyleOptionTitleBar option;
        option.initFrom(record);
        const int title = record->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, record);
        const QPoint at = record->mapTo(m_frame, QPoint(record->width() / 2, title / 2));
        QTest::mouseClick(m_frame->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    };
    QVERIFY(record->isMinimized());
    QCOMPARE(popupAfter(rightClickOnTitle), QStringList());

    m_frame->menuCounting->trigger();
    QVERIFY(!record->isMinimized());
    QVERIFY(m_frame->menuCounting->isChecked());
    QCOMPARE(popupAfter(rightClickOnTitle), QStringList());

    // Minimising and restoring stay with the menu command and its check mark.
    m_frame->menuCounting->trigger();
    QVERIFY(record->isMinimized());
    QVERIFY(!m_frame->menuCounting->isChecked());
    m_frame->menuCounting->trigger();
    QVERIFY(!record->isMinimized());
    QVERIFY(m_frame->menuCounting->isChecked());
}

QTEST_MAIN(tst_WindowKeys)
#include "tst_windowkeys.moc"
