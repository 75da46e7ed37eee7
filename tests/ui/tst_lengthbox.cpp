#include "common/TestSupport.h"
#include "core/Module1.h"
#include "surface/PictureSurface.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"
#include "ui/frmSetMark.h"
#include "ui/frmSetScale.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Text reaches the scale dialog's length box by many roads; each is delivered here as the
// window systems deliver it (key texts as X11 and macOS send them, clipboard pastes, drops,
// input-method commits), through the dialog as the Set scale command opens it.
class tst_LengthBox : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void everyRouteTakesOnlyLengthCharacters_data();
    void everyRouteTakesOnlyLengthCharacters();
    void keysThatTypeNothingWorkWhateverTheirText_data();
    void keysThatTypeNothingWorkWhateverTheirText();
    void enterOnFocusedCancelCancels_data();
    void enterOnFocusedCancelCancels();
    void refusedRulerKeepsTheTypedLimit();

  private:
    void openImageWithRuler(QPoint from, QPoint to);
    // Opens the scale dialog, runs `inBox` on its length box, clicks OK and, if the dialog is
    // still up, Cancel. Returns the box's text as it stood before OK.
    QString withLengthBox(const std::function<void(QLineEdit*)>& inBox);

    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
    QTemporaryDir m_dir;
};

namespace {

void sendKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &release);
}

// One key press per character, each carrying its character as text.
void typeCharacters(QLineEdit* box, const QString& text)
{
    for (const QChar c : text) {
        const int key = c.unicode() < 128 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        sendKey(box, key, Qt::NoModifier, QString(c));
    }
}

void drop(QLineEdit* box, const QString& text)
{
    QMimeData data;
    data.setText(text);
    box->repaint(); // lays the right-aligned text out, as the screen shows it
    const QPointF at(box->width() - 3, box->height() / 2); // behind the text
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &dropped);
}

void commitFromInputMethod(QLineEdit* box, const QString& text)
{
    QInputMethodEvent preedit(text, {});
    QApplication::sendEvent(box, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

// Delivers `text` into the box by the named route. False when the platform has no such route.
bool deliver(QLineEdit* box, const QString& route, const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (route == "typing") {
        typeCharacters(box, text);
    } else if (route == "Ctrl+V") {
        clipboard->setText(text);
        sendKey(box, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")); // X11's text
    } else if (route == "Shift+Insert") {
        clipboard->setText(text);
        sendKey(box, Qt::Key_Insert, Qt::ShiftModifier, QString());
    } else if (route == "middle click") {
        if (!clipboard->supportsSelection())
            return false;
        clipboard->setText(text, QClipboard::Selection);
        box->repaint();
        QTest::mouseClick(box, Qt::MiddleButton, Qt::NoModifier,
                          QPoint(box->width() - 3, box->height() / 2)); // behind the text
    } else if (route == "drop") {
        drop(box, text);
    } else if (route == "input method") {
        commitFromInputMethod(box, text);
    }
    return true;
}

} // namespace

void tst_LengthBox::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
}

void tst_LengthBox::cleanup() { m_run.reset(); }

void tst_LengthBox::openImageWithRuler(QPoint from, QPoint to)
{
    m_run->seams.openAnswers << Fixtures::writeImage(m_dir.filePath("p.png"), 300, 200);
    m_frame->menuOpen->trigger();
    QVERIFY(m_frame->picWindow());
    QVERIFY(QTest::qWaitForWindowExposed(m_frame->picWindow()->pic));
    TestSupport::leftDrag(m_frame->picWindow()->pic, from, to);
}

QString tst_LengthBox::withLengthBox(const std::function<void(QLineEdit*)>& inBox)
{
    QString shown;
    TestSupport::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<frmSetScale*>(w);
        dialog->txtRulerLen->setFocus();
        inBox(dialog->txtRulerLen);
        shown = dialog->txtRulerLen->text();
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        if (dialog->isVisible())
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
    return shown;
}

void tst_LengthBox::everyRouteTakesOnlyLengthCharacters_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("before"); // typed first
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<float>("length"); // the ruler length OK takes; 0: refused, dialog stays

    struct Case {
        const char* name;
        const char* before;
        QString entered;
        const char* shown;
        float length;
    };
    const Case cases[] = {
        {"minus sign dropped", "", QStringLiteral("-5"), "5", 5.f},
        {"exponent letter dropped", "", QStringLiteral("9e99"), "999", 999.f},
        {"only four characters", "12", QStringLiteral("345"), "1234", 1234.f},
        {"filtered before the limit", "", QStringLiteral("a1b2c3"), "123", 123.f},
        {"blanks and comma dropped", "", QStringLiteral(" 2,5 "), "25", 25.f},
        {"full-width digits as ASCII", "", QStringLiteral("１２"), "12", 12.f},
        {"full-width stop as point", "", QStringLiteral("０．５"), "0.5", 0.5f},
        {"ideographic stop as point", "", QStringLiteral("3。5"), "3.5", 3.5f},
        {"nothing usable", "", QStringLiteral("-e+"), "", 0.f},
    };
    for (const char* route :
         {"typing", "Ctrl+V", "Shift+Insert", "middle click", "drop", "input method"}) {
        for (const Case& c : cases)
            QTest::addRow("%s: %s", route, c.name)
                << route << c.before << c.entered << c.shown << c.length;
    }
}

