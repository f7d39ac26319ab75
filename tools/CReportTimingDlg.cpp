/*
 * Gathers the arrival times of reports and shows rates, interval figures and a histogram,
 * refreshed twice a second. An observer on the link adds each stamped event to a gatherer under
 * its mutex; Refresh takes a summary under the same lock and passes that copy to the label and the
 * histogram. Queue drops are shown relative to a baseline taken at the start and at each reset.
 */
#include "tools/CReportTimingDlg.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tavik {

namespace {

constexpr int kRefreshMs = 500;

} // namespace

TimingHistogram::TimingHistogram(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(360, 140);
}

void TimingHistogram::SetSummary(const ReportTimingSummary& summary)
{
    summary_ = summary;
    // Only schedules a repaint; painting works from the stored copy and needs no lock.
    update();
}

void TimingHistogram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::gray);
    // A one-pixel outline extends one pixel past the rectangle's size, so it is shrunk to keep the
    // right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const auto& counts = summary_.histogram;
    if (counts.empty())
        return;
    const std::uint64_t highest = *std::max_element(counts.begin(), counts.end());
    // Without this the bar heights would divide by zero.
    if (highest == 0)
        return;
    const int labelHeight = fontMetrics().height() + 2;
    const QRect area = rect().adjusted(4, 4, -4, -4 - labelHeight);
    const double barWidth = static_cast<double>(area.width()) / static_cast<double>(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Heights are relative to the fullest bin: in an area 100 pixels high with a maximum of
        // 50, a count of 25 gives 50 pixels. Very small counts can round down to no bar.
        const int h = static_cast<int>(
            static_cast<double>(area.height()) * static_cast<double>(counts[i]) / static_cast<double>(highest));
        const QRectF bar(
            area.left() + barWidth * static_cast<double>(i), area.bottom() - h, std::max(1.0, barWidth - 1), h);
        // The last bin holds everything longer: drawn apart in red.
        p.fillRect(bar, i + 1 == counts.size() ? QColor(200, 40, 40) : QColor(40, 90, 200));
    }
    p.setPen(Qt::black);
    const QRect labels(area.left(), area.bottom() + 2, area.width(), labelHeight);
    p.drawText(labels, Qt::AlignLeft, QStringLiteral("0"));
    // The last bin starts at the bin width times the number of bins before it: 41 bins of 250 us
    // give "10.0 ms+". The early return on an empty histogram keeps size() - 1 from wrapping.
    p.drawText(labels, Qt::AlignRight,
        QStringLiteral("%1 ms+").arg(
            static_cast<double>(summary_.binUs * static_cast<std::int64_t>(counts.size() - 1)) / 1000.0, 0, 'f', 1));
}

CReportTimingDlg::CReportTimingDlg(std::shared_ptr<TabletLink> link, QWidget* parent)
    : QDialog(parent)
    , link_(std::move(link))
{
    setWindowTitle(QStringLiteral("Report timing"));
    auto* layout = new QVBoxLayout(this);
    figures_ = new QLabel(this);
    figures_->setObjectName(QStringLiteral("figures"));
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(figures_);
    histogram_ = new TimingHistogram(this);
    histogram_->setObjectName(QStringLiteral("histogram"));
    layout->addWidget(histogram_, 1);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("reset"));
    layout->addWidget(reset, 0, Qt::AlignRight);
    connect(reset, &QPushButton::clicked, this, &CReportTimingDlg::Reset);

    // Set before the observer is added, while nothing else can reach the gatherer, so no lock is
    // needed.
    gatherer_->dropsAtReset = link_->Queue().DroppedCount();
    // The lambda shares ownership of the gatherer and does not refer to the dialog.
    observerToken_ = link_->StampedObservers().Add([gatherer = gatherer_](const StampedEvent& e) {
        std::lock_guard lock(gatherer->mutex);
        gatherer->stats.Add(e.stampUs, PhaseOf(e.event));
    });

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CReportTimingDlg::Refresh);
    timer_->start(kRefreshMs);
    Refresh();
}

CReportTimingDlg::~CReportTimingDlg()
{
    link_->StampedObservers().Remove(observerToken_);
}

void CReportTimingDlg::Reset()
{
    {
        // The inner scope releases the lock before Refresh, because Summary takes the same mutex
        // and a second lock on this thread could deadlock. Statistics and baseline change under
        // one lock, so no summary mixes old with new.
        std::lock_guard lock(gatherer_->mutex);
        gatherer_->stats.Reset();
        gatherer_->dropsAtReset = link_->Queue().DroppedCount();
    }
    Refresh();
}

ReportTimingSummary CReportTimingDlg::Summary() const
{
    std::lock_guard lock(gatherer_->mutex);
    // The link's counter keeps running across resets: a count of 120 with a baseline of 100 is
    // reported as 20.
    gatherer_->stats.SetQueueDrops(link_->Queue().DroppedCount() - gatherer_->dropsAtReset);
    return gatherer_->stats.Summary();
}

void CReportTimingDlg::Refresh()
{
    const ReportTimingSummary s = Summary();
    const auto ms = [](double us) { return QString::number(us / 1000.0, 'f', 2); };
    // Each arg call fills the lowest-numbered placeholders left, so the calls must stay in the
    // order %1 to %15. The helper turns 8333 us into "8.33".
    figures_->setText(QStringLiteral("Reports: %1 in %2 s\n"
                                     "Hover: %3 reports, %4 per second\n"
                                     "Contact: %5 reports, %6 per second\n"
                                     "Interval (ms): median %7, p5 %8, p95 %9, p99 %10, max %11\n"
                                     "Jitter (p95 - median): %12 ms\n"
                                     "Gaps in range (> 2 x median): %13, longest %14 ms\n"
                                     "Queue drops: %15")
                          .arg(s.reports)
                          .arg(s.durationS, 0, 'f', 1)
                          .arg(s.hoverReports)
                          .arg(s.hoverRate, 0, 'f', 1)
                          .arg(s.contactReports)
                          .arg(s.contactRate, 0, 'f', 1)
                          .arg(ms(s.medianUs), ms(s.p5Us), ms(s.p95Us), ms(s.p99Us), ms(s.maxUs))
                          .arg(ms(s.jitterUs))
                          .arg(s.gaps)
                          .arg(ms(s.longestGapUs))
                          .arg(s.queueDrops));
    histogram_->SetSummary(s);
}

} // namespace tavik
