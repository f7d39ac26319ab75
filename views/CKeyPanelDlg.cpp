/*
 * Builds the key panel's labels and keeps them in step with values that may arrive on any thread.
 * A setter stores its value in state_ and passes the result to showChange, which runs applyChanges
 * on the panel's own thread, directly or through a queued call. applyChanges takes the collected
 * change flags and refreshes just the labels they concern. Key and barrel colours come from rules
 * that read the state, so those labels need only a repaint. The dial has no painting widget of its
 * own: paintEvent draws it from the wheel total.
 */
#include "views/CKeyPanelDlg.h"
#include "ui/ThreadHandOff.h"

#include "ui/DialogUnits.h"
#include "ui/LanguageFile.h"
#include "ui/SupportHelpers.h"
#include "views/PanelFont.h"
#include "views/WheelDial.h"

#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QThread>

namespace tavik {

namespace {

struct KeyPlace {
    int x, y;
};
// Template places of K1..K20 (bit order), each 31 x 12 dialog units.
constexpr std::array<KeyPlace, CKeyPanelDlg::kShownKeys> kKeyPlaces = { {
    { 8, 24 },
    { 47, 24 },
    { 8, 40 },
    { 47, 40 },
    { 8, 56 },
    { 47, 57 },
    { 8, 74 },
    { 47, 73 },
    { 7, 91 },
    { 47, 91 },
    { 7, 107 },
    { 47, 107 },
    { 7, 123 },
    { 47, 124 },
    { 7, 141 },
    { 47, 140 },
    { 7, 157 },
    { 47, 157 },
    { 7, 174 },
    { 47, 174 },
} };

constexpr int kDialSize = 80; // pixels, whatever the template says

} // namespace

CKeyPanelDlg::CKeyPanelDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("131"));
    resize(128, 560);
    // The dialog font of the templates: the section headings keep it.
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    // The first colour is optional: headings leave it out, while the number fields set it to
    // white.
    const auto section = [] { return LabelColours { std::nullopt, kSectionText }; };
    const auto number = [] { return LabelColours { QColor(Qt::white), Qt::black }; };

    addLabel(IDC_PHYSICS_KEY, "Physics key", DluRect(7, 7, 48, 12), true, section);
    for (int i = 0; i < kShownKeys; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // The id must come from kKeyIds because ids do not follow bit order: K9 is 1025 but K10 is
        // 1029. The rule captures slot by value, as it outlives this pass of the loop.
        keyLabels_[slot] = addLabel(kKeyIds[slot], QStringLiteral("K%1").arg(i + 1).toUtf8().constData(),
            DluRect(kKeyPlaces[slot].x, kKeyPlaces[slot].y, 31, 12), true, [this, slot] {
                return LabelColours { KeyState(static_cast<int>(slot)) == 1 ? kKeyGreen : kGrey, Qt::black };
            });
    }
    addLabel(IDC_VIRTUAL_KEY_LABEL, "Virtual key", DluRect(7, 199, 39, 12), true, section);
    virtualKeyValue_ = addLabel(IDC_VIRTUAL_KEY, "0", DluRect(47, 198, 21, 12), true, number);
    addLabel(IDC_WHEEL_LABEL, "Wheel", DluRect(7, 223, 37, 12), true, section);
    wheelValue_ = addLabel(IDC_WHEEL_TOTAL, "0", DluRect(47, 222, 31, 12), true, number);

    // Only the rectangle of this control is used: the dial is painted by the panel.
    dial_ = new QWidget(this);
    dial_->setObjectName(QString::number(IDC_DIAL));
    // Only the corner follows the dialog units. The size is fixed in pixels, which keeps the image
    // made in paintEvent square.
    dial_->setGeometry(QRect(DluRect(15, 238, 48, 38).topLeft(), QSize(kDialSize, kDialSize)));
    // A hidden widget keeps its geometry, which is all DialArea reads.
    dial_->hide();

    addLabel(IDC_PEN_LABEL, "Pen", DluRect(7, 296, 30, 12), true, section);
    penValue_ = addLabel(IDC_PEN_VALUE, "0", DluRect(36, 295, 24, 13), true, number);
    // The two numbers are the pen button values for the bright and the darker green. With value 2,
    // B1 takes kKeyGreen; with 3, kContactGreen; with 4, it is grey and B2 lights instead.
    barrelLabels_[0] = addLabel(IDC_B1, "B1", DluRect(7, 313, 31, 12), true, [this] { return barrelColours(2, 3); });
    barrelLabels_[1] = addLabel(IDC_B2, "B2", DluRect(47, 313, 31, 12), true, [this] { return barrelColours(4, 5); });
    barrelLabels_[2] = addLabel(IDC_B3, "B3", DluRect(7, 332, 31, 12), true, [this] { return barrelColours(8, 9); });
    // The rate label and its value are created hidden, yet applyChanges keeps the value's text
    // current.
    addLabel(IDC_RATE_LABEL, "点速率", DluRect(3, 356, 30, 12), false, section);
    rateValue_ = addLabel(IDC_RATE, "0 ps/s", DluRect(32, 355, 42, 12), false, number);

    // Must come after the labels are made, since it goes through the member pointers, which are
    // null until then.
    applyPanelFont();
}

