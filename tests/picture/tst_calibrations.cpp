/*
 * Checks that the pixel size of a picture is read correctly from FEI, Zeiss, ImageJ, OME and JEOL
 * metadata, and that unusable sizes are refused with the right reason. One group of tests hands
 * raw text straight to the layout parsers; the other writes real TIFFs, some with a text beside
 * them, and opens them through loadPicture. Each test takes its rows from the data function of the
 * same name, and files pass between the two as paths inside one temporary directory shared by the
 * whole run. Sizes are compared in nanometres, and an expected size of 0 means that no calibration
 * may come back. Later tables also pin which source wins when two give a size, and whether their
 * difference is reported.
 */
#include "fixtures/TiffFiles.h"
#include "picture/InstrumentCalibration.h"
#include "picture/PictureFile.h"
#include "picture/Sidecar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace picture;
using Fixtures::TiffSpec;

// Layouts of the calibration table.
enum Layout { Fei, Zeiss, ImageJ, Ome, Jeol };

// Qt Test pairs a slot with its table by name: X_data runs to the end before the first row of X.
// Renaming one of a pair without the other leaves its QFETCH calls with no columns to read. The
// slots run in the order declared.
class tst_Calibrations : public QObject {
    Q_OBJECT
  private slots:
    // Runs before the other slots. If the directory could not be made, this fails and Qt Test
    // skips the rest, so no later failure has to be traced back to a missing folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void eachLayoutGivesThePixelSize_data();
    void eachLayoutGivesThePixelSize();
    void instrumentTiffsOpenWithTheirScale_data();
    void instrumentTiffsOpenWithTheirScale();
    void sidecarSpeaksOnlyForAPictureWithoutAScale_data();
    void sidecarSpeaksOnlyForAPictureWithoutAScale();
    void lengthTexts_data();
    void lengthTexts();
    void zeissGivesThePixelOfThePictureSaved_data();
    void zeissGivesThePixelOfThePictureSaved();
    void feiReadsTheBeamThePictureWasTakenWith_data();
    void feiReadsTheBeamThePictureWasTakenWith();
    void imageJResolutionUnit_data();
    void imageJResolutionUnit();
    void omeTakesTheImageOfThisFilesFirstPage_data();
    void omeTakesTheImageOfThisFilesFirstPage();
    void jeolSingleDollarKeys_data();
    void jeolSingleDollarKeys();
    void twoLayoutsInOneTiffAreCompared_data();
    void twoLayoutsInOneTiffAreCompared();

  private:
    QString write(const QString& name, const QByteArray& bytes);
    // Lives as long as the test object, so files written while a table is built are still there
    // when its rows run. Names are shared by all tests; writing one again replaces the earlier
    // file.
    QTemporaryDir m_dir;
};

namespace {

// Built from the code point U+00B5, so the tests do not depend on the encoding this source is
// compiled with. The Greek letter mu is a different character.
const QString mu = QString(QChar(0x00B5));

// Brings the five parsers to one result type, so that one table can serve them all. The Zeiss, FEI
// and JEOL parsers return a full reading with its problem; the ImageJ and OME ones return just an
// optional calibration, which checked() turns into a reading. Rows for Zeiss must therefore assume
// a picture 1024 pixels wide, and rows for JEOL one of 1280 x 960.
CalibrationReading readLayout(int layout, const QByteArray& text, double xRes, double yRes)
{
    switch (Layout(layout)) {
    case Fei:
        return feiCalibration(text);
    case Zeiss:
        return zeissCalibration(text, 1024);
    case ImageJ:
        // A table cell cannot be left out, so 0 stands for a missing resolution and is turned into
        // nullopt here. Without this the parser would be given a real resolution of zero, which is
        // another case.
        return checked(imageJCalibration(text, xRes > 0 ? std::optional(xRes) : std::nullopt,
                                         yRes > 0 ? std::optional(yRes) : std::nullopt));
    case Ome:
        return checked(omeCalibration(text));
    case Jeol:
        return jeolCalibration(text, 1280, 960);
    }
    // Reached just for a number outside the enum, as the switch returns in each of its cases. The
    // empty reading then has no calibration to offer a row that expects one.
    return {};
}

// Relative for values above 1 and absolute below: 10000 may be off by 1e-8, while 0.5 may be off
// by 1e-12. Sizes must be passed in nm, since two different sizes in metres would both lie far
// below the absolute bound.
bool near(double a, double b) { return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), 1.0); }

} // namespace

