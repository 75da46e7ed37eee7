#include "ui/RecordPlaneTips.h"

#include "platform/ListView.h"
#include "ui/Texts.h"

#include <QHelpEvent>
#include <QToolTip>

RecordPlaneTips::RecordPlaneTips(platform::ListView* list,
                                 std::function<std::optional<Plane>(int)> planeOf)
    : QObject(list), m_list(list), m_planeOf(std::move(planeOf))
{
    list->viewport()->installEventFilter(this);
}

QString RecordPlaneTips::tipFor(int particle) const
{
    const std::optional<Plane> on = m_planeOf(particle);
    if (!on || on->planes <= 1)
        return {};
    return Texts::pick("颗粒 %1 测于第 %2 帧 (共 %3 帧)",
                       "Particle %1 was measured on plane %2 of %3")
        .arg(particle)
        .arg(on->plane + 1)
        .arg(on->planes);
}

bool RecordPlaneTips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = m_list->hitTest(help->pos());
    const QString tip = row > 0 ? tipFor(m_list->text(row).toInt()) : QString();
    if (tip.isEmpty())
        return QObject::eventFilter(watched, event);
    QToolTip::showText(help->globalPos(), tip, m_list->viewport());
    return true;
}
