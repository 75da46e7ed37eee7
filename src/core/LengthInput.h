#pragma once

#include <QString>

// What the scale dialog's length box lets in. Every route of text into the box (typing,
// pasting, dropping, input methods) is judged here by the same rule.
namespace LengthInput {

// Characters the user may type; the disabled box may show one more (0.125).
inline constexpr int kTypedLimit = 4;

// The character the box keeps for an entered one: the digits 0 to 9 and the point as they are,
// full-width digits and the full-width and ideographic stops of a Chinese input method as their
// ASCII forms, and a null QChar for anything else.
QChar kept(QChar c);

struct Edit {
    QString text;
    int cursor;
};

// The box's text after a change from `before` to `after`, the cursor standing at `cursor`
// after it: the part that changed is filtered character by character, as if typed, and cut to
// the room left under `limit`. The unchanged parts around it stay as they were.
Edit admit(const QString& before, const QString& after, int cursor, int limit);

} // namespace LengthInput
