#pragma once
// The line-width slider: a small captionless popup with a trackbar from 1 to 12 and
// a read-only number; it posts CMD_LINE_WIDTH to its owner whenever the trackbar
// paints, and hides itself when it loses activation.

#include <QDialog>

class QLineEdit;
class QSlider;

namespace tavik {

class CSliderParamDlg : public QDialog {
public:
    enum : int { IDC_TRACKBAR = 1053, IDC_NUMBER = 1054 };
    static constexpr int kMinWidth = 1;
    static constexpr int kMaxWidth = 12;
    static constexpr int kInitialWidth = 6;

    explicit CSliderParamDlg(QWidget* owner = nullptr);

    // Where the width goes; by default the owner window at the time of posting.
    void SetCommandTarget(QObject* target) { target_ = target; }

    QSlider* Trackbar() const { return trackbar_; }
    QLineEdit* Number() const { return number_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTrackbarPaint();

    QSlider* trackbar_ = nullptr;
    QLineEdit* number_ = nullptr;
    QObject* target_ = nullptr;
};

} // namespace tavik