// Returns the full path, or an empty string when the file could not be opened or was written
// short. QVERIFY cannot be used here because it returns without a value.
QString tst_Calibrations::write(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(m_dir.path()).filePath(name);
    // The destructor closes and flushes the file on return, so its bytes are complete before the
    // caller hands the path on. WriteOnly also truncates, so a shorter file under a used name
    // keeps no old tail.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

void tst_Calibrations::eachLayoutGivesThePixelSize_data()
{
    // Qt Test checks the type of each streamed value against its column at run time. That is why
    // rows write int(Fei) and 0.0: a bare enumerator or a plain 0 would abort the run.
    QTest::addColumn<int>("layout");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("xResolution"); // ImageJ's pixels per unit; 0 for none
    QTest::addColumn<double>("yResolution");
    QTest::addColumn<double>("nm");       // the pixel size in nm; 0 when none counts
    QTest::addColumn<QString>("problem"); // part of the reason a size found does not count
    using Fixtures::feiText, Fixtures::zeissText, Fixtures::imageJDescription, Fixtures::omeXml,
        Fixtures::jeolText;
    // FEI/Thermo: metres, CRLF, sections.
    QTest::newRow("FEI 1.5625e-009 m")
        << int(Fei) << feiText("1.5625e-009", "1.5625e-009") << 0.0 << 0.0 << 1.5625 << "";
    QTest::newRow("FEI 2.5e-7 m") << int(Fei) << feiText("2.5e-7", "2.5e-7") << 0.0 << 0.0 << 250.0
                                  << "";
    QTest::newRow("FEI [EScan] only")
        << int(Fei) << feiText("4e-009", "4e-009", false, true) << 0.0 << 0.0 << 4.0 << "";
    // Puts 9 nm lines straight after the [EScan] header, so that both sections carry a size. An
    // expected 3 nm can then come from [Scan] alone.
    QTest::newRow("FEI [Scan] wins over [EScan]")
        << int(Fei)
        << feiText("3e-009", "3e-009", true, false)
               .replace("[EScan]\r\n", "[EScan]\r\nPixelWidth=9e-009\r\nPixelHeight=9e-009\r\n")
        << 0.0 << 0.0 << 3.0 << "";
    QTest::newRow("FEI without pixel size")
        << int(Fei) << feiText("", "", false, false) << 0.0 << 0.0 << 0.0 << "";
    // The sides differ by 1 %, which is over the tolerance. The size is refused with a reason,
    // unlike the row before, where nothing was found and the problem must stay empty.
    QTest::newRow("FEI non-square pixels")
        << int(Fei) << feiText("1e-9", "1.01e-9") << 0.0 << 0.0 << 0.0 << "not square";
    // The sides differ by 0.05 % and pass. The expected 1.0 is the width itself: an average of the
    // two would be 1.00025 and fail the comparison.
    QTest::newRow("FEI square within 0.1 %")
        << int(Fei) << feiText("1e-9", "1.0005e-9") << 0.0 << 0.0 << 1.0 << "";
    QTest::newRow("FEI zero") << int(Fei) << feiText("0", "0") << 0.0 << 0.0 << 0.0
                              << "not a length";
    QTest::newRow("FEI NaN") << int(Fei) << feiText("nan", "nan") << 0.0 << 0.0 << 0.0
                             << "not a length";
    // A positive, finite number can still be refused: there is an upper limit on what counts as
    // the length of a pixel.
    QTest::newRow("FEI 2 m a pixel")
        << int(Fei) << feiText("2", "2") << 0.0 << 0.0 << 0.0 << "not a length";
    QTest::newRow("FEI LF lines") << int(Fei)
                                  << QByteArray("[Scan]\nPixelWidth=5e-9\nPixelHeight=5e-9\n")
                                  << 0.0 << 0.0 << 5.0 << "";
    // Zeiss: "Label = value unit", Latin-1 or UTF-8.
    QTest::newRow("Zeiss 2.615 nm")
        << int(Zeiss) << zeissText({"Image Pixel Size = 2.615 nm"}) << 0.0 << 0.0 << 2.615 << "";
    QTest::newRow("Zeiss Latin-1 um")
        << int(Zeiss) << zeissText({"Image Pixel Size = 1.116 " + mu + "m"}) << 0.0 << 0.0 << 1116.0
        << "";
    QTest::newRow("Zeiss UTF-8 um")
        << int(Zeiss) << zeissText({"Image Pixel Size = 1.116 " + mu + "m"}, false) << 0.0 << 0.0
        << 1116.0 << "";
    QTest::newRow("Zeiss pm") << int(Zeiss) << zeissText({"Image Pixel Size = 558.2 pm"}) << 0.0
                              << 0.0 << 0.5582 << "";
    QTest::newRow("Zeiss mm") << int(Zeiss) << zeissText({"Image Pixel Size = 0.0021 mm"}) << 0.0
                              << 0.0 << 2100.0 << "";
    // Pixel Size belongs to the scan, not to the saved picture. It counts here because the scan's
    // 1024 columns equal the picture width that readLayout passes.
    QTest::newRow("Zeiss Pixel Size only, scan as wide as the picture")
        << int(Zeiss) << zeissText({"Pixel Size = 7.5 nm", "Store resolution = 1024 * 768"}) << 0.0
        << 0.0 << 7.5 << "";
    // The same 7.5 nm, but nothing says how wide the scan was, so it cannot be tied to this
    // picture. The reason must name the missing field.
    QTest::newRow("Zeiss Pixel Size without the scan's width")
        << int(Zeiss) << zeissText({"Pixel Size = 7.5 nm"}) << 0.0 << 0.0 << 0.0
        << "Store resolution";
    QTest::newRow("Zeiss Image Pixel Size wins")
        << int(Zeiss) << zeissText({"Pixel Size = 7.5 nm", "Image Pixel Size = 3.75 nm"}) << 0.0
        << 0.0 << 3.75 << "";
    // A number without a unit is treated as no size at all, so the problem must be empty. A zero
    // with a unit, two rows on, is a size that was found and refused.
    QTest::newRow("Zeiss without unit")
        << int(Zeiss) << zeissText({"Image Pixel Size = 2.6"}) << 0.0 << 0.0 << 0.0 << "";
    QTest::newRow("Zeiss without pixel size")
        << int(Zeiss) << zeissText({}) << 0.0 << 0.0 << 0.0 << "";
    QTest::newRow("Zeiss zero") << int(Zeiss) << zeissText({"Image Pixel Size = 0 nm"}) << 0.0
                                << 0.0 << 0.0 << "not a length";
    // ImageJ: unit= and pixels per unit.
    QTest::newRow("ImageJ micron")
        << int(ImageJ) << imageJDescription({"unit=micron"}) << 10.0 << 10.0 << 100.0 << "";
    // The doubled backslash puts the six characters of the escape itself into the text, so the
    // parser has to decode them. The next row has the sign as a real character; both give 1000 / 4
    // = 250 nm.
    QTest::newRow("ImageJ escaped micro sign")
        << int(ImageJ) << imageJDescription({"unit=\\u00B5m"}) << 4.0 << 4.0 << 250.0 << "";
    QTest::newRow("ImageJ UTF-8 micro sign")
        << int(ImageJ) << imageJDescription({"unit=" + mu + "m"}) << 4.0 << 4.0 << 250.0 << "";
    QTest::newRow("ImageJ nm") << int(ImageJ) << imageJDescription({"unit=nm"}) << 0.5 << 0.5 << 2.0
                               << "";
    // One centimetre is 1e7 nm, and 1e7 / 1e5 pixels gives 100 nm.
    QTest::newRow("ImageJ cm") << int(ImageJ) << imageJDescription({"unit=cm"}) << 1e5 << 1e5
                               << 100.0 << "";
    // 0.1 pixels per angstrom is 10 angstrom a pixel, which is 1 nm.
    QTest::newRow("ImageJ angstrom")
        << int(ImageJ) << imageJDescription({"unit=\\u00C5"}) << 0.1 << 0.1 << 1.0 << "";
    // x is 1 / 0.1 = 10 nm and y is 1000 / 100 = 10 nm. The pixel is square only when yunit is
    // applied to y; with nm for both, y would be 0.01 nm and the row would be refused.
    QTest::newRow("ImageJ y in its own unit")
        << int(ImageJ) << imageJDescription({"unit=nm", "yunit=micron"}) << 0.1 << 100.0 << 10.0
        << "";
    QTest::newRow("ImageJ pixel") << int(ImageJ) << imageJDescription({"unit=pixel"}) << 1.0 << 1.0
                                  << 0.0 << "";
    // A reciprocal unit measures spatial frequency, so it gives no length. It is not an error
    // either, and the problem stays empty.
    QTest::newRow("ImageJ reciprocal")
        << int(ImageJ) << imageJDescription({"unit=1/nm"}) << 2.0 << 2.0 << 0.0 << "";
    QTest::newRow("ImageJ no unit")
        << int(ImageJ) << imageJDescription({}) << 2.0 << 2.0 << 0.0 << "";
    QTest::newRow("ImageJ no resolution")
        << int(ImageJ) << imageJDescription({"unit=nm"}) << 0.0 << 0.0 << 0.0 << "";
    QTest::newRow("ImageJ non-square")
        << int(ImageJ) << imageJDescription({"unit=nm"}) << 1.0 << 2.0 << 0.0 << "not square";
    // Unit and resolution are both usable here. Only the lack of ImageJ's own description around
    // them keeps the size from being taken.
    QTest::newRow("not ImageJ's") << int(ImageJ) << QByteArray("unit=nm\n") << 1.0 << 1.0 << 0.0
                                  << "";
    // OME-XML.
    QTest::newRow("OME um") << int(Ome)
                            << omeXml("PhysicalSizeX=\"0.1\" PhysicalSizeXUnit=\"" + mu +
                                      "m\" PhysicalSizeY=\"0.1\" PhysicalSizeYUnit=\"" + mu + "m\"")
                            << 0.0 << 0.0 << 100.0 << "";
    // OME's default unit for a physical size is the micrometre, so 0.25 without a unit is 250 nm.
    QTest::newRow("OME default unit")
        << int(Ome) << omeXml("PhysicalSizeX=\"0.25\" PhysicalSizeY=\"0.25\"") << 0.0 << 0.0
        << 250.0 << "";
    QTest::newRow("OME metres, prefixed")
        << int(Ome)
        << omeXml("PhysicalSizeX=\"4.2e-09\" PhysicalSizeXUnit=\"m\" PhysicalSizeY=\"4.2e-09\" "
                  "PhysicalSizeYUnit=\"m\"",
                  true)
        << 0.0 << 0.0 << 4.2 << "";
    // Gives X alone. A missing PhysicalSizeY does not count as a pixel that is not square.
    QTest::newRow("OME angstrom") << int(Ome)
                                  << omeXml("PhysicalSizeX=\"3\" PhysicalSizeXUnit=\"\u00C5\"")
                                  << 0.0 << 0.0 << 0.3 << "";
    // Y has no unit and so falls back to micrometres: 0.5 is 500 nm, equal to X. Comparing the
    // bare numbers 500 and 0.5 would wrongly refuse the pixel.
    QTest::newRow("OME X and Y in different units")
        << int(Ome)
        << omeXml("PhysicalSizeX=\"500\" PhysicalSizeXUnit=\"nm\" PhysicalSizeY=\"0.5\"") << 0.0
        << 0.0 << 500.0 << "";
    QTest::newRow("OME pixel unit")
        << int(Ome) << omeXml("PhysicalSizeX=\"1\" PhysicalSizeXUnit=\"pixel\"") << 0.0 << 0.0
        << 0.0 << "";
    QTest::newRow("OME without size") << int(Ome) << omeXml("") << 0.0 << 0.0 << 0.0 << "";
    QTest::newRow("OME non-square")
        << int(Ome) << omeXml("PhysicalSizeX=\"0.1\" PhysicalSizeY=\"0.2\"") << 0.0 << 0.0 << 0.0
        << "not square";
    QTest::newRow("OME negative") << int(Ome) << omeXml("PhysicalSizeX=\"-0.1\"") << 0.0 << 0.0
                                  << 0.0 << "not a length";
    QTest::newRow("OME broken XML")
        << int(Ome) << QByteArray("<OME><Pix") << 0.0 << 0.0 << 0.0 << "";
    // JEOL sidecar: the bar's pixels and the length it stands for.
    QTest::newRow("JEOL 1um over 178 pixels")
        << int(Jeol) << jeolText("178", "1um", "1280 960") << 0.0 << 0.0 << 1000.0 / 178 << "";
    QTest::newRow("JEOL 100nm") << int(Jeol) << jeolText("200", "100nm", "") << 0.0 << 0.0 << 0.5
                                << "";
    QTest::newRow("JEOL 10 um with a space")
        << int(Jeol) << jeolText("125", "10 um", "") << 0.0 << 0.0 << 80.0 << "";
    QTest::newRow("JEOL text of another picture")
        << int(Jeol) << jeolText("178", "1um", "2560 1920") << 0.0 << 0.0 << 0.0
        << "describes a 2560 1920 picture";
    // The claimed width must match, but the height may be smaller, as a data bar adds rows under
    // the scanned field: 900 of 960 passes. The next row claims 1024 rows, more than the picture
    // has, and is refused.
    QTest::newRow("JEOL picture with a data bar below the field")
        << int(Jeol) << jeolText("178", "1um", "1280 900") << 0.0 << 0.0 << 1000.0 / 178 << "";
    QTest::newRow("JEOL field taller than the picture")
        << int(Jeol) << jeolText("178", "1um", "1280 1024") << 0.0 << 0.0 << 0.0
        << "describes a 1280 1024 picture";
    QTest::newRow("JEOL without marker")
        << int(Jeol) << jeolText("178", "", "1280 960") << 0.0 << 0.0 << 0.0 << "";
    // Dividing by a bar of 0 pixels gives no finite size, so the reading must carry a reason and
    // no calibration.
    QTest::newRow("JEOL bar of 0 pixels")
        << int(Jeol) << jeolText("0", "1um", "") << 0.0 << 0.0 << 0.0 << "not a length";
}

void tst_Calibrations::eachLayoutGivesThePixelSize()
{
    QFETCH(int, layout);
    QFETCH(QByteArray, text);
    QFETCH(double, xResolution);
    QFETCH(double, yResolution);
    QFETCH(double, nm);
    QFETCH(QString, problem);
    const CalibrationReading reading = readLayout(layout, text, xResolution, yResolution);
    // An empty expected problem is a claim too: the reading must then report none. This keeps "no
    // size found" apart from "a size found but refused". Testing contains() alone would miss it,
    // since any text contains the empty string.
    if (nm == 0) {
        QVERIFY(!reading.calibration);
        QVERIFY2(problem.isEmpty() ? reading.problem.isEmpty() : reading.problem.contains(problem),
                 qPrintable(reading.problem.text()));
        return;
    }
    QVERIFY2(reading.calibration, qPrintable(reading.problem.text()));
    // The argument is a power of ten of the metre, so -9 asks for nanometres.
    const double found = reading.calibration->pixelSizeIn(-9);
    QVERIFY2(near(found, nm), qPrintable(QString::number(found, 'g', 17)));
}

void tst_Calibrations::instrumentTiffsOpenWithTheirScale_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("nm");
    QTest::addColumn<QString>("source");
    // Maps the start of a fixture's file name to its pixel size in nm and to its source, which is
    // either a TIFF tag number or a word from the source text. The underscore is part of the key:
    // it stops "fei_" from also matching the "feisfeg_" files.
    const QMap<QString, std::pair<double, QString>> expected = {{"fei_", {1.5625, "34682"}},
                                                                {"feisfeg_", {25.0, "34680"}},
                                                                {"zeiss_", {2.615, "34118"}},
                                                                {"imagej_", {100.0, "ImageJ"}},
                                                                {"ome_", {50.0, "OME"}}};
    // The three bytes EF BB BF stand before the XML in tag 270. The description must still be
    // recognised as OME although it does not begin with "<".
    TiffSpec bom; // OME-XML behind a UTF-8 byte-order mark
    bom.tags = {Fixtures::asciiTag(
        270, "\xEF\xBB\xBF" + Fixtures::omeXml("PhysicalSizeX=\"2\" PhysicalSizeXUnit=\"nm\""))};
    QTest::newRow("OME behind a byte-order mark")
        << write("bom.tif", Fixtures::tiffFile(bom)) << 2.0 << "OME";
    // A fixture whose name starts with none of the keys gets no row and no warning, so a new kind
    // of instrument file needs an entry in the map above to be tested.
    for (const auto& file : Fixtures::instrumentTiffs()) {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (file.fileName.startsWith(it.key()))
                QTest::newRow(qPrintable(file.name))
                    << write(file.fileName, file.bytes) << it.value().first << it.value().second;
    }
}

