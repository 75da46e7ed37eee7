// Replays files through the fuzz target without libFuzzer: the seed corpus and every
// reproducer run this way in the normal test command. Files ending in .hex hold their bytes as
// hexadecimal text, so that inputs found by fuzzing can be kept in the repository as text.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            for (const QFileInfo& f : QDir(arg).entryInfoList(QDir::Files, QDir::Name))
                files << f.filePath();
        } else {
            files << arg;
        }
    }
    qint64 slowest = -1;
    QString slowestFile;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        QByteArray bytes = f.readAll();
        if (path.endsWith(QLatin1String(".hex")))
            bytes = QByteArray::fromHex(bytes);
        QElapsedTimer timer;
        timer.start();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                               size_t(bytes.size()));
        if (timer.elapsed() > slowest) {
            slowest = timer.elapsed();
            slowestFile = path;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    std::printf("replayed %lld inputs; slowest %lld ms: %s\n", static_cast<long long>(files.size()),
                static_cast<long long>(slowest), qPrintable(slowestFile));
    return 0;
}
