#pragma once
// The floating "Tool Bar": push buttons that post commands to the main window.

#include "ui/IToolBar.h"

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <cstdint>

class QPushButton;

namespace tavik {

class LanguageFile;

class CLockDlg : public QDialog, public IToolBar {
public:
    enum : int {
        IDC_LOCK = 1065,
        IDC_CLEAR = 1066,
        IDC_MENU = 1067,
        IDC_STATE = 1068,
        IDC_CORNER = 1069,
        IDC_DATA = 1070,
    };
    // How the window became active or inactive, as the platform reports it.
    enum class Activation { Inactive, Active, ClickActive };

    explicit CLockDlg(QWidget* owner = nullptr);

    // Title and button texts from the language file's "ToolBar" section, where present.
    void ApplyLanguage(LanguageFile& language);

    // Where posts go; by default the owner window at the time of posting.
    void SetCommandTarget(QObject* target) { target_ = target; }

    QWidget* Widget() override { return this; }
    bool IsClickActive() const override { return active_.load(std::memory_order_relaxed) == 1; }

    std::uint8_t Locked() const { return locked_; }
    int CornerToggle() const { return cornerToggle_; }
    QPushButton* Button(int id) const;

    // Only an activation by a mouse click sets the active byte; leaving clears it.
    void OnActivate(Activation how);

    void OnLock();
    void OnCorner();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(int id, const char* text, int x, int y, bool shown);
    bool filterKey(QKeyEvent* key);
    void post(int message, std::intptr_t wParam, std::intptr_t lParam = 0);

    std::uint8_t locked_ = 0;
    int cornerToggle_ = 0;
    std::atomic<std::uint8_t> active_ { 0 }; // read by the tablet-event listener on another thread
    QObject* target_ = nullptr;

    // Activation and its mouse press come in either order: pair them within a short window.
    QElapsedTimer lastPress_;
    QElapsedTimer activatedAt_;
    bool activationPending_ = false;
};

} // namespace tavik
