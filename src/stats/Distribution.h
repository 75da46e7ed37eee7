#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

// Size statistics and the ten-group distribution of the particle records, in single precision
// step by step as the report shows them.
struct Distribution {
    static constexpr int kGroups = 10;

    qint16 intPartCount = 0;
    float sngUpper = 0;
    float sngLower = 0;
    float sngStep = 0;
    std::array<qint16, kGroups + 1> intGroupNum{}; // 1-based
    qint16 intTotal = 0;
    std::array<float, kGroups + 1> sngGroupFreq{}; // 1-based

    QString countText;
    QString meanText;
    QString maxText;
    QString minText;
    QString stepText;

    // Group bounds, the one computation used for counting, table and histogram.
    float lower(int group) const;
    float upper(int group) const;
    float middle(int group) const;

    // The four texts of a group-table row: range, middle, count, frequency.
    QStringList tableRow(int group) const;
};

// `sizeTexts` are the size texts of the records in position order; at least one is needed.
Distribution computeDistribution(const QStringList& sizeTexts);
