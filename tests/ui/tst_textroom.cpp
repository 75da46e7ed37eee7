// Every text of every window fits the room its control gives it, in both languages. CTest runs
// this program once for each screen scale factor (QT_SCALE_FACTOR 1, 1.5 and 2).

#include "common/TestSupport.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "platform/ListView.h"
#include "stats/Histogram.h"
#include "surface/PictureSurface.h"
#include "ui/frmAbout.h"
#include "ui/frmCounting.h"
#include "ui/frmHelp.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"
#include "ui/frmReport.h"
#include "ui/frmSetMark.h"
#include "ui/frmSetScale.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// One text as drawn: where it stands in its widget and what it needs there.
struct ShownText {
    const QWidget* widget;
    QString what; // the text, with where it is when the widget has several
    QRect box;    // the text's extent in the widget's coordinates
    QRect area;   // where the widget lets it show, in the same coordinates
};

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

QRect placed(const QWidget* w, Qt::Alignment alignment, int width, const QRect& area)
{
    return QStyle::alignedRect(w->layoutDirection(), alignment,
                               QSize(width, w->fontMetrics().height()), area);
}

void labelTexts(const QLabel* l, QList<ShownText>& out)
{
    if (l->text().isEmpty() || l->wordWrap())
        return;
    const QRect area =
        l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const int width = advance(l, l->text());
    out.append({l, l->text(), placed(l, l->alignment(), width, area), area});
}

void buttonTexts(const QPushButton* b, QList<ShownText>& out)
{
    if (b->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.rect = b->rect();
    const QRect area = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
    const QString text = withoutMnemonic(b->text());
    out.append({b, text, placed(b, Qt::AlignCenter, advance(b, text), area), area});
}

void groupTitle(const QGroupBox* g, QList<ShownText>& out)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.rect = g->rect();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = g->alignment();
    const QRect label =
        g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
    const QString text = withoutMnemonic(g->title());
    out.append(
        {g, text, placed(g, Qt::AlignLeft | Qt::AlignVCenter, advance(g, text), label), g->rect()});
}

void lineEditText(const QLineEdit* e, QList<ShownText>& out)
{
    if (e->text().isEmpty())
        return;
    QStyleOptionFrame option;
    option.initFrom(e);
    option.rect = e->rect();
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    QRect area = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
    const QMargins m = e->textMargins();
    area = area.adjusted(m.left() + 2, m.top(), -m.right() - 2, -m.bottom()); // 2: Qt's own
    out.append({e, e->text(), placed(e, e->alignment(), advance(e, e->text()), area), area});
}

// Every item a closed combo box can show, not only the current one.
void comboTexts(const QComboBox* c, QList<ShownText>& out)
{
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.rect = c->rect();
    option.editable = c->isEditable();
    option.frame = c->hasFrame();
    QRect area =
        c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
    for (int i = 0; i < c->count(); ++i) {
        QRect room = area;
        if (!c->itemIcon(i).isNull())
            room.setLeft(room.left() + c->iconSize().width() + 4);
        const QString text = c->itemText(i);
        out.append(
            {c, text, placed(c, Qt::AlignLeft | Qt::AlignVCenter, advance(c, text), room), room});
    }
}

// Headers and the cells of the rows in view; a column cut off by the view's edge counts as cut.
void tableTexts(const platform::ListView* v, QList<ShownText>& out)
{
    const QHeaderView* header = v->header();
    for (int c = 0; c < v->columnCount(); ++c) {
        const QString text = v->columnText(c + 1);
        const QRect section(header->sectionViewportPosition(c), 0, header->sectionSize(c),
                            header->height());
        const int need = header->sectionSizeHint(c);
        const QRect box(section.left(), 0, need, header->height());
        out.append({header, QStringLiteral("header '%1'").arg(text), box,
                    section.intersected(header->viewport()->rect())});
    }
    const QRect viewport = v->viewport()->rect();
    for (int r = 1; r <= v->count(); ++r) {
        for (int c = 0; c < v->columnCount(); ++c) {
            const QModelIndex index = v->model()->index(r - 1, c);
            const QRect cell = v->visualRect(index);
            if (cell.bottom() < 0 || cell.top() > viewport.bottom())
                continue; // rows out of view are reached by scrolling up and down
            const QString text = v->model()->data(index).toString();
            if (text.isEmpty())
                continue;
            const QRect box(cell.topLeft(), QSize(v->sizeHintForIndex(index).width(), 1));
            out.append({v->viewport(), QStringLiteral("row %1 '%2'").arg(r).arg(text), box,
                        cell.intersected(viewport)});
        }
    }
}

