// Qt's own texts (standard buttons, file dialogs) follow the interface's language.

#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/QtTranslations.h"
#include "platform/Seams.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A button's text as the user reads it: without the access-key marks "&" and "(&Y)".
QString readable(QString text)
{
    // The bracketed form must go first: "是(&Y)" becomes "是" and "&Yes" becomes "Yes". Removing the
    // bare "&" first would leave "是(Y)", which the pattern no longer matches.
    return text.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QLatin1Char('&'));
}

struct Seen {
    QStringList buttons;
    platform::MessageAnswer answer;
};

// Asks through the program's real message seam; reads the buttons and presses the last one.
Seen ask(QWidget* parent, platform::MessageButtons buttons)
{
    // The handler is set up before the message is asked for, because that call returns only when
    // the box has been answered. It fills seen by reference, which works since seen outlives the
    // call.
    Seen seen;
    TestSupport::whenModal([&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Some other modal window is closed rather than left open, as it would otherwise block the
        // test for good.
        if (!box)
            return void(w->close());
        QAbstractButton* last = nullptr;
        // The fixed order decides both the list and the click: a Yes/No box gives two texts and No
        // is pressed, a box with only OK gives one and OK is pressed.
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok})
            if (QAbstractButton* button = box->button(b)) {
                seen.buttons << readable(button->text());
                last = button;
            }
        QTest::mouseClick(last, Qt::LeftButton);
    });
    // The answer comes from the real seam after a real click, so the path from button to
    // MessageAnswer is tested as well.
    seen.answer = platform::seams().message(parent, platform::MessageIcon::Question, buttons,
                                            QStringLiteral("提示"), QStringLiteral("?"));
    return seen;
}

} // namespace

class tst_QtTexts : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls init and cleanup around each data row, so every row starts in the start-up
    // language with a new window.
    void init();
    void cleanup();
    void standardButtonsFollowTheLanguage_data();
    void standardButtonsFollowTheLanguage();
    void fileDialogFollowsTheLanguage_data();
    void fileDialogFollowsTheLanguage();
    void missingCatalogueLeavesQtEnglish();

  private:
    void choose(const QStringList& languages);
    std::unique_ptr<RunUnderTest> m_run;
    // Belongs to m_run and is valid only between init and cleanup.
    frmMain* m_frame = nullptr;
};

void tst_QtTexts::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
    // This comes after RunUnderTest is built, as its scripted seams would otherwise answer in
    // place of the real boxes.
    platform::setSeams(nullptr); // the real message boxes and dialogs
}

void tst_QtTexts::cleanup() { m_run.reset(); }

// Replays the choices in order through the menu, as a user would make them. "Eng" picks English
// and other strings pick Chinese; an empty list leaves the start-up language.
void tst_QtTexts::choose(const QStringList& languages)
{
    for (const QString& language : languages)
        (language == "Eng" ? m_frame->menuEnglish : m_frame->menuChinese)->trigger();
}

void tst_QtTexts::standardButtonsFollowTheLanguage_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QStringList>("yesNo");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("caption");
    const QStringList zh{"是", "否"}, en{"Yes", "No"};
    // No menu item is triggered in this row, so Chinese must be in place from the start.
    QTest::newRow("start-up, Chinese") << QStringList() << zh << "确定"
                                       << "Vaskelin 1.2";
    QTest::newRow("English") << QStringList{"Eng"} << en << "OK"
                             << "Pellisk 1.2";
    QTest::newRow("English, back to Chinese") << QStringList{"Eng", "Chi"} << zh << "确定"
                                              << "Vaskelin 1.2";
    // Going back and forth would show a translation that is installed twice or not taken away
    // again.
    QTest::newRow("English, Chinese, English again")
        << QStringList{"Eng", "Chi", "Eng"} << en << "OK"
        << "Pellisk 1.2";
    // Choosing the language already in use must change nothing.
    QTest::newRow("English chosen twice") << QStringList{"Eng", "Eng"} << en << "OK"
                                          << "Pellisk 1.2";
    QTest::newRow("Chinese chosen while Chinese") << QStringList{"Chi"} << zh << "确定"
                                                  << "Vaskelin 1.2";
}

