#pragma once
// The rows of the real-time data list: number, time and data texts per row,
// kept as narrow ASCII so that 2001 rows of long reports stay small. The view
// asks only for the rows it shows.

#include "tools/RawReportRow.h"

#include <QAbstractTableModel>

#include <vector>

namespace tavik {

class RawReportListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RawReportListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Append(RawReportRow row);
    void Append(std::vector<RawReportRow> rows); // one insert for all
    void Clear();
    int Count() const { return static_cast<int>(rows_.size()); }
    const RawReportRow& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }

private:
    std::vector<RawReportRow> rows_;
};

} // namespace tavik
