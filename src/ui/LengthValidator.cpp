#include "ui/LengthValidator.h"

#include "core/LengthInput.h"

LengthValidator::LengthValidator(QObject* parent)
    : QValidator(parent), m_limit(LengthInput::kTypedLimit)
{
}

QValidator::State LengthValidator::validate(QString& input, int& pos) const
{
    const LengthInput::Edit edit = LengthInput::admit(m_shown, input, pos, m_limit);
    input = edit.text;
    pos = edit.cursor;
    m_shown = edit.text;
    // Empty and zero lengths are refused by OK, silently, not here.
    return Acceptable;
}