// The histogram's texts where the report printed them, measured as the surface measures them.
class PrintedTexts : public HistogramCanvas {
  public:
    explicit PrintedTexts(surface::PictureSurface& s) : m_s(s) {}
    QList<ShownText> texts;

    void setScale(float x1, float y1, float x2, float y2) override { m_s.setScale(x1, y1, x2, y2); }
    void setForeColor(qint32) override {}
    void line(float, float, float, float) override {}
    void setCurrentPosition(float x, float y) override { m_at = m_s.toPixels(x, y); }
    void print(const QString& text) override
    {
        const QRectF box(
            m_at, QSizeF(m_s.fontMetrics().horizontalAdvance(text), m_s.fontMetrics().height()));
        texts.append({&m_s, text.trimmed(), box.toAlignedRect(), m_s.rect()});
    }
    void printNumber(float value) override
    {
        const QString text = NumberText::general(value);
        print((text.startsWith(QLatin1Char('-')) ? text : QLatin1Char(' ') + text) +
              QLatin1Char(' '));
    }
    float textWidth(const QString& text) const override { return m_s.textWidth(text); }
    float textHeight(const QString& text) const override { return m_s.textHeight(text); }

  private:
    surface::PictureSurface& m_s;
    QPointF m_at;
};

// Where a widget's rectangle can be seen at all: inside every parent, under no later sibling.
QRect seenPart(const QWidget* w, const QRect& inWidget)
{
    QRect seen = inWidget;
    for (const QWidget* at = w; at && !at->isWindow(); at = at->parentWidget()) {
        const QWidget* parent = at->parentWidget();
        seen = seen.translated(at->pos()).intersected(parent->rect());
        bool above = false;
        for (const QObject* o : parent->children()) {
            if (o == at) {
                above = true;
                continue;
            }
            const auto* sibling = qobject_cast<const QWidget*>(o);
            if (above && sibling && sibling->isVisible() && !sibling->isWindow() &&
                !sibling->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                sibling->geometry().intersects(seen)) {
                // Only what the sibling leaves uncovered on the text's row counts.
                const QRect g = sibling->geometry();
                if (g.left() <= seen.left())
                    seen.setLeft(g.right() + 1);
                else
                    seen.setRight(g.left() - 1);
            }
        }
    }
    return seen;
}

QStringList cutTexts(const QWidget* window, const QList<ShownText>& texts)
{
    QStringList cut;
    for (const ShownText& t : texts) {
        if (!t.widget->isVisibleTo(window))
            continue;
        // Horizontally only: a text is cut when its line is; rows are one line high.
        const QRect area(t.area.left(), t.box.top(), t.area.width(), 1);
        const QRect box(t.box.left(), t.box.top(), t.box.width(), 1);
        const QRect seen = seenPart(t.widget, area.intersected(box));
        const int room = area.intersected(box).width();
        if (box.left() < area.left() || box.right() > area.right() || seen.width() < room) {
            cut << QStringLiteral("%1 %2: '%3' needs %4 px from %5, has %6 px from %7 (%8 in view)")
                       .arg(QString::fromLatin1(t.widget->metaObject()->className()),
                            t.widget->objectName(), t.what)
                       .arg(t.box.width())
                       .arg(t.box.left())
                       .arg(t.area.width())
                       .arg(t.area.left())
                       .arg(seen.width());
        }
    }
    return cut;
}

// Named controls stand whole inside what holds them (sub-windows scroll with the workspace).
QStringList cutControls(const QWidget* window)
{
    QStringList cut;
    for (const QWidget* w : window->findChildren<const QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().isEmpty() ||
            w->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<const QMdiSubWindow*>(w))
            continue;
        if (!w->parentWidget()->rect().contains(w->geometry()))
            cut << QStringLiteral("%1 %2 at %3,%4 %5x%6 in %7 of %8x%9")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(w->parentWidget()->objectName())
                       .arg(w->parentWidget()->width())
                       .arg(w->parentWidget()->height());
    }
    return cut;
}