void tst_Calibrations::instrumentTiffsOpenWithTheirScale()
{
    QFETCH(QString, path);
    QFETCH(double, nm);
    QFETCH(QString, source);
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QVERIFY2(loaded.calibration, qPrintable(loaded.calibrationProblem.text()));
    QVERIFY(near(loaded.calibration->pixelSizeIn(-9), nm));
    // Accepts either form of the expected source: a part of the source text, such as "OME", or the
    // tag number written out, such as "34682".
    QVERIFY2(loaded.calibration->source.contains(source) ||
                 QString::number(loaded.calibration->tag) == source,
             qPrintable(loaded.calibration->source));
    // One file may state its scale in several fields. These files must be consistent, so a
    // disagreement points to a misread field even when the chosen size is right.
    QVERIFY(loaded.calibrationDisagreements.isEmpty());
}

void tst_Calibrations::sidecarSpeaksOnlyForAPictureWithoutAScale_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("nm");
    QTest::addColumn<QString>("problem");
    TiffSpec spec; // 37 x 21
    spec.type = SampleType::UInt8;
    // The bytes are made before spec gets a tag further down, so plain stays without a scale of
    // its own for all the rows that use it.
    const QByteArray plain = Fixtures::tiffFile(spec);
    // 100 nm over 200 pixels is 0.5 nm, and the claimed size 37 x 21 matches the picture. Rows
    // that expect 0.5 therefore took their scale from this text.
    const QByteArray jeol = Fixtures::jeolText("200", "100nm", "37 21");

    const QString withText = write("sem.tif", plain);
    write("sem.txt", jeol);
    QTest::newRow("JEOL text beside a TIFF") << withText << 0.5 << "";

    // Matters on file systems that tell case apart, where looking for "upper.txt" alone would find
    // nothing.
    const QString upper = write("upper.tif", plain);
    write("upper.TXT", jeol);
    QTest::newRow("JEOL text named .TXT") << upper << 0.5 << "";

    // Only the last suffix may be exchanged. Cutting the name at its first dot would look for
    // "grid.txt" and miss this text.
    const QString dotted = write("grid.a1.tif", plain);
    write("grid.a1.txt", jeol);
    QTest::newRow("JEOL text of a name with dots") << dotted << 0.5 << "";

    // The picture now says 2 nm in its own Zeiss tag while the text says 0.5 nm. An expected 2
    // shows that the text is not used when the picture has a scale.
    spec.tags = {Fixtures::asciiTag(34118, Fixtures::zeissText({"Image Pixel Size = 2 nm"}))};
    const QString own = write("own.tif", Fixtures::tiffFile(spec));
    write("own.txt", jeol);
    QTest::newRow("the picture's own scale wins") << own << 2.0 << "";

    const QString other = write("other.tif", plain);
    write("other.txt", Fixtures::jeolText("200", "100nm", "1280 960"));
    QTest::newRow("text of another picture") << other << 0.0 << "describes a 1280 960 picture";

    const QString huge = write("huge.tif", plain);
    // The text starts with valid JEOL keys and is padded with spaces beyond the limit, so its size
    // alone is what rules it out. It is passed over without a problem being reported.
    write("huge.txt", jeol + QByteArray(kMaxSidecarBytes, ' '));
    QTest::newRow("text over 1 MB") << huge << 0.0 << "";

    const QString folder = write("folder.tif", plain);
    // A directory under the sidecar's name must be treated like no text at all: the picture opens,
    // with neither scale nor problem.
    QDir(m_dir.path()).mkdir("folder.txt");
    QTest::newRow("a folder named .txt") << folder << 0.0 << "";

    const QString none = write("none.tif", plain);
    QTest::newRow("no text") << none << 0.0 << "";
}

