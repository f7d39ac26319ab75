/*
 * Builds a fixed-size row of push buttons whose clicks, like some function keys, become messages
 * to a command target. Buttons are created by addButton, found again by number through Button, and
 * send through post. The dialog filters its own events and those of its buttons, so keys and mouse
 * presses are seen before a widget handles them. Those presses are also matched in time with
 * window activation, and the outcome is kept in an atomic byte.
 */
#include "app/CLockDlg.h"

#include "ui/DialogUnits.h"
#include "ui/LanguageFile.h"
#include "ui/Messages.h"
#include "ui/SupportHelpers.h"

#include <QKeyEvent>
#include <QPushButton>

namespace tavik {

namespace {

constexpr int kClickPairingMs = 500; // press and activation closer than this belong together

const char* const kLockText = "锁定";
const char* const kUnlockText = "解锁";

} // namespace

CLockDlg::CLockDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("151"));
    setWindowTitle(QStringLiteral("Tool Bar"));
    setFixedSize(DluSize(153, 27));

    connect(addButton(IDC_CLEAR, "Clear", 6, 2, true), &QPushButton::clicked, this,
        [this] { post(UM_MAIN_COMMAND, CMD_CLEAR); });
    connect(addButton(IDC_MENU, "Menu", 44, 2, true), &QPushButton::clicked, this,
        [this] { post(UM_MAIN_COMMAND, CMD_TOGGLE_MENU_BAR); });
    connect(addButton(IDC_STATE, "State", 80, 2, true), &QPushButton::clicked, this,
        [this] { post(UM_MAIN_COMMAND, CMD_TOGGLE_KEY_PANEL); });
    connect(addButton(IDC_DATA, "Data", 117, 2, true), &QPushButton::clicked, this,
        [this] { post(UM_MAIN_COMMAND, CMD_SHOW_DATA); });
    // Part of the window but never shown; their handlers work all the same.
    connect(addButton(IDC_LOCK, kLockText, 43, 7, false), &QPushButton::clicked, this, &CLockDlg::OnLock);
    connect(addButton(IDC_CORNER, "边角", 120, 7, false), &QPushButton::clicked, this, &CLockDlg::OnCorner);

    // The dialog filters itself too, so keys and presses that land beside the buttons also reach
    // eventFilter.
    installEventFilter(this);
}

// The id becomes the object name, the key Button searches by, so renaming a button breaks its
// lookup. Positions are in dialog units: the last shown button ends at 117 + 30 = 147 and 2 + 23 =
// 25, inside the 153 x 27 window. The dialog is the parent and deletes the button.
QPushButton* CLockDlg::addButton(int id, const char* text, int x, int y, bool shown)
{
    auto* button = new QPushButton(QString::fromUtf8(text), this);
    button->setObjectName(QString::number(id));
    button->setGeometry(DluRect(x, y, 30, 23));
    button->setAutoDefault(false); // Enter never presses a button here
    button->setVisible(shown);
    button->installEventFilter(this);
    return button;
}

QPushButton* CLockDlg::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// The section must be selected before the lookups. A missing key leaves the current text, and
// "Data" has no key here, so it keeps its built-in text.
void CLockDlg::ApplyLanguage(LanguageFile& language)
{
    if (!language.IsLoaded() || language.SelectSection("ToolBar") == nullptr)
        return;
    if (const char* text = language.LookupText("title"))
        setWindowTitle(Utf8ToWide(text));
    const std::pair<const char*, int> keys[] = { { "clear", IDC_CLEAR }, { "menu", IDC_MENU }, { "state", IDC_STATE } };
    for (const auto& [key, id] : keys) {
        if (const char* text = language.LookupText(key))
            Button(id)->setText(Utf8ToWide(text));
    }
}

void CLockDlg::post(int message, std::intptr_t wParam, std::intptr_t lParam)
{
    PostWindowMessage(target_ != nullptr ? target_ : parent(), message, wParam, lParam);
}

void CLockDlg::OnLock()
{
    // The text names what the next click does.
    QPushButton* button = Button(IDC_LOCK);
    // State and text change together: locked_ starts at 0 with the lock text, so the first click
    // stores 1, shows the unlock text and posts 1.
    if (locked_ == 1) {
        button->setText(QString::fromUtf8(kLockText));
        locked_ = 0;
        post(UM_EDGE_LOCK, 0);
    } else {
        button->setText(QString::fromUtf8(kUnlockText));
        locked_ = 1;
        post(UM_EDGE_LOCK, 1);
    }
}

void CLockDlg::OnCorner()
{
    cornerToggle_ = cornerToggle_ == 0 ? 1 : 0;
    post(UM_MAIN_COMMAND, CMD_CORNER_TEST, cornerToggle_);
}

// Active matches neither branch and leaves the byte as it was; a press that follows in time can
// still raise it to 1.
void CLockDlg::OnActivate(Activation how)
{
    if (how == Activation::Inactive)
        active_.store(0, std::memory_order_relaxed);
    else if (how == Activation::ClickActive)
        active_.store(1, std::memory_order_relaxed);
}

bool CLockDlg::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // isValid comes first because elapsed means nothing on a timer never started. A press 120
        // ms before activation counts as a click; one 500 ms before does not.
        if (lastPress_.isValid() && lastPress_.elapsed() < kClickPairingMs) {
            OnActivate(Activation::ClickActive);
        } else {
            OnActivate(Activation::Active);
            activationPending_ = true; // the click that caused it may still be on its way
            activatedAt_.start();
        }
        break;
    case QEvent::WindowDeactivate:
        // Without this, a press after the window was left could be paired with the earlier
        // activation.
        activationPending_ = false;
        OnActivate(Activation::Inactive);
        break;
    case QEvent::WhatsThis:
    case QEvent::QueryWhatsThis:
        return true; // no help
    default:
        break;
    }
    return QDialog::event(event);
}

bool CLockDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        lastPress_.start();
        // Covers the other order, activation first. The pending flag also guarantees that
        // activatedAt_ was started. Clearing it below lets only the first press after an
        // activation pair with it.
        if (activationPending_ && activatedAt_.elapsed() < kClickPairingMs)
            OnActivate(Activation::ClickActive);
        activationPending_ = false;
    } else if (event->type() == QEvent::KeyPress) {
        if (filterKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// True swallows the key before the focused widget sees it; Escape would otherwise reach QDialog,
// which rejects the dialog.
bool CLockDlg::filterKey(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true; // the tool bar stays open and no button is pressed
    case Qt::Key_F1:
        post(UM_MAIN_COMMAND, CMD_TOGGLE_MENU_BAR);
        return true;
    case Qt::Key_F2:
        post(UM_MAIN_COMMAND, CMD_TOGGLE_KEY_PANEL);
        return true;
    case Qt::Key_F3:
        hide();
        return true;
    default:
        return false;
    }
}

} // namespace tavik
