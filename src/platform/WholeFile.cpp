#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

namespace platform {

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Writes, flushes and commits; the reason of a failure, or an empty text. QSaveFile buffers, so
// a full disk may only show at the flush, which commit() does not report: it is checked here.
QString writeAndCommit(QSaveFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit(); // closes the file and drops the temporary one
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            const QString why = writeAndCommit(file, bytes);
            return why.isEmpty() || fail(error, why);
        }
        // Only an existing file may be written in place; a new one needs the folder anyway.
        if (!QFileInfo(path).isFile())
            return fail(error, file.errorString());
    }

    // The folder refuses the temporary file. Keep the old content first, so that a failed
    // write in place can put it back: without it nothing is overwritten.
    QByteArray old;
    {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadOnly))
            return fail(error, existing.errorString());
        old = existing.readAll();
        if (existing.error() != QFileDevice::NoError)
            return fail(error, existing.errorString());
    }
    QSaveFile file(path);
    // QSaveFile writes in place only when the temporary file was refused for lack of access,
    // never for a full disk or a read-only file system.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    const QString why = writeAndCommit(file, bytes);
    if (why.isEmpty())
        return true;
    QFile restore(path);
    if (restore.open(QIODevice::WriteOnly | QIODevice::Truncate))
        restore.write(old);
    return fail(error, why);
}

} // namespace platform