// The panel owns the label as its Qt parent. The id becomes the object name, by which
// ApplyLanguage finds the headings again.
ColourLabel* CKeyPanelDlg::addLabel(
    int id, const char* text, QRect dialogRect, bool shown, ColourLabel::ColourRule rule)
{
    auto* label = new ColourLabel(QString::fromUtf8(text), this, std::move(rule));
    label->setObjectName(QString::number(id));
    label->setGeometry(dialogRect);
    label->setVisible(shown);
    return label;
}

// Headings are left out because no member points to them, so they keep the 8-point dialog font.
void CKeyPanelDlg::applyPanelFont()
{
    const QFont font = PanelFont();
    for (ColourLabel* label : keyLabels_) {
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    for (ColourLabel* label : barrelLabels_) {
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    for (ColourLabel* label : { virtualKeyValue_, wheelValue_, penValue_, rateValue_ })
        label->setFont(font);
}

LabelColours CKeyPanelDlg::barrelColours(int lit, int contact) const
{
    const int buttons = LastPenButtons();
    if (buttons == lit)
        return { kKeyGreen, Qt::black };
    if (buttons == contact)
        return { kContactGreen, Qt::black };
    return { kGrey, Qt::black };
}

// Without a loaded file or the section, or for a key that has no text, the present heading stays.
// The lookups pass only a key, so the section has to be selected first.
void CKeyPanelDlg::ApplyLanguage(LanguageFile& language)
{
    if (!language.IsLoaded() || language.SelectSection("StatePanel") == nullptr)
        return;
    const std::pair<const char*, int> keys[] = { { "pk", IDC_PHYSICS_KEY }, { "vk", IDC_VIRTUAL_KEY_LABEL },
        { "wheel", IDC_WHEEL_LABEL }, { "pen", IDC_PEN_LABEL } };
    // The search result is used unchecked: an id added to this table needs a label that the
    // constructor creates as a direct child.
    for (const auto& [key, id] : keys) {
        if (const char* text = language.LookupText(key))
            findChild<QLabel*>(QString::number(id), Qt::FindDirectChildrenOnly)->setText(Utf8ToWide(text));
    }
}

QRect CKeyPanelDlg::DialArea() const
{
    return dial_->geometry();
}

void CKeyPanelDlg::SetKeyStates(int keyMask, int keyState)
{
    showChange(state_.SetKeyStates(keyMask, keyState));
}

void CKeyPanelDlg::SetVirtualKey(int value)
{
    showChange(state_.SetVirtualKey(value));
}

void CKeyPanelDlg::AddWheelDelta(int delta)
{
    showChange(state_.AddWheelDelta(delta));
}

void CKeyPanelDlg::SetPenButtons(int penButtons)
{
    showChange(state_.SetPenButtons(penButtons));
}

void CKeyPanelDlg::ShowReportRate(int reportsInLastSecond)
{
    showChange(state_.SetReportRate(reportsInLastSecond));
}

void CKeyPanelDlg::ResetWheel()
{
    showChange(state_.ResetWheel());
}

// Shows changes on the panel's thread: at once when already there, else through
// one queued call however many changes arrive meanwhile.
void CKeyPanelDlg::showChange(KeyPanelState::Noted noted)
{
    if (noted == KeyPanelState::Noted::Nothing)
        return;
    if (QThread::currentThread() == thread())
        applyChanges();
    else if (noted == KeyPanelState::Noted::First)
        PostCall(this, [this] { applyChanges(); });
}

void CKeyPanelDlg::applyChanges()
{
    // The flags are taken before the values are read, so a value stored in between is shown at
    // least as new as its flag.
    const unsigned changes = state_.TakeChanges();
    if (changes & KeyPanelState::KeysChanged) {
        for (ColourLabel* label : keyLabels_)
            label->update();
    }
    if (changes & KeyPanelState::VirtualKeyChanged)
        virtualKeyValue_->setText(QString::number(state_.VirtualKey()));
    // A turn and a reset are shown alike: new text, and a repaint limited to the dial's rectangle.
    if (changes & (KeyPanelState::WheelChanged | KeyPanelState::WheelReset)) {
        wheelValue_->setText(QString::number(WheelTotal()));
        update(DialArea());
    }
    // The barrel labels keep their text; the repaint is for their background, which barrelColours
    // picks from the new value.
    if (changes & KeyPanelState::PenChanged) {
        penValue_->setText(QString::number(LastPenButtons()));
        for (ColourLabel* label : barrelLabels_)
            label->update();
    }
    if (changes & KeyPanelState::RateChanged)
        rateValue_->setText(QStringLiteral("%1 ps/s").arg(state_.ReportRate()));
}

void CKeyPanelDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(kBorder);
    painter.setBrush(Qt::white);
    // An outline one pixel wide reaches one pixel past the rectangle's width and height. At 128 x
    // 560 the rectangle is 127 x 559, which keeps the right and bottom border inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect area = DialArea();
    QImage dial(area.size(), QImage::Format_ARGB32_Premultiplied);
    // The dial is drawn in the image's own coordinates, starting at 0,0, and then placed at the
    // hidden widget's corner.
    DrawWheelDial(dial, WheelTotal());
    painter.drawImage(area.topLeft(), dial);
}

} // namespace tavik