void tst_Calibrations::sidecarSpeaksOnlyForAPictureWithoutAScale()
{
    QFETCH(QString, picture);
    QFETCH(double, nm);
    QFETCH(QString, problem);
    const LoadedPicture loaded = loadPicture(picture);
    // Holds for each row, also those with an unusable text: a bad sidecar costs the picture its
    // scale but must not stop it from opening.
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    if (nm == 0) {
        QVERIFY(!loaded.calibration);
        QVERIFY2(problem.isEmpty() ? loaded.calibrationProblem.isEmpty()
                                   : loaded.calibrationProblem.contains(problem),
                 qPrintable(loaded.calibrationProblem.text()));
        return;
    }
    QVERIFY2(loaded.calibration, qPrintable(loaded.calibrationProblem.text()));
    QVERIFY(near(loaded.calibration->pixelSizeIn(-9), nm));
}

// Number and power of ten are kept apart, not multiplied: "2.615 nm" gives 2.615 and -9. The
// refused rows show that the text has to start with the number and end in a unit of length, so
// "1/nm" and "pixels" do not pass.
void tst_Calibrations::lengthTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // 0: not a length
    QTest::addColumn<int>("exponent");
    QTest::newRow("2.615 nm") << "2.615 nm" << 2.615 << -9;
    QTest::newRow("1um") << "1um" << 1.0 << -6;
    QTest::newRow("micro sign") << " 0.5 " + mu + "m " << 0.5 << -6;
    QTest::newRow("exponent") << "1.5e+002 pm" << 150.0 << -12;
    QTest::newRow("metres") << "3e-9 m" << 3e-9 << 0;
    QTest::newRow("no unit") << "2.6" << 0.0 << 0;
    QTest::newRow("reciprocal") << "2.6 1/nm" << 0.0 << 0;
    QTest::newRow("pixels") << "2 pixels" << 0.0 << 0;
    QTest::newRow("words") << "about 3 nm" << 0.0 << 0;
}

