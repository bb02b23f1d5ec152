// Reading and writing wendal.xml: a WENDALY root holding an empty DDAY and an anniversary
// element with one empty item element per record, its fields as attributes.
#pragma once

#include "DDayItem.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <iterator>
#include <list>

enum class PlanReadStatus {
    Complete,   // read to the end of the document (or the file was empty)
    NotFound,   // no file: the same as an empty one
    Unreadable, // the file exists but could not be opened
    NotAFile,   // a link, a FIFO, a device or a folder at its name: never read, holds no plan
    Incomplete, // reading stopped early: malformed XML or a document type declaration
};

struct PlanReadResult
{
    PlanReadStatus status = PlanReadStatus::NotFound;
    QString error; // with line and column where the document is at fault
};

// Reads every item element of the document at `path`, wherever it stands, and hands each
// record (uncounted) to `onItem` in document order; the records before a fault in the
// document are handed on too. Never expands entities: a document type declaration ends
// reading before any record.
PlanReadResult ReadPlanDocument(const QString& path, const std::function<void(DDayItem&&)>& onItem);
// The same from `file`, open for reading at its start (whatever its path holds by now).
PlanReadResult ReadPlanDocument(QFile& file, const std::function<void(DDayItem&&)>& onItem);
// The same through the XML parser, whatever the layout of the document.
PlanReadResult ParsePlanDocument(QFile& file, const std::function<void(DDayItem&&)>& onItem);
// The records of `document` when it is laid out as WritePlanItems writes it, handed on
// exactly as the parser would hand them; false, and nothing handed on, for any other
// document (which the parser may still read).
bool ReadWrittenPlan(QByteArrayView document, const std::function<void(DDayItem&&)>& onItem);
// From how many bytes on ReadWrittenPlan reads the items in pieces side by side (0: as
// built, 2 MiB): the fuzz target takes small files through the pieces too.
void SetPiecesFromForTest(size_t bytes);

// Which step of a save failed. The windows word it for the user; `detail` is the system's own
// text (in English), for logs.
enum class PlanSaveStep {
    None,
    Backup, // keeping the old file beside it before the first save after a partial read
    Open,   // the temporary file beside the plan file could not be made
    Write,  // writing it failed (see `device`: ResourceError is a full disk)
    Commit, // it could not be put in place of the old file
};

struct PlanSaveError
{
    PlanSaveStep step = PlanSaveStep::None;
    QFileDevice::FileError device = QFileDevice::NoError;
    QString detail;
};

class SafeFile;

// Writes the records `next` gives, one per call until it gives none, atomically (the old file
// stays whole on any failure). Returns false with `error` set when nothing was written.
// `onWritten`, when given, sees every byte of the file as it is written, in order.
bool WritePlanItems(const QString& path, const std::function<const DDayItem*()>& next,
                    PlanSaveError* error,
                    const std::function<void(QByteArrayView)>& onWritten = {});
// The same into `file`'s staged file (opened here when it is not open yet), finished but not
// put in place: the caller commits it, or puts it in place its own way.
bool WritePlanItems(SafeFile& file, const std::function<const DDayItem*()>& next,
                    PlanSaveError* error,
                    const std::function<void(QByteArrayView)>& onWritten = {});

// The same over a sequence of records: a list, a vector, any range of DDayItem.
template <typename Records>
bool WritePlanDocument(const QString& path, const Records& items, PlanSaveError* error)
{
    auto at = std::begin(items);
    const auto end = std::end(items);
    return WritePlanItems(
        path, [&at, &end]() -> const DDayItem* { return at == end ? nullptr : &*at++; }, error);
}

inline bool WritePlanDocument(const QString& path, const std::list<DDayItem>& items,
                              PlanSaveError* error)
{
    return WritePlanDocument<std::list<DDayItem>>(path, items, error);
}