void tst_LengthBox::everyRouteTakesOnlyLengthCharacters()
{
    QFETCH(QString, route);
    QFETCH(QString, before);
    QFETCH(QString, entered);
    QFETCH(QString, shown);
    QFETCH(float, length);
    openImageWithRuler(QPoint(10, 150), QPoint(160, 150));
    bool routeExists = true;
    const QString text = withLengthBox([&](QLineEdit* box) {
        QTest::keyClicks(box, before);
        routeExists = deliver(box, route, entered);
    });
    if (!routeExists)
        QSKIP("this platform has no selection clipboard, so a middle click pastes nothing");
    QCOMPARE(text, shown);
    QCOMPARE(Module1::sngRulerLen, length);
    QCOMPARE(Module1::strMode, length > 0 ? Module1::kModeMeasure : Module1::kModeRuler);
}

void tst_LengthBox::keysThatTypeNothingWorkWhateverTheirText_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("texts"); // the text each key carries
    QTest::addColumn<QString>("shown");     // starting from 1234, cursor at the end

    const QString del = QStringLiteral("\x7f");
    QTest::newRow("X11 Delete after Home")
        << QList<int>{Qt::Key_Home, Qt::Key_Delete} << QStringList{"", del} << "234";
    QTest::newRow("X11 Delete after Left")
        << QList<int>{Qt::Key_Left, Qt::Key_Delete} << QStringList{"", del} << "123";
    QTest::newRow("X11 Backspace") << QList<int>{Qt::Key_Backspace} << QStringList{"\b"} << "123";
    QTest::newRow("X11 select all, Delete")
        << QList<int>{Qt::Key_A, Qt::Key_Delete} << QStringList{"\x01", del} << "";
    QTest::newRow("macOS Backspace") << QList<int>{Qt::Key_Backspace} << QStringList{del} << "123";
    QTest::newRow("macOS Home, forward Delete")
        << QList<int>{Qt::Key_Home, Qt::Key_Delete}
        << QStringList{QStringLiteral("\uF729"), QStringLiteral("\uF728")} << "234";
    QTest::newRow("macOS Left, Backspace") << QList<int>{Qt::Key_Left, Qt::Key_Backspace}
                                           << QStringList{QStringLiteral("\uF702"), del} << "124";
    QTest::newRow("macOS Home, End, Backspace")
        << QList<int>{Qt::Key_Home, Qt::Key_End, Qt::Key_Backspace}
        << QStringList{QStringLiteral("\uF729"), QStringLiteral("\uF72B"), del} << "123";
}

