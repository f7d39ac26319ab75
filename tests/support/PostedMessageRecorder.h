#pragma once
// Stands in for the main window as the target of posted window messages and
// records every one it receives.

#include "ui/Messages.h"

#include <QCoreApplication>
#include <QObject>
#include <QWidget>
#include <vector>

namespace tavik::test {

struct PostedMessage {
    int message;
    std::intptr_t wParam;
    std::intptr_t lParam;
    friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const PostedMessage& m)
{
    return os << "{0x" << std::hex << m.message << std::dec << ", " << m.wParam << ", " << m.lParam << "}";
}

template <class Base> class BasicRecorder : public Base {
public:
    using Base::Base;

    // Delivers what is queued for this object and hands over everything received so far.
    std::vector<PostedMessage> Take()
    {
        QCoreApplication::sendPostedEvents(this);
        return std::exchange(received_, {});
    }

protected:
    bool event(QEvent* e) override
    {
        const int type = static_cast<int>(e->type());
        if (type == UM_MAIN_COMMAND || type == UM_EDGE_BUTTON || type == UM_EDGE_LOCK) {
            const auto* m = static_cast<WindowMessage*>(e);
            received_.push_back({ m->Message(), m->WParam(), m->LParam() });
            return true;
        }
        return Base::event(e);
    }

private:
    std::vector<PostedMessage> received_;
};

using PostedMessageRecorder = BasicRecorder<QObject>;
// A window that records, for widgets that post to their parent or owner.
using RecordingWindow = BasicRecorder<QWidget>;

} // namespace tavik::test
