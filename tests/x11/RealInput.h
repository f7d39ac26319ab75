#pragma once
// Real pointer and key input through the X server's XTest extension: the events
// reach the windows exactly as a mouse and keyboard would deliver them.

#include <QPoint>

#include <memory>
#include <string>

namespace tavik::test {

class RealInput {
public:
    explicit RealInput(const std::string& displayName);
    ~RealInput();
    bool IsOpen() const { return display_ != nullptr; }

    void MoveTo(QPoint global);
    void Press(int button); // 1 left, 2 middle, 3 right
    void Release(int button);
    void Click(QPoint global, int button);
    void Key(unsigned long keysym);
    // What a window's close box does: asks the window manager to close it.
    void CloseBox(unsigned long window);

private:
    void flush();
    struct _XDisplay* display_ = nullptr;
};

} // namespace tavik::test