void tst_LengthBox::keysThatTypeNothingWorkWhateverTheirText()
{
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, texts);
    QFETCH(QString, shown);
    openImageWithRuler(QPoint(10, 150), QPoint(160, 150));
    const QString text = withLengthBox([&](QLineEdit* box) {
        QTest::keyClicks(box, "1234");
        for (int i = 0; i < keys.size(); ++i) {
            const bool control = keys[i] == Qt::Key_A;
            sendKey(box, keys[i], control ? Qt::ControlModifier : Qt::NoModifier, texts[i]);
        }
    });
    QCOMPARE(text, shown);
}

void tst_LengthBox::enterOnFocusedCancelCancels_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("scale dialog") << "frmSetScale";
    QTest::newRow("mark dialog") << "frmSetMark";
}

void tst_LengthBox::enterOnFocusedCancelCancels()
{
    QFETCH(QString, dialog);
    openImageWithRuler(QPoint(10, 150), QPoint(160, 150));
    bool cancelHadFocus = false, closed = false;
    TestSupport::whenModal([&](QWidget* w) {
        QPushButton* cancel = w->findChild<QPushButton*>("cmdCancel");
        if (auto* scale = qobject_cast<frmSetScale*>(w))
            QTest::keyClicks(scale->txtRulerLen, "50");
        if (auto* mark = qobject_cast<frmSetMark*>(w))
            QTest::mouseClick(mark->optUpleft, Qt::LeftButton, {}, QPoint(5, 5));
        // Activated as a click on it activates it; offscreen leaves the frame active otherwise.
        QApplication::setActiveWindow(w);
        cancel->setFocus(Qt::TabFocusReason);
        cancelHadFocus = QApplication::focusWidget() == cancel;
        sendKey(cancel, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        closed = !w->isVisible();
        if (!closed)
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    (dialog == "frmSetScale" ? m_frame->menuSetScale : m_frame->menuSetMark)->trigger();
    QVERIFY(cancelHadFocus);
    QVERIFY(closed);
    // Nothing the dialog showed was taken.
    QCOMPARE(Module1::strMode, Module1::kModeRuler);
    QCOMPARE(Module1::sngRulerLen, 0.f);
    QCOMPARE(Module1::intMarkPos, qint16(1));
}

void tst_LengthBox::refusedRulerKeepsTheTypedLimit()
{
    // A ruler without horizontal extent: OK takes the length, then refuses with a message.
    openImageWithRuler(QPoint(50, 20), QPoint(50, 120));
    withLengthBox([](QLineEdit* box) { QTest::keyClicks(box, ".125"); });
    QCOMPARE(m_run->seams.messages.size(), 1);
    QCOMPARE(Module1::sngRulerLen, 0.125f);
    QCOMPARE(Module1::strMode, Module1::kModeRuler);

    // Reopened in ruler mode the box is editable, so it shows the length as typed and holds
    // four characters at most, however the length came back.
    QString reopened, retyped;
    withLengthBox([&](QLineEdit* box) {
        reopened = box->text();
        box->selectAll();
        QTest::keyClicks(box, "98765");
        retyped = box->text();
        box->selectAll();
        QTest::keyClicks(box, ".125");
    });
    QCOMPARE(reopened, QStringLiteral(".125"));
    QCOMPARE(retyped, QStringLiteral("9876"));
    QCOMPARE(m_run->seams.messages.size(), 2);

    // With a real ruler the reopened length is confirmed unchanged; in measuring mode the
    // disabled box then shows all five characters of 0.125 and gives them back.
    TestSupport::leftDrag(m_frame->picWindow()->pic, QPoint(10, 150), QPoint(160, 150));
    QCOMPARE(withLengthBox([](QLineEdit*) {}), QStringLiteral(".125"));
    QCOMPARE(Module1::strMode, Module1::kModeMeasure);
    QCOMPARE(Module1::sngRulerLen, 0.125f);
    QCOMPARE(withLengthBox([](QLineEdit*) {}), QStringLiteral("0.125"));
    QCOMPARE(Module1::sngRulerLen, 0.125f);
}

QTEST_MAIN(tst_LengthBox)
#include "tst_lengthbox.moc"
