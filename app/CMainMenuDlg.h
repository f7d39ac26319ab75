#pragma once
// The menu bar: a strip of large icon buttons across the top of the main window.
// It paints its items itself, frames the item under the mouse and the item last
// clicked, and turns clicks and a few function keys into UM_MAIN_COMMAND posts.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

namespace tavik {

class LanguageFile;

class CMainMenuDlg : public QWidget {
public:
    static constexpr int kCellSize = 64;
    static constexpr int kCellTop = 4;

    inline static const QColor kBackground { 255, 255, 255 };
    inline static const QColor kBorder { 217, 217, 217 };
    inline static const QColor kHover { 17, 127, 187 };
    inline static const QColor kLastClicked { 77, 177, 222 };
    inline static const QColor kLabelText { 38, 37, 37 };

    struct MenuItem {
        int command = 0;
        std::string label; // UTF-8, converted whenever it is painted
        QImage icon; // null: no icon
        QRect cell;
    };

    explicit CMainMenuDlg(QWidget* parent = nullptr);

    // Appends an item in the next 64-pixel cell; returns the command.
    int AddItem(int command, std::string label, QImage icon);

    // The six items of the main window's bar, labels from the "Menu" section.
    void AddMainItems(LanguageFile& language);

    // Where commands go; by default the parent window at the time of posting.
    void SetCommandTarget(QObject* target) { target_ = target; }

    const std::vector<MenuItem>& Items() const { return items_; }
    int LastClicked() const { return lastClicked_; }
    QPoint MousePosition() const { return mouse_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // 1-based number of the first item whose cell holds the recorded mouse position; 0 if none.
    int itemAtMouse() const;
    void post(int command, std::intptr_t lParam);
    void drawBar();

    std::vector<MenuItem> items_;
    QPixmap surface_; // the whole bar is drawn here, then copied in one block
    QFont labelFont_;
    QPoint mouse_ { 0, 0 }; // last position reported by a mouse move
    int lastClicked_ = -1;
    QObject* target_ = nullptr;
};

} // namespace tavik
