#pragma once
// The keypad test tool: a window of its own that shows the companion keypad's
// picture, lays a green square over the key pressed and sends wheel steps to
// the key panel. Its keypad session finds, opens, reads and follows the
// hot-plug of the keypad; the tool shows what the session posts to it and
// shows or hides itself as the keypad comes and goes.

#include "link/keypad/KeypadSession.h"
#include "link/platform/HidPlatform.h"

#include <QImage>
#include <QWidget>
#include <functional>

namespace tavik {

class CKeyBoardDlg : public QWidget {
public:
    static constexpr int IDD = 148;
    static constexpr int IDC_KEYBOARD_PICTURE = 1062; // hidden; its rectangle frames the picture
    static constexpr int IDC_KEY_HIGHLIGHT = 1063;
    static constexpr int kPictureResource = 150;

    // Posted to the tool by its own threads.
    static constexpr int UM_KEYPAD_KEY = 0x0400 + 201;
    static constexpr int UM_KEYPAD_DEVICE_CHANGE = 0x0400 + 202;

    // Receives the keypad wheel's steps (+1, -1); called on the GUI thread.
    using WheelTarget = std::function<void(int)>;

    // The platform must outlive the tool. The window is built hidden, as a
    // top-level window the main window then owns; Create starts the tool.
    CKeyBoardDlg(HidPlatform& platform, WheelTarget wheel);
    ~CKeyBoardDlg() override;

    // Subscribes to hot-plug notices and, if a keypad is present, opens it,
    // starts it and shows the tool centred on the screen. Without a hot-plug
    // subscription the tool never opens a keypad and stays hidden.
    void Create();

    // The action of one key index; GUI thread.
    void ShowKeyHighlight(int index);

    // Ends the reader and releases the keypad; GUI thread.
    void CloseKeypad() { session_.Close(); }

    bool IsKeypadOpen() const { return session_.IsOpen(); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnDeviceChange(const HotPlugNotice& notice);

    WheelTarget wheel_;
    QWidget* pictureFrame_ = nullptr;
    QWidget* highlight_ = nullptr;
    QImage picture_;

    // Last: its threads stop before anything they post to goes.
    KeypadSession session_;
};

} // namespace tavik
