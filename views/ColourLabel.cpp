/*
 * Paints the label itself, asking the owner's rule for colours at every paint, so a changed state
 * shows at the next repaint.
 */
#include "views/ColourLabel.h"

#include <QPainter>

namespace tavik {

ColourLabel::ColourLabel(const QString& text, QWidget* parent, ColourRule rule)
    : QLabel(text, parent)
    , rule_(std::move(rule))
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ColourLabel::paintEvent(QPaintEvent*)
{
    // Without a rule the text is black and unfilled.
    const LabelColours colours = rule_ ? rule_() : LabelColours {};
    QPainter painter(this);
    if (colours.fill)
        painter.fillRect(rect(), *colours.fill);
    painter.setFont(font());
    painter.setPen(colours.text);
    painter.drawText(rect(), static_cast<int>(alignment()), text());
}

} // namespace tavik
