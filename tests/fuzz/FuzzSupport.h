// What the fuzz targets share: a private folder for the files the readers need, and a check
// that turns a broken property into a crash libFuzzer keeps as an artifact.
#pragma once

#include "DDayItem.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                           \
    do {                                                                                \
        if (!(condition)) {                                                             \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__,   \
                         #condition);                                                   \
            std::abort();                                                               \
        }                                                                               \
    } while (false)

namespace fuzz {

// One folder per process, removed at exit; parallel jobs never share a file.
inline const QTemporaryDir& WorkDir()
{
    static const QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    return dir;
}

inline QString WorkPath(const QString& name)
{
    return WorkDir().filePath(name);
}

// Replaces the file at `path` with `bytes`.
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

// A record's date, alarm and flags, any values at all, taken from `in` in a fixed order.
inline void ConsumeDateAndFlags(FuzzedDataProvider& in, DDayItem& item)
{
    item.year = in.ConsumeIntegral<quint16>();
    item.month = in.ConsumeIntegral<quint16>();
    item.day = in.ConsumeIntegral<quint16>();
    item.lunar = in.ConsumeBool();
    item.repeat = in.ConsumeBool();
    item.alarm = in.ConsumeBool();
    item.alarmDate = in.ConsumeIntegral<qint32>();
    item.alarmTime = in.ConsumeIntegral<qint32>();
    item.count = CountMode(in.ConsumeIntegralInRange(0, 2));
    item.leap = in.ConsumeBool();
}

} // namespace fuzz
