#include "tools/CSliderParamDlg.h"

#include "ui/DialogUnits.h"
#include "ui/Messages.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QToolTip>

namespace tavik {

CSliderParamDlg::CSliderParamDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("145"));
    setFixedSize(DluSize(186, 44));

    trackbar_ = new QSlider(Qt::Horizontal, this);
    trackbar_->setObjectName(QString::number(IDC_TRACKBAR));
    trackbar_->setGeometry(DluRect(7, 7, 140, 30));
    trackbar_->setTickPosition(QSlider::TicksBothSides);
    trackbar_->setTickInterval(1);
    trackbar_->setPageStep(1);
    trackbar_->blockSignals(true); // range first, quietly; then the position
    trackbar_->setRange(kMinWidth, kMaxWidth);
    trackbar_->blockSignals(false);
    trackbar_->setValue(kInitialWidth);
    connect(trackbar_, &QSlider::sliderMoved, this,
        [this](int value) { QToolTip::showText(QCursor::pos(), QString::number(value), trackbar_); });
    trackbar_->installEventFilter(this);

    number_ = new QLineEdit(this);
    number_->setObjectName(QString::number(IDC_NUMBER));
    number_->setGeometry(DluRect(152, 14, 26, 14));
    number_->setReadOnly(true);
    number_->setValidator(new QIntValidator(0, 999, number_));
    number_->setText(QString::number(kInitialWidth));
}

// Every paint of the trackbar shows its position and re-posts it, also when
// it has not changed: the main window just stores the value.
bool CSliderParamDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == trackbar_ && event->type() == QEvent::Paint)
        onTrackbarPaint();
    return QDialog::eventFilter(watched, event);
}

void CSliderParamDlg::onTrackbarPaint()
{
    number_->setText(QString::number(trackbar_->value()));
    PostMainCommand(target_ != nullptr ? target_ : parent(), CMD_LINE_WIDTH, trackbar_->value());
}

void CSliderParamDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        hide();
}

void CSliderParamDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shown at the cursor to be used at once: take the focus so that a click
    // elsewhere deactivates it.
    activateWindow();
    raise();
}

void CSliderParamDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event); // Esc hides through reject()
}

} // namespace tavik
