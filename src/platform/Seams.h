#pragma once

#include <QString>

class QWidget;

namespace platform {

enum class MessageIcon { Critical, Warning, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// Everything that asks the user or starts another program goes through here, so that tests can
// answer in the user's place. The program installs the Qt realisation at start-up.
class Seams {
  public:
    virtual ~Seams() = default;

    virtual MessageAnswer message(QWidget* parent, MessageIcon icon, MessageButtons buttons,
                                  const QString& title, const QString& text) = 0;

    // `filter` is pairs of description and pattern separated by "|". An empty result means the
    // user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& filter) = 0;

    // Opens a text file in the system's text editor without waiting; false when nothing could
    // be started.
    virtual bool openInTextEditor(const QString& path) = 0;
};

Seams& seams();
// Installs `s` (not owned); nullptr restores the Qt realisation.
void setSeams(Seams* s);

// "JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp" as a Qt name filter list.
QString qtNameFilters(const QString& pipeFilter);

} // namespace platform
