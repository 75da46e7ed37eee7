#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The exported text report: tab-separated, CR LF after every line, ASCII. The export writes it
// in the system's code page, which leaves ASCII as it is.
struct TextReportInput {
    QString unit;
    QString countText;
    QString maxText;
    QString minText;
    QString meanText;
    QList<QStringList> particles; // number text, size text; in record order
    QList<QStringList> groups;    // the four column texts of the group table, in table order
};

QString buildTextReport(const TextReportInput& input);

// The last line: five asterisks, the credit, five asterisks; as wide as the asterisk lines.
QString creditLine();