void tst_Calibrations::lengthTexts()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(int, exponent);
    const auto length = lengthValue(text);
    if (value == 0) {
        QVERIFY(!length);
        return;
    }
    QVERIFY(length);
    QCOMPARE(length->first, value);
    QCOMPARE(length->second, exponent);
}

namespace {

// The reading's pixel size in nm (0 for none), its problem's kind and its disagreements.
void verifyReading(const CalibrationReading& reading, double nm, int kind, int disagreements)
{
    QCOMPARE(int(reading.problem.kind), kind);
    // Ties the two together: a calibration must be present exactly when a size above 0 is
    // expected, so a reading that gives a size by mistake fails as well.
    QCOMPARE(reading.calibration.has_value(), nm > 0);
    if (reading.calibration) {
        const double found = reading.calibration->pixelSizeIn(-9);
        QVERIFY2(std::abs(found - nm) <= 1e-9 * nm, qPrintable(QString::number(found, 'g', 17)));
    }
    QCOMPARE(reading.disagreements.size(), qsizetype(disagreements));
}

using Kind = CalibrationProblem::Kind;

} // namespace

void tst_Calibrations::zeissGivesThePixelOfThePictureSaved_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("pictureWidth");
    QTest::addColumn<double>("nm"); // 0: no scale
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("disagreements");
    const QString um = mu + "m";
    const QString scan = "Store resolution = 1024 * 768";
    // 5965 nm / 512 is about 11.65 nm. Pixel Size gives 5.825 nm for a scan of 1024, which is also
    // 11.65 once multiplied by 1024 / 512 = 2, so no disagreement is expected.
    QTest::newRow("saved at half the scan: Width / picture width")
        << QStringList{"Pixel Size = 5.825 nm", "Width = 5.965 " + um, scan} << 512 << 5965.0 / 512
        << int(Kind::None) << 0;
    QTest::newRow("Image Pixel Size first")
        << QStringList{"Image Pixel Size = 11.65 nm", "Pixel Size = 5.825 nm",
                       "Width = 5.965 " + um, scan}
        << 512 << 11.65 << int(Kind::None) << 0;
    // Width gives 6500 / 512, about 12.70 nm, against 11.65. Image Pixel Size is still the one
    // used, and the difference is reported once.
    QTest::newRow("Image Pixel Size and Width disagree")
        << QStringList{"Image Pixel Size = 11.65 nm", "Width = 6.5 " + um} << 512 << 11.65
        << int(Kind::None) << 1;
    QTest::newRow("Width in mm") << QStringList{"Width = 0.1024 mm"} << 1024 << 100.0
                                 << int(Kind::None) << 0;
    QTest::newRow("Pixel Size of a scan as wide as the picture")
        << QStringList{"Pixel Size = 5.825 nm", scan} << 1024 << 5.825 << int(Kind::None) << 0;
    // Width gives 5965 / 1024, about 5.8252 nm, and is preferred to the rounded 5.825. A gap this
    // small, under 0.01 %, does not count as a disagreement.
    QTest::newRow("Pixel Size and Width agree")
        << QStringList{"Pixel Size = 5.825 nm", "Width = 5.965 " + um, scan} << 1024
        << 5965.0 / 1024 << int(Kind::None) << 0;
    QTest::newRow("Pixel Size and Width disagree")
        << QStringList{"Pixel Size = 6 nm", "Width = 5.965 " + um, scan} << 1024 << 5965.0 / 1024
        << int(Kind::None) << 1;
    // The scan is known to be 1024 wide and the picture 512, yet Pixel Size alone is not rescaled
    // into an answer. The reading gives no scale and says why.
    QTest::newRow("Pixel Size of a wider scan") << QStringList{"Pixel Size = 5.825 nm", scan} << 512
                                                << 0.0 << int(Kind::ScanOfOtherWidth) << 0;
    QTest::newRow("Pixel Size of a wider scan, checked against Width")
        << QStringList{"Pixel Size = 5.825 nm", "Width = 6.5 " + um, scan} << 512 << 6500.0 / 512
        << int(Kind::None) << 1;
    QTest::newRow("Pixel Size without the scan")
        << QStringList{"Pixel Size = 5.825 nm"} << 1024 << 0.0 << int(Kind::ScanWidthUnknown) << 0;
    // 3 nm and 3072 / 1024 = 3 nm agree with each other, but both describe the electron column.
    // For an ion-beam picture they must not be used, however consistent they look.
    QTest::newRow("ion beam with the electron column's fields only")
        << QStringList{"FIB Imaging = FIB", "Image Pixel Size = 3 nm", "Width = 3.072 " + um}
        << 1024 << 0.0 << int(Kind::IonBeamUnscaled) << 0;
    QTest::newRow("ion beam, FIB Pixel Size")
        << QStringList{"FIB Imaging = FIB", "Image Pixel Size = 3 nm", "FIB Pixel Size = 10 nm"}
        << 1024 << 10.0 << int(Kind::None) << 0;
    QTest::newRow("ion beam, FIB Width")
        << QStringList{"FIB Imaging = FIB", "FIB Width = 10.24 " + um} << 1024 << 10.0
        << int(Kind::None) << 0;
    // FIB Width gives 12000 / 1024, about 11.72 nm, against 10. As with the electron fields, the
    // stated pixel size wins over the width.
    QTest::newRow("ion beam, FIB Pixel Size and Width disagree")
        << QStringList{"FIB Imaging = FIB", "FIB Pixel Size = 10 nm", "FIB Width = 12 " + um}
        << 1024 << 10.0 << int(Kind::None) << 1;
    QTest::newRow("electron picture of a dual beam")
        << QStringList{"FIB Imaging = SEM", "Image Pixel Size = 3 nm"} << 1024 << 3.0
        << int(Kind::None) << 0;
}

