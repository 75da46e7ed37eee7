#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The exported text report: tab-separated, CR LF after every line, ASCII.
struct TextReportInput {
    QString unit;
    QString countText;
    QString maxText;
    QString minText;
    QString meanText;
    QList<QStringList> particles; // number text, size text; in record order
    QList<QStringList> groups;    // the four column texts of the group table, in table order
};

QByteArray buildTextReport(const TextReportInput& input);

// The last line: five asterisks, the credit, five asterisks; as wide as the asterisk lines.
QString creditLine();
