#include "core/LengthInput.h"

#include <algorithm>

namespace LengthInput {

QChar kept(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || u == u'.')
        return c;
    if (u >= u'\uFF10' && u <= u'\uFF19') // full-width digits
        return QChar(char16_t(u'0' + (u - u'\uFF10')));
    if (u == u'\uFF0E' || u == u'\u3002') // full-width stop, ideographic full stop
        return QLatin1Char('.');
    return {};
}

Edit admit(const QString& before, const QString& after, int cursor, int limit)
{
    const int oldSize = int(before.size());
    const int newSize = int(after.size());
    cursor = std::clamp(cursor, 0, newSize);
    // The new part ends at the cursor, so the unchanged tail is looked for behind it only:
    // inserting 1 before 11 then counts as the first character, not the last.
    int tail = 0;
    const int tailRoom = std::min(oldSize, newSize - cursor);
    while (tail < tailRoom && before[oldSize - 1 - tail] == after[newSize - 1 - tail])
        ++tail;
    int head = 0;
    const int headRoom = std::min(oldSize, newSize) - tail;
    while (head < headRoom && before[head] == after[head])
        ++head;

    QString entered;
    for (const QChar c : after.mid(head, newSize - head - tail)) {
        const QChar k = kept(c);
        if (!k.isNull())
            entered += k;
    }
    entered.truncate(std::max(0, limit - head - tail));
    return {after.left(head) + entered + after.right(tail), head + int(entered.size())};
}

} // namespace LengthInput
