#include "DDayListModel.h"

#include "DataMgr.h"
#include "DayText.h"
#include "Language.h"
#include "TextRules.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// As much of a title as is worth saying; a megabyte pasted into one is not read out.
constexpr qsizetype SPOKEN_TEXT_MAX = 512;

std::vector<quint32> IdsOf(const CDataMgr* store)
{
    std::vector<quint32> ids;
    const int count = store ? int(store->GetCount()) : 0;
    ids.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        ids.push_back(store->IdAt(i));
    return ids;
}

// The one row `longer` has beyond `shorter`, when that is all that differs; else -1.
int OneMore(const std::vector<quint32>& longer, const std::vector<quint32>& shorter)
{
    if (longer.size() != shorter.size() + 1)
        return -1;
    const auto differ = std::mismatch(shorter.begin(), shorter.end(), longer.begin());
    const int at = int(differ.first - shorter.begin());
    return std::equal(differ.first, shorter.end(), longer.begin() + at + 1) ? at : -1;
}

// When `after` is `before` with one row taken out and put back elsewhere (an edit that moved
// its record): that row's place before and after.
std::optional<std::pair<int, int>> OneMoved(const std::vector<quint32>& before,
                                            const std::vector<quint32>& after)
{
    if (before.size() != after.size() || before.empty())
        return std::nullopt;
    const auto first = std::mismatch(before.begin(), before.end(), after.begin());
    if (first.first == before.end())
        return std::nullopt;
    const auto last = std::mismatch(before.rbegin(), before.rend(), after.rbegin());
    const int from = int(first.first - before.begin());
    const int to = int(before.rend() - last.first) - 1;
    const auto at = [](const std::vector<quint32>& ids, int i) { return ids.begin() + i; };
    // Down: the first differing row of before is the last of after, the rest slid up.
    if (before[size_t(from)] == after[size_t(to)] &&
        std::equal(at(before, from + 1), at(before, to + 1), at(after, from)))
        return std::pair(from, to);
    // Up: the last differing row of before is the first of after, the rest slid down.
    if (before[size_t(to)] == after[size_t(from)] &&
        std::equal(at(before, from), at(before, to), at(after, from + 1)))
        return std::pair(to, from);
    return std::nullopt;
}

} // namespace

CDDayListModel::CDDayListModel(QObject* parent) : QAbstractListModel(parent) {}

void CDDayListModel::SetStore(const CDataMgr* shownStore)
{
    beginResetModel();
    store = shownStore;
    shown = IdsOf(store);
    endResetModel();
}

void CDDayListModel::Refresh()
{
    std::vector<quint32> now = IdsOf(store);
    if (now == shown) {
        AllChanged();
        return;
    }
    if (const int added = OneMore(now, shown); added >= 0) {
        beginInsertRows({}, added, added);
        shown = std::move(now);
        endInsertRows();
    } else if (const int removed = OneMore(shown, now); removed >= 0) {
        beginRemoveRows({}, removed, removed);
        shown = std::move(now);
        endRemoveRows();
    } else if (const std::optional<std::pair<int, int>> move = OneMoved(shown, now)) {
        const auto [from, to] = *move;
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        shown = std::move(now);
        endMoveRows();
    } else {
        beginResetModel();
        shown = std::move(now);
        endResetModel();
        return;
    }
    // The counts of the other rows may have changed with it (an edit after midnight).
    AllChanged();
}

void CDDayListModel::AllChanged()
{
    if (!shown.empty())
        emit dataChanged(index(0), index(int(shown.size()) - 1));
}

QModelIndex CDDayListModel::IndexOfId(quint32 id) const
{
    const auto at = std::find(shown.begin(), shown.end(), id);
    return at == shown.end() ? QModelIndex() : index(int(at - shown.begin()));
}

int CDDayListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown.size());
}

QVariant CDDayListModel::data(const QModelIndex& index, int role) const
{
    if (!store || !index.isValid() || index.row() >= rowCount())
        return {};
    const quint32 id = shown[size_t(index.row())];
    if (role == RecordIdRole)
        return id;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const std::optional<DDayItem> item = store->FindItem(id);
    if (!item)
        return {};
    return role == Qt::DisplayRole ? LeftWhole(item->title, SPOKEN_TEXT_MAX) : SpokenRow(*item);
}

QString CDDayListModel::SpokenRow(const DDayItem& item)
{
    QStringList parts{LeftWhole(item.title, SPOKEN_TEXT_MAX)};
    if (!item.type.isEmpty())
        parts << LeftWhole(item.type, SPOKEN_TEXT_MAX);
    parts << CountText(item);
    const QDate next(item.nextYear, item.nextMonth, item.nextDay);
    parts << InterfaceLocale().toString(
        next, tr("yyyy년 M월 d일", "a row's day with its year, as a date format"));
    if (item.lunar)
        parts << (item.nextInLeap ? tr("음력 윤%1월 %2일") : tr("음력 %1월 %2일"))
                     .arg(int(item.month))
                     .arg(int(item.day));
    if (item.alarm)
        parts << tr("알림");
    return parts.join(QStringLiteral(", "));
}