QList<ShownText> textsOf(const QWidget* window)
{
    QList<ShownText> texts;
    for (const QWidget* w : window->findChildren<const QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (const auto* l = qobject_cast<const QLabel*>(w))
            labelTexts(l, texts);
        else if (const auto* b = qobject_cast<const QPushButton*>(w))
            buttonTexts(b, texts);
        else if (const auto* g = qobject_cast<const QGroupBox*>(w))
            groupTitle(g, texts);
        else if (const auto* e = qobject_cast<const QLineEdit*>(w))
            lineEditText(e, texts);
        else if (const auto* c = qobject_cast<const QComboBox*>(w))
            comboTexts(c, texts);
        else if (const auto* v = qobject_cast<const platform::ListView*>(w))
            tableTexts(v, texts);
    }
    return texts;
}

} // namespace

class tst_TextRoom : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyTextHasRoom_data();
    void everyTextHasRoom();

  private:
    void measureFourteen();

    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
    QTemporaryDir m_dir;
};

void tst_TextRoom::initTestCase()
{
    QVERIFY2(!qgetenv("QT_SCALE_FACTOR").isEmpty(), "run with QT_SCALE_FACTOR set");
    QLocale::setDefault(QLocale::c());
}

void tst_TextRoom::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
    // A frame of a known size in logical pixels whatever the screen and its scale factor.
    m_frame->setWindowState(Qt::WindowNoState);
    m_frame->resize(1000, 760);
}

void tst_TextRoom::cleanup() { m_run.reset(); }

// A picture measured as a user does: ruler, scale in um, fourteen particles, the record shown.
void tst_TextRoom::measureFourteen()
{
    m_run->seams.openAnswers << Fixtures::writeImage(m_dir.filePath("probe.png"), 420, 300);
    m_frame->menuOpen->trigger();
    frmPic* image = m_frame->picWindow();
    QVERIFY(image);
    TestSupport::leftDrag(image->pic, QPoint(10, 280), QPoint(110, 280));
    TestSupport::whenModal([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("txtRulerLen"), "1000");
        dialog->findChild<QComboBox*>("cmbRulerUnit")->setCurrentIndex(1);
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
    QCOMPARE(Module1::strMode, Module1::kModeMeasure);
    for (int i = 0; i < 14; ++i) {
        const QPoint from(20 + (i % 7) * 50, 30 + (i / 7) * 120);
        TestSupport::leftDrag(image->pic, from, from + QPoint(9 + 3 * i, 4 + i));
    }
    QCOMPARE(m_frame->counting()->lstview->count(), 14);
    m_frame->menuCounting->trigger();
}

void tst_TextRoom::everyTextHasRoom_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("language");
    for (const char* language : {"Chi", "Eng"})
        for (const char* window : {"frame", "scale", "mark", "help", "about", "report"})
            QTest::addRow("%s, %s", window, language) << window << language;
}

void tst_TextRoom::everyTextHasRoom()
{
    QFETCH(QString, window);
    QFETCH(QString, language);
    if (language == Module1::kLangEnglish)
        m_frame->menuEnglish->trigger();
    measureFourteen();

    std::unique_ptr<QWidget> shown;
    if (window == "scale")
        shown = std::make_unique<frmSetScale>(m_frame);
    else if (window == "mark")
        shown = std::make_unique<frmSetMark>(m_frame);
    else if (window == "help")
        shown = std::make_unique<frmHelp>(m_frame);
    else if (window == "about")
        shown = std::make_unique<frmAbout>(m_frame);
    else if (window == "report")
        shown = std::make_unique<frmReport>(m_frame, m_frame->counting()->lstview);
    QWidget* walked = shown ? shown.get() : m_frame;
    walked->show();
    QVERIFY(QTest::qWaitForWindowExposed(walked));

    QList<ShownText> texts = textsOf(walked);
    if (auto* report = qobject_cast<frmReport*>(walked)) {
        PrintedTexts printed(*report->pic);
        drawHistogram(printed, report->distribution(), Module1::strRulerUnit);
        QCOMPARE(printed.texts.size(), 15); // 11 percent labels, 2 axis ends, unit, caption
        texts += printed.texts;
    }
    QVERIFY(texts.size() > 3);
    const QStringList cut = cutTexts(walked, texts) + cutControls(walked);
    for (const QString& text : cut)
        qWarning("cut: %s", qPrintable(text));
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 texts cut").arg(cut.size())));
}

QTEST_MAIN(tst_TextRoom)
#include "tst_textroom.moc"