void tst_Calibrations::zeissGivesThePixelOfThePictureSaved()
{
    QFETCH(QStringList, lines);
    QFETCH(int, pictureWidth);
    QFETCH(double, nm);
    QFETCH(int, problem);
    QFETCH(int, disagreements);
    verifyReading(zeissCalibration(Fixtures::zeissText(lines), pictureWidth), nm, problem,
                  disagreements);
}

void tst_Calibrations::feiReadsTheBeamThePictureWasTakenWith_data()
{
    using Fixtures::feiBeamText;
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("nm");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("disagreements");
    // The field's width over its pixels: 0.00768 m / 768 is 1e-5 m, or 10000 nm. No scan section
    // is given, so the size has to come from HFW.
    QTest::newRow("navigation camera, IRBeam")
        << feiBeamText("IRBeam", "0.00768", "0.00512") << 10000.0 << int(Kind::None) << 0;
    QTest::newRow("ion beam, HFW / ResolutionX")
        << feiBeamText("IBeam", "7.68e-006", "5.12e-006") << 10.0 << int(Kind::None) << 0;
    // The section belongs to the other beam. Using it would give 1 nm, and comparing it would add
    // a disagreement; the row expects neither.
    QTest::newRow("an [EScan] left beside an ion-beam picture")
        << feiBeamText("IBeam", "7.68e-006", "5.12e-006",
                       {"[EScan]", "PixelWidth=1e-009", "PixelHeight=1e-009", ""})
        << 10.0 << int(Kind::None) << 0;
    QTest::newRow("[IScan] of the ion beam, agreeing")
        << feiBeamText("IBeam", "7.68e-006", "5.12e-006",
                       {"[IScan]", "PixelWidth=1e-008", "PixelHeight=1e-008", ""})
        << 10.0 << int(Kind::None) << 0;
    // The beam's own scan section gives 12 nm and its field 10 nm. The section is used and the
    // field serves as a check.
    QTest::newRow("[IScan] of the ion beam, disagreeing with the field")
        << feiBeamText("IBeam", "7.68e-006", "5.12e-006",
                       {"[IScan]", "PixelWidth=1.2e-008", "PixelHeight=1.2e-008", ""})
        << 12.0 << int(Kind::None) << 1;
    QTest::newRow("an [IScan] beside an electron-beam picture")
        << feiBeamText("EBeam", "7.68e-006", "5.12e-006",
                       {"[IScan]", "PixelWidth=1e-009", "PixelHeight=1e-009", ""})
        << 10.0 << int(Kind::None) << 0;
    QTest::newRow("[EScan] of the electron beam")
        << feiBeamText("EBeam", "", "", {"[EScan]", "PixelWidth=4e-009", "PixelHeight=4e-009", ""})
        << 4.0 << int(Kind::None) << 0;
    // The field is used only when both of its sides are known. A missing side leaves no scale, and
    // that is not reported as a problem.
    QTest::newRow("without VFW") << feiBeamText("IRBeam", "0.00768", "") << 0.0 << int(Kind::None)
                                 << 0;
    QTest::newRow("without HFW") << feiBeamText("IRBeam", "", "0.00512") << 0.0 << int(Kind::None)
                                 << 0;
    QTest::newRow("field not square")
        << feiBeamText("IBeam", "7.68e-006", "6e-006") << 0.0 << int(Kind::NotSquare) << 0;
    // The height gives 5.1225e-6 / 512, about 10.005 nm, which is 0.05 % from the width's 10 nm.
    // The width's value is the one expected.
    QTest::newRow("field square within 0.1 %")
        << feiBeamText("IBeam", "7.68e-006", "5.1225e-006") << 10.0 << int(Kind::None) << 0;
    QTest::newRow("[Scan] first, its beam's field agreeing")
        << Fixtures::feiText("2.5e-009", "2.5e-009") << 2.5 << int(Kind::None) << 0;
    // The replacement puts a digit 1 in front of the HFW value, so the field no longer fits the
    // 2.5 nm of [Scan]. [Scan] must still win, with one disagreement.
    QTest::newRow("[Scan] first, its beam's field disagreeing")
        << Fixtures::feiText("2.5e-009", "2.5e-009").replace("HFW=", "HFW=1") << 2.5
        << int(Kind::None) << 1;
}

