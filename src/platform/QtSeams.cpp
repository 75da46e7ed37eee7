#include "platform/QtSeams.h"

#include "platform/TextEditor.h"

#include <QFileDialog>
#include <QMessageBox>

namespace platform {

MessageAnswer QtSeams::message(QWidget* parent, MessageIcon icon, MessageButtons buttons,
                               const QString& title, const QString& text)
{
    static const QMessageBox::Icon icons[] = {QMessageBox::Critical, QMessageBox::Warning,
                                              QMessageBox::Question, QMessageBox::Information};
    QMessageBox box(icons[int(icon)], title, text,
                    buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                     : QMessageBox::Ok,
                    parent);
    const int answer = box.exec();
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QString QtSeams::openFileName(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), qtNameFilters(filter));
}

QString QtSeams::saveFileName(QWidget* parent, const QString& title, const QString& filter)
{
    // The exports replace an existing file of the chosen name without asking.
    return QFileDialog::getSaveFileName(parent, title, QString(), qtNameFilters(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

bool QtSeams::openInTextEditor(const QString& path) { return startTextEditor(path); }

} // namespace platform
