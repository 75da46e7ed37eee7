#include "analysis/LabelReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace analysis {

namespace {

// Digits, the point and the letters of the units. The reader takes a printed µ for a p as often
// as not: the scale-bar finder tells them apart by their shapes.
constexpr char kLabelCharacters[] = "0123456789.,nmpuµμÅA";

struct SharedReader {
    std::mutex lock;
    std::unique_ptr<tesseract::TessBaseAPI> api;
    bool tried = false;
};

SharedReader& sharedReader()
{
    static SharedReader reader;
    return reader;
}

// Loads the English model once; later calls reuse it.
tesseract::TessBaseAPI* reader(SharedReader& shared)
{
    if (shared.tried)
        return shared.api.get();
    shared.tried = true;
    // Leptonica writes its warnings to stderr, where a desktop program has no one to read them.
    setMsgSeverity(L_SEVERITY_NONE);
    const QString folder = tessdataFolder();
    if (folder.isEmpty())
        return nullptr;
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(QDir::toNativeSeparators(folder).toLocal8Bit().constData(), "eng",
                  tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api->SetVariable("tessedit_char_whitelist", kLabelCharacters);
    // No dictionary: a label is a number and a unit, not an English word.
    api->SetVariable("load_system_dawg", "0");
    api->SetVariable("load_freq_dawg", "0");
    shared.api = std::move(api);
    // Tesseract's own caches go at exit; the reader must go before them.
    std::atexit([] { sharedReader().api.reset(); });
    return shared.api.get();
}

bool hasEnglish(const QString& folder)
{
    return !folder.isEmpty() &&
           QFileInfo(QDir(folder).filePath(QStringLiteral("eng.traineddata"))).isFile();
}

} // namespace

std::optional<LabelLength> parseLabel(const QString& text)
{
    QString t = text.simplified();
    t.replace(QChar(0x03BC), QChar(0x00B5)); // Greek mu to the micro sign
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d+(?:\\.\\d+)?|\\.\\d+)\\s*(pm|nm|\u00B5m|um|mm|\u00C5|\u212B|A)$"));
    const QRegularExpressionMatch m = pattern.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok);
    if (!ok || !(value > 0))
        return std::nullopt;
    const QString unit = m.captured(2);
    int exponent = -9;
    if (unit == QLatin1String("pm"))
        exponent = -12;
    else if (unit == QLatin1String("nm"))
        exponent = -9;
    else if (unit == QLatin1String("mm"))
        exponent = -3;
    else if (unit == QLatin1String("um") || unit == QStringLiteral("\u00B5m"))
        exponent = -6;
    else
        exponent = -10; // Å, the Angstrom sign, or A with its ring lost
    return LabelLength{value, exponent};
}

QString tessdataFolder()
{
    QStringList places;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        places << prefix << QDir(prefix).filePath(QStringLiteral("tessdata"));
    if (QCoreApplication::instance())
        places << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessdata"));
    places << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")
           << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata")
           << QStringLiteral("/usr/share/tessdata") << QStringLiteral("/usr/local/share/tessdata");
    for (const QString& place : places)
        if (hasEnglish(place))
            return place;
    return {};
}

QString readLine(const QImage& line)
{
    if (line.isNull())
        return {};
    const QImage grey = line.format() == QImage::Format_Grayscale8
                            ? line
                            : line.convertToFormat(QImage::Format_Grayscale8);
    SharedReader& shared = sharedReader();
    const std::lock_guard<std::mutex> hold(shared.lock);
    tesseract::TessBaseAPI* api = reader(shared);
    if (!api)
        return {};
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // The picture carries no resolution; saying one keeps Tesseract from guessing aloud.
    api->SetSourceResolution(300);
    const std::unique_ptr<char[]> text(api->GetUTF8Text());
    api->Clear();
    return text ? QString::fromUtf8(text.get()).trimmed() : QString();
}

} // namespace analysis
