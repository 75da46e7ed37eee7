/*
 * Checks what reaches a desktop by running outside tools on the project's files, on a fresh
 * install tree and on the built package. Tools are found with tool() and started with run(), whose
 * exit code and output the tests judge; checks that need dpkg, a validator or a package are passed
 * over where it is absent. Two tests ask dpkg which package owns a file loaded at run time and
 * look for that owner in each list from dependsLists(). The MIME tests depend on
 * useOwnMimeDatabase(), which builds a database and redirects this process to it.
 */
#include "analysis/LabelReader.h"
#include "picture/PictureTypes.h"
#include "platform/QtTranslations.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// What a desktop sees of the program: the desktop entry and AppStream metadata as the
// validators judge them, the tree `cmake --install` lays out, and the Debian package once
// scripts/package has made it.
class tst_DesktopIntegration : public QObject {
    Q_OBJECT
  private slots:
    void validators_data();
    void validators();
    void entryOpensPicturesAndMatchesTheMetadata();
    void installTree();
    void packageFiles();
    void packageDepends();
    void packageDependsOnTheCataloguesItLoads();
    void packageDependsOnTheLabelReadersModel();
    void manualPageNamesTheKindsThatOpen();
    void packagedFilesValidateAndTheProgramRuns();
    // QtTest runs the slots in the order declared. The MIME tests come last because they change
    // XDG_DATA_DIRS for the whole process, and run() hands the environment on to the programs it
    // starts.
    void mimeTypesKnowDmFilesByContent_data();
    void mimeTypesKnowDmFilesByContent();
    void everyNameOfAKindThatOpensIsOffered();

  private:
    // Points this process at a MIME database that holds the package's definition; false when
    // there is no tool to build one.
    static bool useOwnMimeDatabase();
    // Runs a tool; its exit code, with what it wrote in `output`.
    static int run(const QString& program, const QStringList& arguments, QString* output);
    static QString package(); // the built .deb, or empty
    static QStringList filesUnder(const QString& root);
    // The package's Depends as written in the build's package configuration, and in the built
    // package when there is one.
    static QStringList dependsLists();
};

