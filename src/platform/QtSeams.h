#pragma once

#include "platform/Seams.h"

namespace platform {

class QtSeams : public Seams {
  public:
    MessageAnswer message(QWidget* parent, MessageIcon icon, MessageButtons buttons,
                          const QString& title, const QString& text) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& filter) override;
    bool openInTextEditor(const QString& path) override;
};

} // namespace platform