void tst_Calibrations::feiReadsTheBeamThePictureWasTakenWith()
{
    QFETCH(QByteArray, text);
    QFETCH(double, nm);
    QFETCH(int, problem);
    QFETCH(int, disagreements);
    verifyReading(feiCalibration(text), nm, problem, disagreements);
}

void tst_Calibrations::imageJResolutionUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("resolutionUnit"); // 0: no tag 296
    QTest::addColumn<double>("xResolution");
    QTest::addColumn<double>("nm");
    // Crosses each spelling of the unit with each value of tag 296, so a change to how one
    // spelling is handled cannot quietly affect the others.
    for (const int ru : {0, 1, 2, 3}) {
        const QByteArray name = ru == 0   ? "no unit tag"
                                : ru == 1 ? "none"
                                : ru == 2 ? "inch"
                                          : "cm";
        // Only "um" so spelt counts pixels per centimetre or inch.
        const double um = ru == 3 ? 1e4 : ru == 2 ? 25400.0 : 1.0;
        QTest::addRow("um, %s", name.constData()) << "um" << ru << 2.0 << 1000 * um / 2;
        QTest::addRow("micron, %s", name.constData()) << "micron" << ru << 2.0 << 500.0;
        QTest::addRow("escaped micro sign, %s", name.constData())
            << "\\u00B5m" << ru << 2.0 << 500.0;
        QTest::addRow("micro sign, %s", name.constData()) << mu + "m" << ru << 2.0 << 500.0;
        QTest::addRow("nm, %s", name.constData()) << "nm" << ru << 2.0 << 0.5;
    }
}

void tst_Calibrations::imageJResolutionUnit()
{
    QFETCH(QString, unit);
    QFETCH(int, resolutionUnit);
    QFETCH(double, xResolution);
    QFETCH(double, nm);
    const auto c = imageJCalibration(Fixtures::imageJDescription({"unit=" + unit}), xResolution,
                                     xResolution, resolutionUnit);
    QVERIFY(c);
    QVERIFY2(near(c->pixelSizeIn(-9), nm), qPrintable(QString::number(c->pixelSizeIn(-9))));
    QVERIFY(near(c->pixelHeight, c->pixelWidth));
}

void tst_Calibrations::omeTakesTheImageOfThisFilesFirstPage_data()
{
    using Fixtures::OmeImage;
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("nm"); // 0: none
    const auto size = [](int nm) {
        return QStringLiteral("PhysicalSizeX=\"%1\" PhysicalSizeXUnit=\"nm\"").arg(nm);
    };
    const QString uuid1 = "urn:uuid:6f1c7e00-0000-4000-8000-000000000001";
    const QString uuid2 = "urn:uuid:6f1c7e00-0000-4000-8000-000000000002";
    // The number after the size is the page where the image begins, counted from 0. The second
    // image holds page 0, so its 7 nm applies; taking the first image listed would give 3.
    QTest::newRow("first page belongs to the second image")
        << Fixtures::omeSetXml({{size(3), 1}, {size(7), 0}}) << "a.ome.tif" << 7.0;
    QTest::newRow("first page belongs to the first image")
        << Fixtures::omeSetXml({{size(3), 0}, {size(7), 1}}) << "a.ome.tif" << 3.0;
    // Both images begin at page 0, each in its own file, so the page number cannot decide between
    // them. The file name does, or failing that the UUID of the document, which here is the second
    // file's.
    const QByteArray set = Fixtures::omeSetXml(
        {{size(3), 0, "set_1.ome.tif", uuid1}, {size(7), 0, "set_2.ome.tif", uuid2}}, uuid2);
    QTest::newRow("a set, the second file") << set << "set_2.ome.tif" << 7.0;
    QTest::newRow("a set, the first file") << set << "set_1.ome.tif" << 3.0;
    QTest::newRow("a set, the first file's name in capitals") << set << "SET_1.OME.TIF" << 3.0;
    // A known name that matches neither image gives no scale, although the document's UUID would
    // point to the second. The UUID decides only when the name is unknown, or when the images give
    // no file names, as in the rows below.
    QTest::newRow("a set, a file it does not name") << set << "other.ome.tif" << 0.0;
    QTest::newRow("a set, name unknown: by the document's UUID") << set << "" << 7.0;
    QTest::newRow("UUID without a file name")
        << Fixtures::omeSetXml({{size(3), 0, "", uuid1}, {size(7), 0, "", uuid2}}, uuid2)
        << "b.ome.tif" << 7.0;
    // The two replacements turn the whole TiffData element into an XML comment. With a single
    // image there is nothing to choose between, so its size counts without it.
    QTest::newRow("one image without TiffData") << Fixtures::omeSetXml({{size(5), -1}})
                                                       .replace(QByteArray("<TiffData"), "<!-- ")
                                                       .replace(QByteArray("</TiffData>"), " -->")
                                                << "c.ome.tif" << 5.0;
    QTest::newRow("no TiffData holds the first page")
        << Fixtures::omeSetXml({{size(3), 1}, {size(7), 2}}) << "d.ome.tif" << 0.0;
}

void tst_Calibrations::omeTakesTheImageOfThisFilesFirstPage()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, fileName);
    QFETCH(double, nm);
    const auto c = omeCalibration(xml, fileName);
    QCOMPARE(c.has_value(), nm > 0);
    if (c)
        QVERIFY(near(c->pixelSizeIn(-9), nm));
    // Through the Open command, which knows the file's name.
    if (fileName.isEmpty())
        return;
    TiffSpec spec;
    spec.type = SampleType::UInt8;
    spec.tags = {Fixtures::asciiTag(270, xml)};
    // The file is written here and not while the table is built: several rows share a name, such
    // as "a.ome.tif", and the whole table is built before the first row runs, so the last writer
    // would have replaced the others.
    const LoadedPicture loaded = loadPicture(write(fileName, Fixtures::tiffFile(spec)));
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.calibration.has_value(), nm > 0);
    if (loaded.calibration)
        QVERIFY(near(loaded.calibration->pixelSizeIn(-9), nm));
}

