/*
 * Lays out icon items in a row of square cells, paints them and posts their commands. Mouse moves
 * record a position, and both painting and clicking look items up by that position. Each repaint
 * draws the whole bar into an off-screen pixmap sized by resizeEvent, then copies it to the
 * widget. Clicks and function keys leave through one post method, with lParam telling the receiver
 * how the command was given.
 */
#include "app/CMainMenuDlg.h"

#include "ui/LanguageFile.h"
#include "ui/Messages.h"
#include "ui/SupportHelpers.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tavik {

CMainMenuDlg::CMainMenuDlg(QWidget* parent)
    : QWidget(parent)
    , labelFont_(QStringLiteral("Arial"))
{
    setObjectName(QStringLiteral("129"));
    labelFont_.setPointSize(12);
    setMouseTracking(true); // moves without a button drive the hover frame
    // A plain QWidget takes no focus by default, and without focus keyPressEvent would get no
    // keys.
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background, so paintEvent has to cover every pixel; copying the
    // full-size surface does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int CMainMenuDlg::AddItem(int command, std::string label, QImage icon)
{
    // The count before the append gives the column: the third item has k = 2 and covers x 128 to
    // 191 and y 4 to 67. Neighbouring cells touch but share no pixel.
    const int k = static_cast<int>(items_.size());
    items_.push_back(
        { command, std::move(label), std::move(icon), QRect(kCellSize * k, kCellTop, kCellSize, kCellSize) });
    update();
    return command;
}

void CMainMenuDlg::AddMainItems(LanguageFile& language)
{
    struct Entry {
        int command;
        const char* key;
        const char* builtIn;
        int icon;
    };
    // Order matters: mouseReleaseEvent picks out items 3 and 4 by position, here the pressure line
    // and clear. Moving an entry changes which commands answer a right click.
    static constexpr Entry kEntries[] = {
        { CMD_FULL_SCREEN, "full", "Full", 139 },
        { CMD_SINGLE_LINE, "single_line", "Line1", 140 },
        { CMD_PRESSURE_LINE, "pressure_line", "Line2", 138 },
        { CMD_CLEAR, "clear", "Clear", 141 },
        { CMD_EXIT, "exit", "Exit", 143 },
        { CMD_ADVANCE, "advance", "Advance", 147 },
    };
    // SelectSection runs only on a loaded file. Each label then falls back to its built-in text
    // separately, so a partly translated section still fills the bar.
    const bool useFile = language.IsLoaded() && language.SelectSection("Menu") != nullptr;
    for (const Entry& entry : kEntries) {
        const char* text = useFile ? language.LookupText(entry.key) : nullptr;
        AddItem(entry.command, text != nullptr ? std::string(text) : std::string(entry.builtIn),
            LoadPngResource(entry.icon));
    }
}

// Counting from 1 leaves 0 free for "none". A mouse at (70, 30) lies in the second cell and gives
// 2; callers subtract 1 to index items_.
int CMainMenuDlg::itemAtMouse() const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].cell.contains(mouse_))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void CMainMenuDlg::post(int command, std::intptr_t lParam)
{
    PostMainCommand(target_ != nullptr ? target_ : parent(), command, lParam);
}

void CMainMenuDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An empty size would make a null pixmap, which cannot be painted on, so the previous surface
    // is kept.
    if (width() > 0 && height() > 0)
        surface_ = QPixmap(size());
}

