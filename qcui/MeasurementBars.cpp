/*
 * Paints one row per measurement: its name, a bar with coloured zones, a mark at the value, and
 * the figure with its limit. SetMeasurements replaces the list and triggers layout and repaint as
 * needed. Each bar has its own scale from ScaleOf, so positions cannot be compared between rows.
 */
#include "qcui/MeasurementBars.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

const QColor kPassZone(0xc8, 0xe6, 0xc9);
const QColor kMarginalZone(0xff, 0xe0, 0x82);
const QColor kFailZone(0xff, 0xcd, 0xd2);
const QColor kPass(0x2e, 0x7d, 0x32);
const QColor kMarginal(0xf5, 0x7f, 0x17);
const QColor kFail(0xc6, 0x28, 0x28);

// The span a bar shows: from 0 (or below the lower limit) to half again past the limit or the
// value, whichever is further.
std::pair<double, double> ScaleOf(const Measurement& m)
{
    // An upper limit of 4 with a value of 2 gives a scale of 0 to 6; a value of 8 against the same
    // limit stretches it to 12.
    double high = std::max({ m.upper.value_or(0), m.lower.value_or(0), m.value, 0.0 });
    if (m.upper && *m.upper == 0)
        high = std::max(high, 1.0); // a count that must be 0 still needs room for 1
    // The top of the scale ends up above 0 and the bottom is at most 0, so the division by their
    // difference in paintEvent cannot be by zero.
    high = high > 0 ? high * 1.5 : 1.0;
    const double low = std::min({ 0.0, m.value, m.lower.value_or(0) });
    return { low, high };
}

} // namespace

MeasurementBars::MeasurementBars(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("measurements"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

int MeasurementBars::RowHeight() const
{
    return fontMetrics().height() + 8;
}

void MeasurementBars::SetMeasurements(std::vector<Measurement> measurements)
{
    // Equal figures cost no repaint, which matters because the owner may hand over the same list
    // many times a second.
    if (measurements == measurements_)
        return;
    // The size hint depends on the number of rows, not on their values, so the layout is told only
    // when that number changes.
    const bool resized = measurements.size() != measurements_.size();
    measurements_ = std::move(measurements);
    if (resized)
        updateGeometry();
    update();
}

QSize MeasurementBars::sizeHint() const
{
    return { 600, RowHeight() * static_cast<int>(measurements_.size()) + 4 };
}

void MeasurementBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int row = RowHeight();
    // Both text columns are measured on fixed samples, not on the current figures, so the bars do
    // not shift sideways as values change.
    const int nameWidth = fontMetrics().horizontalAdvance(QStringLiteral("pressure-curve-linear-r2")) + 12;
    const int valueWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000.000 count  (≤ 0000.000)")) + 12;
    const int barLeft = nameWidth;
    // In a narrow window the bar keeps 40 pixels and the figures run off the right edge instead.
    const int barWidth = std::max(40, width() - nameWidth - valueWidth);
    for (std::size_t i = 0; i < measurements_.size(); ++i) {
        const Measurement& m = measurements_[i];
        const int top = static_cast<int>(i) * row + 2;
        const QRect bar(barLeft, top + 4, barWidth, row - 8);
        // Maps a value to a pixel: with a bar from 200, 300 wide, and a scale of 0 to 6, the value
        // 4 lands at 200 + 200 = 400.
        const auto [low, high] = ScaleOf(m);
        auto at = [&](double v) {
            return bar.left() + static_cast<int>(std::lround((v - low) / (high - low) * bar.width()));
        };
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(
            QRect(0, top, nameWidth - 6, row), Qt::AlignVCenter | Qt::AlignRight, QString::fromStdString(m.name));

        // Zones: red beyond a limit, amber in the marginal band, green between.
        p.fillRect(bar, kFailZone);
        // Without a lower limit the green starts at the bar's left end, and without an upper one
        // it runs to the right end.
        const int passFrom = m.lower ? at(*m.lower) : bar.left();
        // A limit of exactly 0 (a count) still shows a sliver of green where the value must be.
        const int passTo = m.upper ? std::max(at(*m.upper), passFrom + 6) : bar.right();
        p.fillRect(QRect(QPoint(passFrom, bar.top()), QPoint(passTo, bar.bottom())), kPassZone);
        // Painted over the green, on the passing side of each limit: an upper limit of 4 with a
        // margin of 0.5 is amber from 3.5 to 4.
        if (m.marginal > 0) {
            if (m.lower)
                p.fillRect(
                    QRect(QPoint(passFrom, bar.top()), QPoint(at(*m.lower + m.marginal), bar.bottom())), kMarginalZone);
            if (m.upper)
                p.fillRect(
                    QRect(QPoint(at(*m.upper - m.marginal), bar.top()), QPoint(passTo, bar.bottom())), kMarginalZone);
        }
        // The mark's colour comes from the measurement's own judgement, not from the zone under
        // it, so rounding to pixels cannot change it.
        const MeasurementResult result = m.Result();
        const QColor colour = result == MeasurementResult::Pass ? kPass
            : result == MeasurementResult::Marginal             ? kMarginal
                                                                : kFail;
        const int x = std::clamp(at(m.value), bar.left(), bar.right());
        p.setPen(QPen(colour, 4));
        p.drawLine(x, bar.top() - 3, x, bar.bottom() + 3);

        // A count is shown as a bare number.
        const QString unit = m.unit == "count" ? QString() : QStringLiteral(" ") + QString::fromStdString(m.unit);
        p.setPen(colour);
        // The three texts go in with a single arg call, so a percent sign inside the unit or the
        // limit is not taken for a placeholder.
        p.drawText(QRect(bar.right() + 8, top, valueWidth - 8, row), Qt::AlignVCenter | Qt::AlignLeft,
            QStringLiteral("%1%2  (%3)")
                .arg(QString::fromStdString(FormatFigure(m.value)), unit, QString::fromStdString(LimitText(m))));
    }
}

} // namespace tavik
