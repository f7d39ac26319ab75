#pragma once
// The windows' posted messages. A window message of the design becomes a custom
// QEvent whose type number is the message's own value, posted with
// QCoreApplication::postEvent: thread-safe, delivered in posting order on the
// receiver's (GUI) thread. Receivers handle them in QObject::event / customEvent.

#include "ui/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdint>

namespace tavik {

// Message values (WM_USER = 0x0400).
constexpr int UM_MAIN_COMMAND = 0x0465; // to the main window: wParam command code, lParam argument
constexpr int UM_EDGE_BUTTON = 0x0466; // to the main window: wParam edge code 1 or 2
constexpr int UM_EDGE_LOCK = 0x0467; // to the main window: wParam 0 unlock, 1 lock
constexpr int UM_VALUE_UPDATE = 0x0465; // to the work view canvas: wParam control id, payload the text
constexpr int UM_RAW_REPORT = 0x2766; // to the real-time data window: one raw input report

// Command codes of UM_MAIN_COMMAND. Any other code is ignored by the main window.
enum MainCommand : int {
    CMD_FULL_SCREEN = 1,
    CMD_SINGLE_LINE = 2,
    CMD_PRESSURE_LINE = 3,
    CMD_MODE_3 = 4,
    CMD_MODE_4 = 5,
    CMD_PEN_COLOUR = 6,
    CMD_CLEAR = 7,
    CMD_SELECT_DEVICE = 8,
    CMD_EXIT = 9,
    CMD_ADVANCE = 10,
    CMD_TOGGLE_MENU_BAR = 101,
    CMD_TOGGLE_KEY_PANEL = 102,
    CMD_TOGGLE_TOOL_BAR = 103,
    CMD_LINE_WIDTH = 201,
    CMD_CORNER_TEST = 202,
    CMD_SMOOTHING = 203,
    CMD_CURSOR_OFF = 204,
    CMD_CURSOR_OFF2 = 205,
    CMD_SHOW_DATA = 206,
};

// lParam values that senders attach to key-driven commands (the key's virtual-key code).
constexpr std::intptr_t KEY_ARG_ESCAPE = 27;
constexpr std::intptr_t KEY_ARG_F1 = 112;
constexpr std::intptr_t KEY_ARG_F2 = 113;
constexpr std::intptr_t KEY_ARG_F3 = 114;

// Edge codes carried by UM_EDGE_BUTTON.
constexpr int EDGE_CODE_TOP = 1; // toggles the menu bar
constexpr int EDGE_CODE_LEFT = 2; // toggles the key panel

// One posted window message. Subclass it when the message owns a payload
// (the payload then dies with the event, also when the receiver is gone).
class WindowMessage : public QEvent {
public:
    WindowMessage(int message, std::intptr_t wParam, std::intptr_t lParam)
        : QEvent(static_cast<QEvent::Type>(message))
        , wParam_(wParam)
        , lParam_(lParam)
    {
    }

    int Message() const { return static_cast<int>(type()); }
    std::intptr_t WParam() const { return wParam_; }
    std::intptr_t LParam() const { return lParam_; }

private:
    std::intptr_t wParam_;
    std::intptr_t lParam_;
};

// Posts a message to a window; safe from any thread. A null target drops it.
inline void PostWindowMessage(QObject* target, int message, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
{
    if (target != nullptr)
        PostEvent(target, new WindowMessage(message, wParam, lParam));
}

inline void PostMainCommand(QObject* mainWindow, int command, std::intptr_t lParam = 0)
{
    PostWindowMessage(mainWindow, UM_MAIN_COMMAND, command, lParam);
}

} // namespace tavik
