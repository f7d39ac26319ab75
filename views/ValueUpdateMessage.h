#pragma once
// The canvas's value update message: wParam is the value control's id, the
// text travels with the event and dies with it.

#include "ui/Messages.h"

#include <QString>

namespace tavik {

class ValueUpdateMessage : public WindowMessage {
public:
    ValueUpdateMessage(int controlId, QString text)
        : WindowMessage(UM_VALUE_UPDATE, controlId, 0)
        , text_(std::move(text))
    {
    }

    const QString& Text() const { return text_; }

private:
    QString text_;
};

} // namespace tavik