void CMainMenuDlg::drawBar()
{
    QPainter painter(&surface_);
    painter.setPen(kBorder);
    painter.setBrush(kBackground);
    // The outline adds one pixel to each dimension, so the reduced rectangle fills the surface
    // exactly. This also overwrites the undefined content of a new pixmap.
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));

    painter.setFont(labelFont_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const MenuItem& item = items_[i];
        const QRect& cell = item.cell;
        // Inset by two pixels on every side; a 1-pixel outline of (w - 5) x (h - 5) covers w - 4 pixels.
        const QRect frame(cell.left() + 2, cell.top() + 2, cell.width() - 5, cell.height() - 5);
        if (item.cell.contains(mouse_)) {
            painter.setPen(kHover);
            painter.setBrush(Qt::white);
            painter.drawRect(frame);
        }
        // lastClicked_ starts at -1 and numbers start at 1, so nothing is marked before the first
        // click.
        if (static_cast<int>(i) + 1 == lastClicked_) {
            // Dotted over white: the gaps hide the hover frame beneath.
            painter.setPen(QPen(Qt::white, 0));
            painter.setBrush(Qt::white);
            painter.drawRect(frame);
            painter.setPen(QPen(kLastClicked, 0, Qt::DotLine));
            painter.drawRect(frame);
        }
        // In a 64-pixel cell the icon is scaled to 60 x 40, whatever its own proportions. The
        // label area starts at row 32 and overlaps the icon's lower rows, so the text must be
        // drawn afterwards.
        if (!item.icon.isNull())
            painter.drawImage(QRect(cell.left() + 2, cell.top() + 2, cell.width() - 4, cell.height() - 24), item.icon);

        const QRect labelRect(QPoint(cell.left(), cell.top() + 32), QPoint(cell.right(), cell.bottom() - 4));
        const QString label = QString::fromUtf8(item.label.data(), static_cast<qsizetype>(item.label.size()));
        const QRect textRect
            = painter.boundingRect(labelRect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, label);
        // The measured text can be wider than the cell; the intersection keeps the white fill off
        // neighbouring items.
        painter.fillRect(textRect.intersected(labelRect), Qt::white); // opaque text background
        painter.setPen(kLabelText);
        painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, label);
    }
}

void CMainMenuDlg::paintEvent(QPaintEvent*)
{
    if (surface_.isNull())
        return;
    // The painter inside drawBar ends when it returns, before the surface is read as a source.
    drawBar();
    QPainter(this).drawPixmap(0, 0, surface_);
}

void CMainMenuDlg::mouseMoveEvent(QMouseEvent* event)
{
    mouse_ = event->position().toPoint();
    update();
    QWidget::mouseMoveEvent(event);
}

void CMainMenuDlg::leaveEvent(QEvent* event)
{
    // (0, 0) lies above every cell, so no item shows the hover frame.
    mouse_ = QPoint(0, 0);
    update();
    QWidget::leaveEvent(event);
}

void CMainMenuDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // The recorded position decides, not the release's own: a click that arrives
    // without a preceding move selects nothing.
    const int n = itemAtMouse();
    if (n > 0) {
        const MenuItem& item = items_[static_cast<std::size_t>(n - 1)];
        if (event->button() == Qt::LeftButton) {
            lastClicked_ = n;
            post(item.command, 0);
            update();
        } else if (event->button() == Qt::RightButton) {
            lastClicked_ = n;
            // A right click sends the item number as lParam where a left click sends 0. For the
            // pressure line, the main window takes a value above 0 as the request to show the
            // slider at the cursor.
            if (n == 3 || n == 4) {
                post(item.command, n);
                update();
            }
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Accepting a key stops Qt from offering it to the parent. Of the commands posted here, the main
// window uses lParam only for CMD_FULL_SCREEN.
void CMainMenuDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    case Qt::Key_Escape:
        post(CMD_FULL_SCREEN, KEY_ARG_ESCAPE);
        // Not passed on: the main window would only swallow it.
        event->accept();
        return;
    case Qt::Key_F1:
        post(CMD_TOGGLE_MENU_BAR, KEY_ARG_F1);
        event->accept();
        return;
    case Qt::Key_F2:
        post(CMD_TOGGLE_KEY_PANEL, KEY_ARG_F2);
        event->accept();
        return;
    case Qt::Key_F3:
        post(CMD_TOGGLE_TOOL_BAR, KEY_ARG_F3);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace tavik
