/*
 * Draws one cell per paint call in layers: the style's background, then the text from a cache of
 * laid-out texts, then the focus frame. Laid is the single way into that cache and fills it on a
 * miss, so paint, although const, changes the mutable members.
 */
#include "tools/RawReportRowDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace tavik {

RawReportRowDelegate::RawReportRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

const QStaticText& RawReportRowDelegate::Laid(const QString& text, const QFont& font) const
{
    // Entries are keyed by text alone. Without this reset, a layout made for the previous font
    // would be returned for the same text.
    if (font != laidFont_) {
        laid_.clear();
        laidFont_ = font;
    }
    if (const QStaticText* cached = laid_.object(text))
        return *cached;
    auto laid = std::make_unique<QStaticText>(text);
    // The default format guesses, so a text that looks like markup would be drawn as rich text.
    laid->setTextFormat(Qt::PlainText);
    laid->prepare(QTransform(), font);
    const QStaticText& result = *laid;
    // The cache takes ownership here. Each entry costs 1 of 1024, so an insertion can evict older
    // texts but not the new one, and the reference stays valid until a later insertion or clear.
    laid_.insert(text, laid.release());
    return result;
}

void RawReportRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                                ? QPalette::Normal
                                                                               : QPalette::Inactive;
    // The view goes on using this painter for other cells, so the pen, font and clip set below
    // must not outlive the call.
    painter->save();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->setClipRect(option.rect);

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(option.font);
    // A 20-pixel cell with a 15-pixel font starts its text 2 pixels down. A font taller than the
    // cell gives a negative offset, and the clip cuts the overhang.
    const QPointF topLeft(textRect.left(), textRect.top() + (textRect.height() - metrics.height()) / 2);
    // The narrow branch calls Laid again, which may evict this entry, so the reference must not be
    // used after that call.
    const QStaticText& laid = Laid(text, option.font);
    if (laid.size().width() <= textRect.width())
        painter->drawStaticText(topLeft, laid);
    else // too narrow: elided as the style does
        painter->drawStaticText(
            topLeft, Laid(metrics.elidedText(text, option.textElideMode, textRect.width()), option.font));

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &option, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const auto focusGroup = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = option.palette.color(focusGroup, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

} // namespace tavik
