#pragma once

#include <QValidator>

// The one gate of the scale dialog's length box. A line edit asks its validator about every
// change, whether typed, pasted (Ctrl+V, Shift+Insert, middle click), dropped or committed by an
// input method, so the allowed characters and the length limit are enforced here and nowhere
// else. Entered characters that do not belong are dropped one by one, as typing drops them.
class LengthValidator : public QValidator {
    Q_OBJECT
  public:
    explicit LengthValidator(QObject* parent = nullptr);

    // The most characters the box holds. An edit only ever cuts what it enters, never the part
    // of the text it leaves as it was.
    void setLimit(int limit) { m_limit = limit; }
    int limit() const { return m_limit; }

    State validate(QString& input, int& pos) const override;

  private:
    int m_limit;
    mutable QString m_shown; // the box's text as last admitted
};
