#include "ui/FitToTexts.h"

#include "platform/ListView.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace FitToTexts {

namespace {

constexpr char kNeededSize[] = "FitToTexts.neededSize";

QString withoutMnemonic(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int advance(const QWidget* w, const QString& text)
{
    return w->fontMetrics().horizontalAdvance(text);
}

// Room the control keeps around its text: its width less the width its text is drawn in.
int buttonNeed(const QPushButton* b)
{
    if (b->text().isEmpty())
        return 0;
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.rect = b->rect();
    const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
    return b->width() - contents.width() + advance(b, withoutMnemonic(b->text()));
}

int lineEditNeed(const QLineEdit* e)
{
    if (e->text().isEmpty())
        return 0;
    QStyleOptionFrame option;
    option.initFrom(e);
    option.rect = e->rect();
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
    const QMargins m = e->textMargins();
    // Qt keeps two pixels on either side of a line edit's text.
    return e->width() - contents.width() + m.left() + m.right() + 4 + advance(e, e->text());
}

// Every item, not only the current one: the user may pick any.
int comboNeed(const QComboBox* c)
{
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.rect = c->rect();
    option.editable = c->isEditable();
    option.frame = c->hasFrame();
    const QRect field =
        c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
    int widest = 0;
    for (int i = 0; i < c->count(); ++i) {
        const int icon = c->itemIcon(i).isNull() ? 0 : c->iconSize().width() + 4;
        widest = std::max(widest, icon + advance(c, c->itemText(i)));
    }
    return widest == 0 ? 0 : c->width() - field.width() + widest;
}

QSize textNeed(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text().isEmpty() || l->wordWrap() ? QSize() : l->sizeHint();
    if (const auto* b = qobject_cast<const QPushButton*>(w))
        return QSize(buttonNeed(b), 0);
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title().isEmpty() ? QSize() : QSize(g->minimumSizeHint().width(), 0);
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return QSize(lineEditNeed(e), 0);
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return QSize(comboNeed(c), 0);
    if (const auto* v = qobject_cast<const platform::ListView*>(w))
        return QSize(v->widthForColumns(), 0);
    return {};
}

// Frames and plain panels hold controls of their own; every other widget is one control.
bool holdsControls(const QWidget* w)
{
    return qobject_cast<const QGroupBox*>(w) || w->metaObject() == &QWidget::staticMetaObject;
}

// The controls directly inside `parent`, left to right; hidden ones too, which move along
// with the rest (a page shown later stands where the shown one does).
QList<QWidget*> controlsIn(QWidget* parent)
{
    QList<QWidget*> controls;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow())
            controls << w;
    }
    std::sort(controls.begin(), controls.end(),
              [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    return controls;
}

QRect extentOf(const QList<QWidget*>& controls)
{
    QRect extent;
    for (const QWidget* w : controls)
        if (!w->isHidden())
            extent |= w->geometry();
    return extent;
}

// The smallest number of logical pixels that is a whole number of device pixels: controls
// moved by it stay on the device's pixel grid, where the picture they show stays sharp.
int gridStep(qreal ratio)
{
    for (int step = 1; step < 8; ++step)
        if (std::abs(step * ratio - std::round(step * ratio)) < 1e-6)
            return step;
    return 1;
}

int roundUp(int value, int step) { return (value + step - 1) / step * step; }

// Grows one control to `needed`; its neighbours right of it and below it move along.
void grow(QWidget* control, QSize needed, const QList<QWidget*>& neighbours)
{
    const QRect before = control->geometry();
    const int step = gridStep(control->devicePixelRatio());
    const QSize missing = needed.expandedTo(before.size()) - before.size();
    const QSize by(roundUp(missing.width(), step), roundUp(missing.height(), step));
    if (by.isNull())
        return;
    control->resize(before.size() + by);
    for (QWidget* other : neighbours) {
        if (other == control)
            continue;
        const int dx = other->x() > before.right() ? by.width() : 0;
        const int dy = other->y() > before.bottom() ? by.height() : 0;
        if (dx || dy)
            other->move(other->pos() + QPoint(dx, dy));
    }
}

// Fits the controls inside `parent`; returns the size `parent` then needs.
QSize fitInside(QWidget* parent)
{
    const QList<QWidget*> controls = controlsIn(parent);
    const QRect before = extentOf(controls);
    for (QWidget* control : controls) {
        if (control->isHidden())
            continue;
        if (auto* list = qobject_cast<platform::ListView*>(control))
            list->fitColumnsToTexts();
        grow(control, holdsControls(control) ? fitInside(control) : neededSize(control), controls);
    }
    const QRect after = extentOf(controls);
    const QSize grown(std::max(0, after.right() - before.right()),
                      std::max(0, after.bottom() - before.bottom()));
    return (parent->size() + grown).expandedTo(textNeed(parent));
}

} // namespace

QSize neededSize(const QWidget* control)
{
    return control->size()
        .expandedTo(control->property(kNeededSize).toSize())
        .expandedTo(textNeed(control));
}

void setNeededSize(QWidget* control, QSize size) { control->setProperty(kNeededSize, size); }

void growControls(QWidget* window) { fitInside(window); }

} // namespace FitToTexts