void tst_Calibrations::jeolSingleDollarKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<double>("nm");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("disagreements");
    QTest::newRow("bar and marker")
        << QStringList{"$CM_FULL_SIZE 1280 960", "$SM_MICRON_BAR 178", "$SM_MICRON_MARKER 1um"}
        << 1000.0 / 178 << int(Kind::None) << 0;
    // Bar and marker are complete, but the text describes a picture of 2560 x 1920. $CM_IMAGE_SIZE
    // is held to the same check as $CM_FULL_SIZE.
    QTest::newRow("bar of another picture, $CM_IMAGE_SIZE")
        << QStringList{"$CM_IMAGE_SIZE 2560 1920", "$SM_MICRON_BAR 178", "$SM_MICRON_MARKER 1um"}
        << 0.0 << int(Kind::OtherPicture) << 0;
    QTest::newRow("$CM_IMAGE_SIZE of this picture")
        << QStringList{"$CM_IMAGE_SIZE 1280 960", "$CM_PIXEL_SIZE 5nm"} << 5.0 << int(Kind::None)
        << 0;
    QTest::newRow("pixel size") << QStringList{"$CM_PIXEL_SIZE 4.96nm"} << 4.96 << int(Kind::None)
                                << 0;
    // The value holds both sides, each with a space before its unit, so splitting at spaces and
    // taking the first word would lose the unit.
    QTest::newRow("pixel size, both sides with a space")
        << QStringList{"$CM_PIXEL_SIZE 4.96 nm 4.96 nm"} << 4.96 << int(Kind::None) << 0;
    QTest::newRow("pixel size without a unit")
        << QStringList{"$CM_PIXEL_SIZE 4.96"} << 0.0 << int(Kind::None) << 0;
    // 6.4 um / 1280 and 4.8 um / 960 both give 5 nm, so the pixel is square. No pixel size or bar
    // is present to fall back on.
    QTest::newRow("field of view over the scan's width")
        << QStringList{"$CM_FULL_SIZE 1280 960", "$CM_FIELD_OF_VIEW 6.4" + mu + "m 4.8" + mu + "m"}
        << 5.0 << int(Kind::None) << 0;
    QTest::newRow("pixel size and field of view agree")
        << QStringList{"$CM_FULL_SIZE 1280 960", "$CM_PIXEL_SIZE 5nm",
                       "$CM_FIELD_OF_VIEW 6.4um 4.8um"}
        << 5.0 << int(Kind::None) << 0;
    // The bar gives 1000 / 178, about 5.62 nm, against a stated 5 nm. The stated pixel size is
    // used and the bar counts as the disagreeing source.
    QTest::newRow("pixel size and bar disagree")
        << QStringList{"$CM_PIXEL_SIZE 5nm", "$SM_MICRON_BAR 178", "$SM_MICRON_MARKER 1um"} << 5.0
        << int(Kind::None) << 1;
    QTest::newRow("pixel size of another picture")
        << QStringList{"$CM_FULL_SIZE 640 480", "$CM_PIXEL_SIZE 5nm"} << 0.0
        << int(Kind::OtherPicture) << 0;
}

void tst_Calibrations::jeolSingleDollarKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(double, nm);
    QFETCH(int, problem);
    QFETCH(int, disagreements);
    verifyReading(jeolCalibration(Fixtures::jeolTextOf(keys), 1280, 960), nm, problem,
                  disagreements);
}

void tst_Calibrations::twoLayoutsInOneTiffAreCompared_data()
{
    using namespace Fixtures;
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("nm");
    QTest::addColumn<QStringList>("disagreement"); // the fields named; empty for none
    TiffSpec spec;
    spec.type = SampleType::UInt8;
    // An instrument's picture saved again by ImageJ: 4 pixels per nm is 0.25 nm.
    const auto resaved = [&spec](const QByteArray& fei, const char* unit, quint32 perUnit) {
        spec.tags = {asciiTag(34682, fei), asciiTag(270, imageJDescription({unit})),
                     rationalTag(282, perUnit, 1), rationalTag(283, perUnit, 1)};
        return tiffFile(spec);
    };
    QTest::newRow("FEI tag and ImageJ agree")
        << write("two-agree.tif", resaved(feiText("2.5e-010", "2.5e-010"), "unit=nm", 4)) << 0.25
        << QStringList{};
    // 5 pixels per nm is 0.2 nm, against the instrument's 0.25. The FEI tag is the one used, so it
    // must be named first and ImageJ's field second.
    QTest::newRow("FEI tag and ImageJ disagree")
        << write("two-differ.tif", resaved(feiText("2.5e-010", "2.5e-010"), "unit=nm", 5)) << 0.25
        << QStringList{"FEI [Scan] PixelWidth", "ImageJ unit=nm"};
    // A pixel of 0 is refused as a length, so the FEI tag is out of the running: ImageJ's 1 / 5 =
    // 0.2 nm is used, and there is nothing left for it to disagree with.
    QTest::newRow("an unusable FEI tag leaves ImageJ's scale")
        << write("two-fei-zero.tif", resaved(feiText("0", "0"), "unit=nm", 5)) << 0.2
        << QStringList{};
}

void tst_Calibrations::twoLayoutsInOneTiffAreCompared()
{
    QFETCH(QString, path);
    QFETCH(double, nm);
    QFETCH(QStringList, disagreement);
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY2(loaded.calibration, qPrintable(loaded.calibrationProblem.text()));
    QVERIFY(near(loaded.calibration->pixelSizeIn(-9), nm));
    // Has to come before the entries are read below: when the count is wrong, QCOMPARE returns
    // here and the list is not indexed while empty.
    QCOMPARE(loaded.calibrationDisagreements.size(), disagreement.isEmpty() ? 0 : 1);
    if (!disagreement.isEmpty()) {
        QCOMPARE(loaded.calibrationDisagreements[0].used, disagreement[0]);
        QCOMPARE(loaded.calibrationDisagreements[0].other, disagreement[1]);
    }
}

// Supplies main(), which builds the test object and runs its slots. The include after it is needed
// because a class with Q_OBJECT is defined in a .cpp file, so moc's output has to be compiled in
// here.
QTEST_MAIN(tst_Calibrations)
#include "tst_calibrations.moc"
