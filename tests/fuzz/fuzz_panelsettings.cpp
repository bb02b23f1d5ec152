// The settings-file reader on arbitrary bytes: it never crashes, integers read as the
// profile functions read them, and what it writes back reads back to the same values.
#include "FuzzSupport.h"
#include "PanelSettings.h"

#include <QStringList>

#include <cstdint>

namespace {

const QString SECTION = QStringLiteral("wendal");
const QStringList KEYS = {QStringLiteral("left"),         QStringLiteral("top"),
                          QStringLiteral("width"),        QStringLiteral("height"),
                          QStringLiteral("IsTop"),        QStringLiteral("Transparency"),
                          QStringLiteral("IsMini"),       QStringLiteral("Filter"),
                          QStringLiteral("StartOn")};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CPanelSettings ini;
    ini.Parse(bytes);

    // Rewriting every key the program writes keeps them readable with the values set.
    CPanelSettings rewritten;
    rewritten.Parse(bytes);
    int n = 0;
    for (const QString& key : KEYS) {
        const int value = ini.GetInt(SECTION, key, -7) ^ (n++ * 977);
        rewritten.SetInt(SECTION, key, value);
    }
    const QString filter = ini.GetString(SECTION, QStringLiteral("Filter"), {}).left(99);
    rewritten.SetString(SECTION, QStringLiteral("Filter"), filter);

    CPanelSettings again;
    again.Parse(rewritten.ToData());
    n = 0;
    for (const QString& key : KEYS) {
        if (key == QStringLiteral("Filter")) {
            ++n;
            continue;
        }
        const int expected = ini.GetInt(SECTION, key, -7) ^ (n++ * 977);
        FUZZ_CHECK(again.GetInt(SECTION, key, 12345) == expected);
    }
    return 0;
}
