#include "ui/frmCounting.h"

#include "core/Module1.h"
#include "platform/ListView.h"
#include "ui/Texts.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QEvent>
#include <QMdiArea>

using namespace Module1;

frmCounting::frmCounting(frmMain* frame) : QMdiSubWindow(nullptr), m_frame(frame)
{
    setObjectName(QStringLiteral("frmCounting"));
    // No control box: the user can neither close nor resize the window.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Nor a system menu: a sub-window keeps one, reached by a right click on its title,
    // whatever its flags say.
    setSystemMenu(nullptr);
    setWindowTitle(QStringLiteral("即时记录"));
    QPixmap none(1, 1);
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none)); // the instant record has no icon

    lstview = new platform::ListView(this);
    lstview->setObjectName(QStringLiteral("lstview"));
    lstview->addColumn(1, QStringLiteral("No."), 600);
    lstview->addColumn(2, QStringLiteral("粒径/"), 1800);
    setWidget(lstview);

    frame->mdiArea()->addSubWindow(this);
    move(Texts::px(9285), Texts::px(1740));
    const QSize list(Texts::px(2535), Texts::px(6375));
    resize(list.width() + Texts::px(100), list.height() + Texts::px(400));
    setFixedSize(size());

    connect(lstview, &platform::ListView::mouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
                onListMouseDown(button, pos);
            });
    showMinimized();
}

void frmCounting::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (windowState() & Qt::WindowMinimized)
        m_frame->menuCounting->setChecked(false);
    else if (!(windowState() & Qt::WindowMaximized))
        m_frame->menuCounting->setChecked(true);
}

void frmCounting::resetSizeHeader()
{
    lstview->setColumnText(2, isChinese() ? QStringLiteral("粒径/")
                                          : QStringLiteral("Particle size/nm"));
}

void frmCounting::setSizeHeaderForScale()
{
    lstview->setColumnText(
        2,
        (isChinese() ? QStringLiteral("粒径/") : QStringLiteral("Particle size/")) + strRulerUnit);
}

void frmCounting::onListMouseDown(Qt::MouseButton button, QPoint pos)
{
    if (button != Qt::RightButton)
        return;
    const int row = lstview->hitTest(pos);
    if (row == 0)
        return;
    lstview->select(row);
    m_frame->popupParticleMenu(qint16(lstview->text(lstview->selectedIndex()).toInt()));
}