void tst_QtTexts::standardButtonsFollowTheLanguage()
{
    QFETCH(QStringList, languages);
    QFETCH(QStringList, yesNo);
    QFETCH(QString, ok);
    QFETCH(QString, caption);
    choose(languages);

    // The export's question: its No still answers No whatever the button reads.
    const Seen question = ask(m_frame, platform::MessageButtons::YesNo);
    QCOMPARE(question.buttons, yesNo);
    QCOMPARE(question.answer, platform::MessageAnswer::No);
    // A second box in the same window, this time with OK alone, whose text is translated
    // separately from Yes and No.
    QCOMPARE(ask(m_frame, platform::MessageButtons::Ok).buttons, QStringList{ok});

    // The program's own texts are its own in both languages.
    QCOMPARE(m_frame->windowTitle(), caption);
    // These two captions must read the same in every row, so that a user can find the language
    // menu in either language.
    QCOMPARE(m_frame->menuLanguage->title(), QStringLiteral("Language(&L)"));
    QCOMPARE(m_frame->menuChinese->text(), QStringLiteral("中文(&C)"));
}

void tst_QtTexts::fileDialogFollowsTheLanguage_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("Chinese") << QStringList() << "查找范围："
                             << "取消";
    QTest::newRow("English") << QStringList{"Eng"} << "Look in:"
                             << "Cancel";
    QTest::newRow("English, back to Chinese") << QStringList{"Eng", "Chi"} << "查找范围："
                                              << "取消";
}

void tst_QtTexts::fileDialogFollowsTheLanguage()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, lookIn);
    QFETCH(QString, cancel);
    if (QGuiApplication::platformName() == QLatin1String("windows"))
        QSKIP("Windows shows its own file dialog, in the language of Windows");
    choose(languages);
    QString seenLookIn, seenCancel;
    // The names looked up are those of the child widgets in Qt's own file dialog. If one is not
    // found its string stays empty, and the comparison after the dialog reports it.
    TestSupport::whenModal([&](QWidget* w) {
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            seenLookIn = label->text();
        if (auto* box = w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            if (QPushButton* button = box->button(QDialogButtonBox::Cancel))
                seenCancel = readable(button->text());
        // Closing counts as cancelling, which is why the chosen path must be empty. Without it
        // openFileName would not return.
        w->close();
    });
    // The open command's dialog, through the program's real seam.
    const QString chosen = platform::seams().openFileName(
        m_frame, QStringLiteral("Open an image file"), QStringLiteral("JPEG (*.jpg)|*.jpg"));
    QVERIFY(chosen.isEmpty());
    // The comparison waits until the dialog is gone: a failing check inside the handler would
    // return from the handler alone and leave the dialog open.
    QCOMPARE(seenLookIn, lookIn);
    QCOMPARE(seenCancel, cancel);
}

void tst_QtTexts::missingCatalogueLeavesQtEnglish()
{
    // A machine without Qt's translations: Chinese is chosen, Qt's buttons stay English and
    // everything goes on working.
    QTemporaryDir empty;
    // An empty folder holds no catalogue, so the call must report false instead of failing in some
    // harsher way.
    QVERIFY(!platform::useQtChinese(true, empty.path()));
    const Seen question = ask(m_frame, platform::MessageButtons::YesNo);
    QCOMPARE(question.buttons, (QStringList{"Yes", "No"}));
    QCOMPARE(question.answer, platform::MessageAnswer::No);
    // The program's language setting is separate from Qt's catalogue: it stays Chinese, and so do
    // the program's own menus.
    QCOMPARE(Module1::strLang, QStringLiteral("Chi"));
    QCOMPARE(m_frame->menuFile->title(), QStringLiteral("文件(&F)"));
    // Switching back and forth still works once the catalogue is found again.
    QVERIFY(!platform::useQtChinese(false));
    // Without a folder argument the usual place is searched again, so the earlier failure must not
    // have been remembered.
    QVERIFY(platform::useQtChinese(true));
    QCOMPARE(ask(m_frame, platform::MessageButtons::Ok).buttons, QStringList{"确定"});
}

QTEST_MAIN(tst_QtTexts)
#include "tst_qttexts.moc"
