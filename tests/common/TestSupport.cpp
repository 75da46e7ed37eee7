#include "common/TestSupport.h"

#include "core/Module1.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

ScriptedSeams::ScriptedSeams() { platform::setSeams(this); }
ScriptedSeams::~ScriptedSeams() { platform::setSeams(nullptr); }

platform::MessageAnswer ScriptedSeams::message(QWidget*, platform::MessageIcon icon,
                                               platform::MessageButtons buttons,
                                               const QString& title, const QString& text)
{
    messages.append({icon, buttons, title, text});
    if (buttons == platform::MessageButtons::Ok)
        return platform::MessageAnswer::Ok;
    return messageAnswers.isEmpty() ? platform::MessageAnswer::No : messageAnswers.takeFirst();
}

QString ScriptedSeams::openFileName(QWidget*, const QString& title, const QString& filter)
{
    openDialogs.append({title, filter});
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString ScriptedSeams::saveFileName(QWidget*, const QString& title, const QString& filter)
{
    saveDialogs.append({title, filter});
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

bool ScriptedSeams::openInTextEditor(const QString& path)
{
    editorOpened << path;
    return editorStarts;
}

RunUnderTest::RunUnderTest()
{
    Module1::resetToProgramStart();
    frame = new frmMain;
    frame->setExitHandler([] {});
    frame->resize(1200, 900);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame))
        qWarning("the frame was not exposed");
}

RunUnderTest::~RunUnderTest() { delete frame; }

namespace TestSupport {

void moveHeld(QWidget* w, QPoint to, Qt::MouseButtons held)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton,
                     held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

void leftDrag(QWidget* w, QPoint from, QPoint to, int steps)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i)
        moveHeld(w, from + (to - from) * i / steps, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

namespace {

void pollFor(std::function<QWidget*()> find, std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, find, action] {
        QWidget* w = find();
        if (!w && clock.elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        if (w)
            action(w);
    });
    timer->start();
}

} // namespace

void whenModal(std::function<void(QWidget*)> action)
{
    pollFor([] { return QApplication::activeModalWidget(); }, std::move(action));
}

void whenPopup(std::function<void(QMenu*)> action)
{
    pollFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
            [action](QWidget* w) { action(static_cast<QMenu*>(w)); });
}

void clickMenuItem(QMenu* menu, const QString& objectName)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == objectName) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(a).center());
            if (menu->isVisible()) // a disabled item keeps the menu open; Esc leaves it
                menu->close();
            return;
        }
    menu->close();
}

QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator()
                      ? QStringLiteral("-")
                      : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" [off]")));
    return texts;
}

} // namespace TestSupport
