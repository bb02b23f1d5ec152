// Whole-file reads and writes for tests that compare what a file holds byte for byte.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// What the file at `path` holds; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file at `path` holds with `data`; false when it could not all be written.
inline bool WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
