#pragma once
// Paints the real-time list's cells. The list repaints its whole viewport each
// time rows arrive, and the style's own item painting shapes every cell's text
// anew on every paint. This keeps each text laid out once in a small cache, so
// a frame shapes only the rows that are new. It paints like the style's plain
// text items: the same background and focus frame, left-aligned text centred
// vertically, the style's elision when a column is too narrow.

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace tavik {

class RawReportRowDelegate final : public QStyledItemDelegate {
public:
    explicit RawReportRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QStaticText& Laid(const QString& text, const QFont& font) const;

    // A few screens of cell texts; older ones are laid out again when shown again.
    static constexpr int kCachedTexts = 1024;
    mutable QCache<QString, QStaticText> laid_ { kCachedTexts };
    mutable QFont laidFont_;
};

} // namespace tavik
