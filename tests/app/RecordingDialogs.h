#pragma once
// UserDialogs that record what would have been shown and answer from a script.

#include "ui/UserDialogs.h"

#include <QStringList>

namespace tavik::test {

class RecordingDialogs : public UserDialogs {
public:
    void ShowMessage(QWidget*, const QString& text) override { messages << text; }
    std::optional<QColor> ChooseColour(QWidget*, const QColor& initial) override
    {
        offeredColour = initial;
        ++colourRuns;
        return colourAnswer;
    }
    std::optional<QString> ChooseFileName(const QString&) override { return fileAnswer; }

    QStringList messages;
    QColor offeredColour;
    int colourRuns = 0;
    std::optional<QColor> colourAnswer;
    std::optional<QString> fileAnswer;
};

} // namespace tavik::test
