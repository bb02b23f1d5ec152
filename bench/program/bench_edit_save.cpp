// Edit to saved file with a store of 10,000 anniversaries: the list opens the editor on a
// record, the title is retyped in its box, the confirm button is clicked, and the click
// returns once the store is re-sorted and the plan file committed. Each run edits
// another record; the medians of many runs are printed, with the parts of the save alone.
// Usage: bench_edit_save <lunartosolar.txt> <make_plan program> [records] [runs]
#include "DDayEditWnd.h"
#include "DDayList.h"
#include "DataMgr.h"
#include "PlanFile.h"
#include "StoreEdits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {


[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "bench_edit_save: %s\n", qPrintable(what));
    std::exit(1);
}

// Types `text` into `widget` one key at a time, as a keyboard with an input method would
// deliver Hangul: key events that carry the text.
void Type(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Print(const char* name, const std::vector<double>& ms)
{
    std::printf("%s_ms %.3f (min %.3f, max %.3f, %zu runs)\n", name, Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

// Whether the editor confirms `item` as it stands: its day is one of its month.
bool FormTakes(const DDayItem& item)
{
    if (item.lunar)
        return item.day >= 1 && item.day <= 30;
    const int year = item.year != 0 && !item.repeat ? item.year : 2000;
    return item.month >= 1 && item.month <= 12 && item.day >= 1
           && item.day <= QDate(year, item.month, 1).daysInMonth();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        Fail(QStringLiteral("usage: bench_edit_save <lunartosolar.txt> <make_plan> [records] [runs]"));
    const QString tablePath = args[1];
    const int records = args.size() > 3 ? args[3].toInt() : 10000;
    const int runs = args.size() > 4 ? args[4].toInt() : 50;

    QTemporaryDir dir;
    if (!dir.isValid())
        Fail(QStringLiteral("no temporary folder"));
    const QString planPath = dir.filePath(QStringLiteral("wendal.xml"));
    if (QProcess::execute(args[2], {QString::number(records), planPath}) != 0)
        Fail(QStringLiteral("could not generate the plan file"));

    CDataMgr store(tablePath, planPath);
    if (store.Table().empty())
        Fail(QStringLiteral("no lunar table at ") + tablePath);
    if (!store.LoadPlan() || store.GetCount() != unsigned(records))
        Fail(QStringLiteral("the plan file did not read back: ") + store.Disk().ReadError());
    store.SortByDays();

    // As the panel's keeper takes an edit: sorted and saved.
    StoreEdits edits;
    edits.store = &store;
    CDDayList list;
    list.SetStore(&store, &edits);
    list.resize(290, 313);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list))
        Fail(QStringLiteral("the list was not shown"));

    std::vector<double> openMs, typeMs, confirmMs, totalMs;
    QElapsedTimer clock;
    for (int run = 0; run < runs; ++run) {
        int index = int((qint64(run) * 7919 + 13) % records);
        // The sample holds dates the form refuses (2/31) so that the store keeps them; which
        // record stands at an index depends on today, so one the form takes is looked for.
        while (!FormTakes(*store.GetItem(index)))
            index = (index + 1) % records;
        const QString title = QStringLiteral("고친 제목 %1").arg(run);

        clock.start();
        list.OpenEditor(index);
        CDDayEditWnd* editor = list.Editor();
        if (!editor)
            Fail(QStringLiteral("no editor"));
        const qint64 opened = clock.nsecsElapsed();

        auto* titleEdit = editor->findChild<QLineEdit*>(QString::number(CDDayEditWnd::TITLE_EDIT_ID));
        auto* okButton = editor->findChild<QPushButton*>(QString::number(CDDayEditWnd::OK_BUTTON_ID));
        if (!titleEdit || !okButton)
            Fail(QStringLiteral("the editor has no title box or confirm button"));
        titleEdit->selectAll();
        Type(titleEdit, title);
        const qint64 typed = clock.nsecsElapsed();

        QTest::mouseClick(okButton, Qt::LeftButton);
        const qint64 saved = clock.nsecsElapsed();
        if (list.Editor())
            Fail(QStringLiteral("the editor did not close: input rejected?"));

        openMs.push_back(double(opened) / 1e6);
        typeMs.push_back(double(typed - opened) / 1e6);
        confirmMs.push_back(double(saved - typed) / 1e6);
        totalMs.push_back(double(saved) / 1e6);
        // The closed editor is deleted later; let that and the repaint happen between runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The last title must be in the file.
    int found = 0;
    const QString last = QStringLiteral("고친 제목 %1").arg(runs - 1);
    ReadPlanDocument(planPath, [&](DDayItem&& item) { found += item.title == last; });
    if (found != 1)
        Fail(QStringLiteral("the last edit is not in the saved file"));

    std::vector<double> sortMs, saveMs;
    for (int run = 0; run < runs; ++run) {
        clock.start();
        store.SortByDays();
        sortMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        if (!store.SavePlan())
            Fail(QStringLiteral("save failed: ") + store.Disk().SaveError().detail);
        saveMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    std::printf("records %d\n", records);
    Print("confirm_to_saved", confirmMs);
    Print("open_editor", openMs);
    Print("type_title", typeMs);
    Print("open_to_saved", totalMs);
    Print("sort_by_days", sortMs);
    Print("save_plan", saveMs);
    return 0;
}