namespace {

const QString kSource = QStringLiteral(PELLISK_SOURCE_DIR);
// Built from kSource, so it has to stay below it: globals of one source file are initialised from
// top to bottom.
const QString kDesktop = kSource + "/resources/pellisk.desktop";
const QString kMetainfo = kSource + "/resources/io.github.pellisk.Pellisk.metainfo.xml";

// Regular files of a desktop install, relative to the prefix.
const QStringList kInstalledFiles = {
    "bin/pellisk",
    "share/applications/pellisk.desktop",
    "share/icons/hicolor/scalable/apps/pellisk.svg",
    "share/man/man1/pellisk.1.gz",
    "share/metainfo/io.github.pellisk.Pellisk.metainfo.xml",
    "share/mime/packages/io.github.pellisk.Pellisk.xml",
};

// An empty result means the program is not on the PATH, which the tests take as "not installed".
QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// A key of the desktop entry as written (QSettings would take its ';' lists for comments).
QString desktopValue(const QString& key)
{
    QFile file(kDesktop);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // The '=' is part of the match, so a key does not find its translated form such as
        // "Name[zh_CN]=". The first match wins whatever group it stands in, and an absent key
        // gives an empty string, just as an unreadable file does.
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

int tst_DesktopIntegration::run(const QString& program, const QStringList& arguments,
                                QString* output)
{
    QProcess p;
    // Messages on the error channel land in the same output, so a failing check can show them and
    // a test for exact output also notices stray warnings.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets no display and no preset Qt platform, so the program has to answer --version
    // without either.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    // Two minutes is the limit. A program that cannot be started also ends here, and in both cases
    // -1 is returned and output stays as it was.
    if (!p.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // After a crash the exit code means nothing, so a crash is reported as -1 as well and cannot
    // pass for success.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString tst_DesktopIntegration::package()
{
    const QDir dir(QStringLiteral(PELLISK_PACKAGE_DIR));
    // The version is part of the pattern, so packages left from other versions are not picked up.
    // A folder that does not exist gives an empty list, the same as no package; if several match,
    // the first by name is taken.
    const QStringList debs =
        dir.entryList({QStringLiteral("pellisk_" PELLISK_VERSION "_*.deb")}, QDir::Files);
    return debs.isEmpty() ? QString() : dir.filePath(debs.first());
}

QStringList tst_DesktopIntegration::filesUnder(const QString& root)
{
    QStringList files;
    // Hidden files are included so that a stray dot file in the install tree is noticed;
    // directories are not listed.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, and the callers compare whole lists.
    files.sort();
    return files;
}

void tst_DesktopIntegration::validators_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList{kDesktop};
    // With --no-net the verdict does not depend on whether the addresses in the metadata can be
    // reached.
    QTest::newRow("AppStream metadata")
        << "appstreamcli" << QStringList{"validate", "--no-net", kMetainfo};
}

void tst_DesktopIntegration::validators()
{
    QFETCH(QString, validator);
    QFETCH(QStringList, arguments);
    const QString program = tool(qPrintable(validator));
    if (program.isEmpty())
        QSKIP(qPrintable(validator + " is not installed (scripts/install-deps installs it)"));
    QString output;
    QCOMPARE(run(program, arguments, &output), 0);
    // desktop-file-validate passes with hints; this entry has none.
    if (validator == "desktop-file-validate")
        QVERIFY2(output.trimmed().isEmpty(), qPrintable(output));
}

void tst_DesktopIntegration::entryOpensPicturesAndMatchesTheMetadata()
{
    QCOMPARE(desktopValue("Exec"), QStringLiteral("pellisk %f"));
    // A list closed by ';' would give an empty last part, which is skipped. Sorting frees the
    // entry to name its types in any order, while the expected list below has to stay sorted.
    QStringList types = desktopValue("MimeType").split(';', Qt::SkipEmptyParts);
    types.sort();
    QCOMPARE(types, (QStringList{"image/bmp", "image/jpeg", "image/png", "image/tiff", "image/webp",
                                 "image/x-dm3", "image/x-dm4", "image/x-emd", "image/x-mrc",
                                 "image/x-tia-emi", "image/x-tia-ser"}));
    QCOMPARE(desktopValue("Icon"), QStringLiteral("pellisk"));
    QVERIFY(QFile::exists(kSource + "/resources/pellisk.svg"));

    QFile metainfo(kMetainfo);
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(metainfo.readAll());
    QVERIFY(xml.contains("<id>io.github.pellisk.Pellisk</id>"));
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">pellisk.desktop</launchable>"));
    QVERIFY(xml.contains("<binary>pellisk</binary>"));
    for (const char* element : {"name", "summary", "p", "caption"})
        QVERIFY2(xml.contains(QStringLiteral("<%1 xml:lang=\"zh-CN\">").arg(element)), element);
    // The metadata offers the program for the same kinds as the desktop entry.
    for (const QString& type : types)
        QVERIFY2(xml.contains("<mediatype>" + type + "</mediatype>"), qPrintable(type));
    // The loop above shows that no type is missing; the equal count shows that the metadata has
    // none beyond them.
    QCOMPARE(xml.count("<mediatype>"), types.size());
}

void tst_DesktopIntegration::installTree()
{
#ifndef Q_OS_LINUX
    QSKIP("the freedesktop layout is checked where it is used");
#endif
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QString output;
    // Installs from the build folder into an empty prefix, so whatever is found there afterwards
    // came from the install rules.
    const int code = run(QStringLiteral(PELLISK_CMAKE),
                         {"--install", PELLISK_BINARY_DIR, "--prefix", prefix.path()}, &output);
    QVERIFY2(code == 0, qPrintable(output));
    // The lists are compared whole, so an extra file fails just as a missing one does, and
    // kInstalledFiles has to stay in sorted order.
    QCOMPARE(filesUnder(prefix.path()), kInstalledFiles);
    QString version;
    QCOMPARE(run(prefix.filePath("bin/pellisk"), {"--version"}, &version), 0);
    QCOMPARE(version, QStringLiteral("Pellisk " PELLISK_VERSION "\n"));
}

void tst_DesktopIntegration::packageFiles()
{
    const QString deb = package();
    if (deb.isEmpty() || tool("dpkg-deb").isEmpty())
        QSKIP("no package built (scripts/package makes it)");
    QString listing;
    QCOMPARE(run(tool("dpkg-deb"), {"--contents", deb}, &listing), 0);
    QStringList files;
    for (const QString& line : listing.split('\n', Qt::SkipEmptyParts)) {
        // The listing has one line per entry in the style of tar, and '-' in front marks a regular
        // file, so directories and links drop out. The path is what follows " ./": a line ending
        // in "./usr/bin/pellisk" gives "usr/bin/pellisk".
        if (line.startsWith('-'))
            files << line.mid(line.indexOf(" ./") + 3);
    }
    files.sort();
    QStringList expected;
    // The package installs under /usr, so its paths are the ones of the install tree with that
    // prefix.
    for (const QString& f : kInstalledFiles)
        expected << "usr/" + f;
    QCOMPARE(files, expected);
    // The file list says nothing about owner or mode, so the program's are checked here.
    // MultilineOption lets ^ and $ match at each line of the listing.
    QVERIFY2(listing.contains(QRegularExpression("^-rwxr-xr-x root/root .* ./usr/bin/pellisk$",
                                                 QRegularExpression::MultilineOption)),
             qPrintable(listing));
}

void tst_DesktopIntegration::packageDepends()
{
    const QString deb = package();
    if (deb.isEmpty() || tool("dpkg-deb").isEmpty())
        QSKIP("no package built (scripts/package makes it)");
    QString field;
    QCOMPARE(run(tool("dpkg-deb"), {"--field", deb, "Depends"}, &field), 0);
    const QStringList depends = field.trimmed().split(", ");
    // Finds a dependency by its full name: alone, before a version or before an alternative. A
    // plain prefix test would take "libc6-dev" for "libc6". Only the first name of a group of
    // alternatives is looked at, and no match gives an empty string, which fails the checks below.
    const auto entry = [&](const QString& name) -> QString {
        for (const QString& d : depends) {
            if (d == name || d.startsWith(name + " ") || d.startsWith(name + " |"))
                return d;
        }
        return {};
    };
    // From dpkg-shlibdeps, with the versions it derives.
    for (const char* library :
         {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6"})
        QVERIFY2(entry(library).contains(" (>= "), qPrintable(library + (": " + field)));
    // Loaded at run time: named without a version.
    QCOMPARE(entry("qt6-image-formats-plugins"), QStringLiteral("qt6-image-formats-plugins"));
    // The font must come first with at least one alternative after it, and no name in the group
    // may carry a version.
    QVERIFY2(entry("fonts-wqy-microhei").startsWith("fonts-wqy-microhei | "), qPrintable(field));
    QVERIFY2(!entry("fonts-wqy-microhei").contains('('), qPrintable(field));

    QString control;
    QCOMPARE(run(tool("dpkg-deb"), {"--info", deb}, &control), 0);
    // In this listing '*' marks a control file as executable, which dpkg needs to run it as a
    // maintainer script. The pattern leaves size and spacing open.
    QVERIFY2(control.contains(QRegularExpression(R"(\d+ bytes,\s+\d+ lines\s+\*\s+postrm)")),
             qPrintable(control));
}

QStringList tst_DesktopIntegration::dependsLists()
{
    QStringList lists;
    QFile config(QStringLiteral(PELLISK_BINARY_DIR "/CPackConfig.cmake"));
    // A configuration that cannot be read adds nothing, so the callers have to check that the list
    // is not empty; otherwise their loops would pass without looking at anything.
    if (config.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The raw string needs its own delimiter because the pattern itself contains )" and would
        // end there.
        const QRegularExpression line(R"re(set\(CPACK_DEBIAN_PACKAGE_DEPENDS "([^"]*)"\))re");
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(config.readAll()));
        if (m.hasMatch())
            lists << m.captured(1);
    }
    const QString deb = package();
    QString field;
    if (!deb.isEmpty() && !tool("dpkg-deb").isEmpty() &&
        run(tool("dpkg-deb"), {"--field", deb, "Depends"}, &field) == 0)
        lists << field.trimmed();
    return lists;
}

void tst_DesktopIntegration::packageDependsOnTheCataloguesItLoads()
{
    if (tool("dpkg-query").isEmpty())
        QSKIP("no dpkg to say which package holds a file");
    const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + '/' +
                              QLatin1String(platform::kQtChineseCatalogue) + ".qm";
    if (!QFile::exists(catalogue))
        QSKIP(qPrintable(catalogue + " is not installed (scripts/install-deps installs it)"));
    QString owner;
    QCOMPARE(run(tool("dpkg-query"), {"--search", catalogue}, &owner), 0);
    owner = owner.section(':', 0, 0).trimmed(); // "qt6-translations-l10n: /usr/share/..."
    QVERIFY(!owner.isEmpty());

    const QStringList lists = dependsLists();
    QVERIFY2(!lists.isEmpty(), "no package configuration in the build");
    // The owner may stand in any entry and as any alternative. Cutting at the first blank removes
    // a version: "name (>= x)" counts as "name".
    for (const QString& depends : lists) {
        bool named = false;
        for (const QString& entry : depends.split(", "))
            for (const QString& alternative : entry.split(" | "))
                named |= alternative.section(' ', 0, 0) == owner;
        QVERIFY2(named, qPrintable(owner + " is not in: " + depends));
    }
}

void tst_DesktopIntegration::packageDependsOnTheLabelReadersModel()
{
    if (tool("dpkg-query").isEmpty())
        QSKIP("no dpkg to say which package holds a file");
    const QString model = analysis::tessdataFolder() + QStringLiteral("/eng.traineddata");
    if (!QFile::exists(model))
        QSKIP("Tesseract's English model is not installed (scripts/install-deps installs it)");
    QString owner;
    // dpkg knows a file by the path its package recorded, so links in the folder's path are
    // resolved before asking.
    QCOMPARE(run(tool("dpkg-query"), {"--search", QFileInfo(model).canonicalFilePath()}, &owner),
             0);
    owner = owner.section(':', 0, 0).trimmed();
    QVERIFY(!owner.isEmpty());
    const QStringList lists = dependsLists();
    QVERIFY2(!lists.isEmpty(), "no package configuration in the build");
    // Stricter than the catalogue test: the owner has to be an entry of its own, without version
    // or alternatives.
    for (const QString& depends : lists)
        QVERIFY2(depends.split(", ").contains(owner), qPrintable(owner + " is not in: " + depends));
}

void tst_DesktopIntegration::manualPageNamesTheKindsThatOpen()
{
    QFile page(QStringLiteral(PELLISK_BINARY_DIR "/pellisk.1"));
    QVERIFY(page.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(page.readAll());
    // The expected sentence is made from the program's own list of types, so a kind added there
    // fails this test until the manual page names it too.
    QVERIFY2(text.contains("Pictures of these kinds open: " + picture::typeList() + ".\n"),
             qPrintable(text));
    QVERIFY(!text.contains("GIF"));
}

void tst_DesktopIntegration::packagedFilesValidateAndTheProgramRuns()
{
    const QString deb = package();
    if (deb.isEmpty() || tool("dpkg-deb").isEmpty())
        QSKIP("no package built (scripts/package makes it)");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Extracting only unpacks the files: nothing is installed, no maintainer script runs and no
    // root rights are needed.
    QCOMPARE(run(tool("dpkg-deb"), {"--extract", deb, root.path()}, nullptr), 0);
    QString output;
    if (!tool("desktop-file-validate").isEmpty()) {
        QCOMPARE(run(tool("desktop-file-validate"),
                     {root.filePath("usr/share/applications/pellisk.desktop")}, &output),
                 0);
    }
    if (!tool("appstreamcli").isEmpty()) {
        QCOMPARE(run(tool("appstreamcli"),
                     {"validate", "--no-net",
                      root.filePath("usr/share/metainfo/io.github.pellisk.Pellisk.metainfo.xml")},
                     &output),
                 0);
    }
    // The program runs from the unpacked tree, with its shared libraries coming from the system.
    QCOMPARE(run(root.filePath("usr/bin/pellisk"), {"--version"}, &output), 0);
    QCOMPARE(output, QStringLiteral("Pellisk " PELLISK_VERSION "\n"));
}

void tst_DesktopIntegration::mimeTypesKnowDmFilesByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("type");
    // Version, root length (4 bytes in version 3, 8 in version 4), byte order flag, then the
    // root group's sorted and open flags and its entry count.
    const QByteArray dm3("\0\0\0\x03\0\0\x10\0\0\0\0\x01\x01\0\0\0\0\x02", 18);
    // The sizes are passed because the data holds zero bytes, at which a plain C string would end.
    // They add up from the fields above: 4 + 4 + 4 + 1 + 1 + 4 = 18 in version 3 and 4 + 8 + 4 + 1
    // + 1 + 8 = 26 in version 4.
    const QByteArray dm4("\0\0\0\x04\0\0\0\0\0\0\x10\0\0\0\0\x01\x01\0\0\0\0\0\0\0\0\x02", 26);
    QTest::newRow("dm3 named so") << "a.dm3" << dm3 << "image/x-dm3";
    QTest::newRow("dm4 named so") << "a.dm4" << dm4 << "image/x-dm4";
    QTest::newRow("dm3 without a name") << "camera-0001" << dm3 << "image/x-dm3";
    QTest::newRow("dm4 without a name") << "camera-0002" << dm4 << "image/x-dm4";
    QTest::newRow("dm4 named .dat") << "b.dat" << dm4 << "image/x-dm4";
    // EMD files are HDF5 files: HDF5's signature says EMD unless the name says HDF.
    const QByteArray hdf5("\x89HDF\r\n\x1a\n\0\0\0\0", 12);
    QTest::newRow("emd named so") << "a.emd" << hdf5 << "image/x-emd";
    QTest::newRow("emd without a name") << "velox-0001" << hdf5 << "image/x-emd";
    // The same bytes as in the two rows above; here the name has to win over the signature.
    QTest::newRow("HDF5 named .h5") << "data.h5" << hdf5 << "application/x-hdf";
    // A TIA series: byte order mark 0x4949, series id 0x0197, version 0x0210, little-endian.
    const QByteArray ser("II\x97\x01\x10\x02", 6);
    QTest::newRow("ser named so") << "a.ser" << ser << "image/x-tia-ser";
    QTest::newRow("ser without a name") << "series-0001" << ser << "image/x-tia-ser";
    // Shares its first two bytes with a series, so the byte order mark alone must not decide.
    QTest::newRow("little-endian TIFF is no series")
        << "scan-0001" << QByteArray("II*\0", 4) << "image/tiff";
    QTest::newRow("emi named so") << "a.emi" << QByteArray(16, '\0') << "image/x-tia-emi";
    // MRC2014 says "MAP " at byte 208; an older file is known by its name.
    const QByteArray mrc = QByteArray(208, '\x11') + "MAP ";
    QTest::newRow("mrc named so") << "a.mrc" << mrc << "image/x-mrc";
    QTest::newRow("mrc without a name") << "section-0001" << mrc << "image/x-mrc";
    QTest::newRow("mrcs named so") << "particles.mrcs" << mrc << "image/x-mrc";
    QTest::newRow("tomogram named .rec") << "tomo.rec" << mrc << "image/x-mrc";
    QTest::newRow("tilt series named .st") << "tilt.st" << mrc << "image/x-mrc";
    // Without "MAP " at byte 208 nothing in the content speaks for MRC, so the name has to be
    // enough.
    QTest::newRow("old mrc named so") << "old.mrc" << QByteArray(224, '\x11') << "image/x-mrc";
}

// A file manager offers the program for microscope files (DM, EMD, TIA, MRC) once the
// package's definition is in the shared MIME database, also for files whose name does not say
// what they are.
bool tst_DesktopIntegration::useOwnMimeDatabase()
{
    // Static, so the folder lasts until the process ends: XDG_DATA_DIRS points to it from the
    // first success on, and later calls reuse the finished database.
    static QTemporaryDir data;
    static bool built = false;
    if (built)
        return true;
    if (tool("update-mime-database").isEmpty())
        return false;
    // One database of the system's definitions and the package's, as installing the package
    // makes it: magic of several definitions is weighed by priority only within one database.
    const QString packages = data.filePath("mime/packages");
    if (!QDir().mkpath(packages) || !QFile::copy(kSource + "/resources/pellisk-mime.xml",
                                                 packages + "/io.github.pellisk.Pellisk.xml"))
        return false;
    const QDir system(QStringLiteral("/usr/share/mime/packages"));
    // QFile::copy does not overwrite. The project's definition was copied first, so if the system
    // already has a file of that name from an installed package, the one from the source tree
    // stays in use.
    for (const QString& name : system.entryList({QStringLiteral("*.xml")}, QDir::Files))
        QFile::copy(system.filePath(name), packages + '/' + name);
    QString output;
    if (run(tool("update-mime-database"), {data.filePath("mime")}, &output) != 0) {
        qWarning("%s", qPrintable(output));
        return false;
    }
    // Read before the database is first used in this process.
    qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
    built = true;
    return true;
}

void tst_DesktopIntegration::mimeTypesKnowDmFilesByContent()
{
    // The missing tool is checked here to skip the test; a false from useOwnMimeDatabase() after
    // that means the database could not be built, and that is a failure.
    if (tool("update-mime-database").isEmpty())
        QSKIP("update-mime-database (shared-mime-info) is not installed");
    QVERIFY(useOwnMimeDatabase());
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(QString, type);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(head + QByteArray(200, '\x11'));
    // Closing writes out the buffered bytes before the MIME lookup reads the file by its name.
    file.close();
    QCOMPARE(QMimeDatabase().mimeTypeForFile(file.fileName()).name(), type);
}

// Each name the Open dialog lists is a type the desktop entry offers the program for, and an
// extension the Windows installer's "Open with" names.
void tst_DesktopIntegration::everyNameOfAKindThatOpensIsOffered()
{
    QStringList patterns;
    for (const picture::PictureType& type : picture::kOpenable)
        patterns << QString::fromLatin1(type.patterns).split(' ', Qt::SkipEmptyParts)
                 << QString::fromLatin1(type.alsoNamed).split(' ', Qt::SkipEmptyParts);
    QFile nsi(kSource + "/resources/windows/pellisk.nsi");
    QVERIFY(nsi.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString installer = QString::fromUtf8(nsi.readAll());
    for (const QString& pattern : patterns) {
        // "*.dm3" becomes ".dm3", the form the installer script uses.
        const QString extension = QString(pattern).remove('*');
        // The closing quote is part of the search, so ".mrcs" cannot stand in for a missing
        // ".mrc".
        QVERIFY2(installer.contains("!insertmacro ${MACRO} \"" + extension + "\""),
                 qPrintable(extension));
    }

    // The skip comes after the installer check, which needs no tool and so runs everywhere.
    if (tool("update-mime-database").isEmpty())
        QSKIP("update-mime-database (shared-mime-info) is not installed");
    QVERIFY(useOwnMimeDatabase());
    const QStringList offered = desktopValue("MimeType").split(';', Qt::SkipEmptyParts);
    const QMimeDatabase mime;
    for (const QString& pattern : patterns) {
        // MatchExtension goes by the name alone, so no such file has to exist.
        const QMimeType type = mime.mimeTypeForFile("picture" + QString(pattern).remove('*'),
                                                    QMimeDatabase::MatchExtension);
        bool isOffered = false;
        // inherits() is true for the type itself and for its ancestors, so a name also counts as
        // offered when its type is a special form of one in the entry.
        for (const QString& name : offered)
            isOffered |= type.inherits(name);
        QVERIFY2(isOffered, qPrintable(pattern + " is " + type.name()));
    }
}

// Provides an application object without a GUI, so the tests run on a machine without a display.
QTEST_GUILESS_MAIN(tst_DesktopIntegration)
#include "tst_desktopintegration.moc"
