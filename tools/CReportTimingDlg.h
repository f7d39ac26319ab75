#pragma once
// The report-timing window: reports per second in hover and in contact, the
// spread of the intervals between reports with a histogram, jitter, gaps while
// the pen is in range, and the queue's drops, refreshed live from the read
// stamps of the decoded events. Reset starts the figures afresh.

#include "link/core/ReportTimingStats.h"
#include "link/session/TabletLink.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <mutex>

class QLabel;
class QTimer;

namespace tavik {

// Draws the interval histogram of a summary.
class TimingHistogram : public QWidget {
public:
    explicit TimingHistogram(QWidget* parent = nullptr);
    void SetSummary(const ReportTimingSummary& summary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReportTimingSummary summary_;
};

class CReportTimingDlg : public QDialog {
public:
    // Observes `link`'s dequeued events while it exists.
    explicit CReportTimingDlg(std::shared_ptr<TabletLink> link, QWidget* parent = nullptr);
    ~CReportTimingDlg() override;

    void Reset();
    // Takes the figures gathered so far into the window (the timer does it twice a second).
    void Refresh();
    ReportTimingSummary Summary() const;

private:
    // Shared with the observer, which runs on the dispatcher thread.
    struct Gatherer {
        std::mutex mutex;
        ReportTimingStats stats;
        std::uint64_t dropsAtReset = 0;
    };

    std::shared_ptr<TabletLink> link_;
    std::shared_ptr<Gatherer> gatherer_ = std::make_shared<Gatherer>();
    int observerToken_ = 0;
    QLabel* figures_ = nullptr;
    TimingHistogram* histogram_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace tavik
