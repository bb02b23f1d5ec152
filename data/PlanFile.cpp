#include "PlanFile.h"

#include "TextRules.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstring>

namespace {

DDayItem ItemFromAttributes(const QXmlStreamAttributes& attributes)
{
    // The first occurrence of a name wins.
    auto value = [&attributes](QLatin1StringView name) -> QStringView {
        for (const QXmlStreamAttribute& a : attributes) {
            if (!a.isDefault() && a.name() == name)
                return a.value();
        }
        return {};
    };
    DDayItem item;
    item.title = value(QLatin1StringView("title")).toString();
    item.year = quint16(LeadingInt(value(QLatin1StringView("year"))));
    item.month = quint16(LeadingInt(value(QLatin1StringView("month"))));
    item.day = quint16(LeadingInt(value(QLatin1StringView("day"))));
    item.type = value(QLatin1StringView("type")).toString();
    item.lunar = value(QLatin1StringView("LUNAR")) == u"1";
    item.repeat = value(QLatin1StringView("repeat")) != u"0";
    item.memo = value(QLatin1StringView("memo")).toString();
    item.alarm = value(QLatin1StringView("alarm")) == u"1";
    item.alarmDate = LeadingInt(value(QLatin1StringView("alarmdate")));
    item.alarmTime = LeadingInt(value(QLatin1StringView("alarmtime")));
    return item;
}

// Hands the reader its source a tag at a time: every read ends just after a '>'. The reader
// throws away the whole piece of input in which it meets bytes that are not valid in the
// document's encoding, and stops there; fed whole blocks, it would lose the records read
// before the fault in the same block too.
class TagPieces final : public QIODevice
{
public:
    explicit TagPieces(QIODevice& source)
        : source(source)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return block.size() - at + source.bytesAvailable() + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Every read but the last holds at least MIN_PIECE bytes, so it always decodes to some
        // text: a read that decodes to none looks like the end of the input to the reader.
        if (block.size() - at < MIN_PIECE && !source.atEnd()) {
            block = block.mid(at) + source.read(BLOCK_SIZE);
            at = 0;
        }
        if (at == block.size())
            return 0;
        qsizetype close = block.indexOf('>', at + MIN_PIECE - 1);
        // The reader decodes its first read again in the encoding the XML declaration names,
        // so that read must reach past the declaration: to the '>' after the one ending it.
        if (first && close >= 0)
            close = block.indexOf('>', close + 1);
        first = false;
        const qsizetype end = close < 0 ? block.size() : close + 1;
        const qint64 n = qMin(maxSize, qint64(end - at));
        std::memcpy(data, block.constData() + at, size_t(n));
        at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 BLOCK_SIZE = 64 * 1024;
    // Four bytes complete a character of any encoding the reader knows.
    static constexpr qsizetype MIN_PIECE = 4;

    QIODevice& source;
    QByteArray block;
    qsizetype at = 0;
    bool first = true;
};

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

PlanReadResult ReadPlanDocument(const QString& path, const std::function<void(DDayItem&&)>& onItem)
{
    QFile file(path);
    if (!file.exists())
        return {PlanReadStatus::NotFound, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {PlanReadStatus::Unreadable, file.errorString()};
    if (file.size() == 0)
        return {PlanReadStatus::Complete, {}};

    TagPieces pieces(file);
    QXmlStreamReader xml(&pieces);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Declarations may define entities; nothing after them is trusted or expanded.
            return {PlanReadStatus::Incomplete,
                    QStringLiteral("document type declaration at line %1").arg(xml.lineNumber())};
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"item")
                onItem(ItemFromAttributes(xml.attributes()));
            break;
        case QXmlStreamReader::Invalid:
            // Input left over means the reader stopped at bytes it could not decode.
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !pieces.atEnd()) {
                return {PlanReadStatus::Incomplete,
                        QStringLiteral("content not valid in the document's encoding at line "
                                       "%1, column %2")
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber())};
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        return {PlanReadStatus::Incomplete, QStringLiteral("%1 at line %2, column %3")
                                                .arg(xml.errorString())
                                                .arg(xml.lineNumber())
                                                .arg(xml.columnNumber())};
    }
    return {PlanReadStatus::Complete, {}};
}

namespace {

// Gathers the writer's many small pieces (a name, a quote, a value) and hands the file whole
// blocks: every write to a file device costs far more than the few bytes the writer gives it.
class BlockWriter final : public QIODevice
{
public:
    explicit BlockWriter(QIODevice& target)
        : target(target)
        , block(BLOCK_SIZE, Qt::Uninitialized)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Writes what is gathered; false once a write to the target has failed.
    bool Flush()
    {
        if (used > 0) {
            failed = failed || target.write(block.constData(), used) != used;
            used = 0;
        }
        return !failed;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (used + size > BLOCK_SIZE && !Flush())
            return -1;
        if (size > BLOCK_SIZE) {
            failed = failed || target.write(data, size) != size;
            return failed ? -1 : size;
        }
        std::memcpy(block.data() + used, data, size_t(size));
        used += size;
        return size;
    }

private:
    static constexpr qint64 BLOCK_SIZE = 64 * 1024;
    QIODevice& target;
    QByteArray block;
    qint64 used = 0;
    bool failed = false;
};

} // namespace

bool WritePlanDocument(const QString& path, const std::list<DDayItem>& items,
                       PlanSaveError* error)
{
    QSaveFile file(path);
    const auto failed = [&file, error](PlanSaveStep step) {
        if (error)
            *error = {step, file.error(), file.errorString()};
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(PlanSaveStep::Open);
    BlockWriter blocks(file);
    QXmlStreamWriter xml(&blocks);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("WENDALY"));
    xml.writeEmptyElement(QStringLiteral("DDAY"));
    xml.writeStartElement(QStringLiteral("anniversary"));
    for (const DDayItem& item : items) {
        xml.writeEmptyElement(QStringLiteral("item"));
        xml.writeAttribute(QStringLiteral("title"), StripXmlForbidden(item.title));
        xml.writeAttribute(QStringLiteral("year"), QString::number(item.year));
        xml.writeAttribute(QStringLiteral("month"), QString::number(item.month));
        xml.writeAttribute(QStringLiteral("day"), QString::number(item.day));
        xml.writeAttribute(QStringLiteral("type"), StripXmlForbidden(item.type));
        xml.writeAttribute(QStringLiteral("LUNAR"), Flag(item.lunar));
        xml.writeAttribute(QStringLiteral("repeat"), Flag(item.repeat));
        if (!item.memo.isEmpty())
            xml.writeAttribute(QStringLiteral("memo"), StripXmlForbidden(item.memo));
        xml.writeAttribute(QStringLiteral("alarm"), Flag(item.alarm));
        xml.writeAttribute(QStringLiteral("alarmdate"), QString::number(item.alarmDate));
        xml.writeAttribute(QStringLiteral("alarmtime"), QString::number(item.alarmTime));
    }
    xml.writeEndDocument(); // closes anniversary and the root
    if (xml.hasError() || !blocks.Flush()) {
        // The reason the device gave (a full disk, say), not that of the cancel.
        failed(PlanSaveStep::Write);
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return failed(PlanSaveStep::Commit);
    return true;
}
