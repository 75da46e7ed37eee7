#pragma once

#include "fixtures/Fixtures.h"
#include "platform/Seams.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QWidget;

// Answers message boxes, file dialogs and the editor launcher in the user's place, and keeps
// what was asked. Installed for its lifetime.
class ScriptedSeams : public platform::Seams {
  public:
    struct Message {
        platform::MessageIcon icon;
        platform::MessageButtons buttons;
        QString title;
        QString text;
    };
    struct Dialog {
        QString title;
        QString filter;
    };

    ScriptedSeams();
    ~ScriptedSeams() override;

    QList<Message> messages;
    QList<Dialog> openDialogs, saveDialogs;
    QStringList openAnswers, saveAnswers; // taken from the front; none left answers "cancel"
    QList<platform::MessageAnswer> messageAnswers; // for Yes/No questions; none left: No
    QStringList editorOpened;
    bool editorStarts = true;

    platform::MessageAnswer message(QWidget*, platform::MessageIcon icon,
                                    platform::MessageButtons buttons, const QString& title,
                                    const QString& text) override;
    QString openFileName(QWidget*, const QString& title, const QString& filter) override;
    QString saveFileName(QWidget*, const QString& title, const QString& filter) override;
    bool openInTextEditor(const QString& path) override;
};

class frmMain;

// A fresh run as the program starts it: start-up state, answers scripted, the frame shown.
class RunUnderTest {
  public:
    RunUnderTest();
    ~RunUnderTest();
    ScriptedSeams seams;
    frmMain* frame;
};

namespace TestSupport {

// A left drag as a user makes it: press, moves with the left button held, release.
void leftDrag(QWidget* w, QPoint from, QPoint to, int steps = 4);
void moveHeld(QWidget* w, QPoint to, Qt::MouseButtons held);

// Runs `action` on the modal window once it is up (polled, so it survives slow machines).
void whenModal(std::function<void(QWidget*)> action);
// Runs `action` on the pop-up menu once it is up.
void whenPopup(std::function<void(QMenu*)> action);
// Clicks the item with this object name in the open pop-up menu.
void clickMenuItem(QMenu* menu, const QString& objectName);
// The visible texts and enabled states of a pop-up, for assertions.
QStringList menuTexts(QMenu* menu);

} // namespace TestSupport
