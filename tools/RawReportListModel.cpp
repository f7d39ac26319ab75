/*
 * Presents the stored rows to a Qt view as a flat, read-only table whose cell texts are converted
 * to QString only when asked for. Appending and clearing wrap each change to the row vector in the
 * matching begin and end calls, which keeps attached views in step with it.
 */
#include "tools/RawReportListModel.h"

namespace tavik {

RawReportListModel::RawReportListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int RawReportListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : Count();
}

int RawReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant RawReportListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count())
        return {};
    const auto text = Row(index.row()).Texts()[static_cast<std::size_t>(index.column())];
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant RawReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole) {
        const auto title = kColumnTitles[static_cast<std::size_t>(section)];
        return QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

void RawReportListModel::Append(RawReportRow row)
{
    const int at = Count();
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void RawReportListModel::Append(std::vector<RawReportRow> rows)
{
    // An empty batch would give a last row before the first, a range beginInsertRows does not
    // accept.
    if (rows.empty())
        return;
    const int at = Count();
    // The last row is inclusive: 3 rows added to 100 are announced as 100 to 102.
    beginInsertRows({}, at, at + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void RawReportListModel::Clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

} // namespace tavik

#include "moc_RawReportListModel.cpp"
