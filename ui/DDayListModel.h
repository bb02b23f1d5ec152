// CDDayListModel: the rows of the anniversary list, one per record of the store's view in
// view order, for the list's view and for assistive technology.
#pragma once

#include <QAbstractListModel>

#include <vector>

class CDataMgr;
struct DDayItem;

class CDDayListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        RecordIdRole = Qt::UserRole + 1, // the record's id in the store (quint32)
    };

    explicit CDDayListModel(QObject* parent = nullptr);

    // The store read from now on (not owned), its rows at once.
    void SetStore(const CDataMgr* store);
    // Brings the rows in line with the store's view after it changed, telling the views in the
    // smallest steps that say what happened: one record added, removed or moved is told as
    // such (a screen reader says it), the same records in the same order as changed texts
    // (counts after midnight), anything else as a reset.
    void Refresh();

    // The row of the record `id`, or an invalid index when it is not shown.
    QModelIndex IndexOfId(quint32 id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // What a screen reader says of a row: its title, category, count, day (with its year),
    // the stored lunar date of a lunar record, and whether an alarm is set.
    static QString SpokenRow(const DDayItem& item);

private:
    void AllChanged();

    const CDataMgr* store = nullptr;
    std::vector<quint32> shown; // the record ids of the rows, in view order
};
