#pragma once
// A real-time data window with a fixed clock and recorded prompts: the chooser
// answers with `chosenPath` (or cancels when it is empty), messages are kept.

#include "tools/CRealTimeOutputDlg.h"
#include "ui/Messages.h"
#include "ui/UserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tavik::test {

// Keeps every message and answers the chooser from the fixture's fields.
class RecordingDialogs final : public UserDialogs {
public:
    RecordingDialogs(std::vector<std::string>& messages, std::vector<std::string>& offered, std::string& answer)
        : messages_(messages)
        , offered_(offered)
        , answer_(answer)
    {
    }
    void ShowMessage(QWidget*, const QString& text) override { messages_.push_back(text.toStdString()); }
    std::optional<QColor> ChooseColour(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QString> ChooseFileName(const QString& initialName) override
    {
        offered_.push_back(initialName.toStdString());
        if (answer_.empty())
            return std::nullopt;
        return QString::fromStdString(answer_);
    }

private:
    std::vector<std::string>& messages_;
    std::vector<std::string>& offered_;
    std::string& answer_;
};

class RealTimeOutputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<CRealTimeOutputDlg>(
            slot, std::make_shared<RecordingDialogs>(messages, chooserNames, chosenPath));
        dlg->SetClock([this] { return clock; });
    }

    // A report as the reader thread hands it to the hook, then listed on the next frame.
    void Report(std::vector<std::uint8_t> bytes, std::int64_t stampUs = 0)
    {
        slot.Call(bytes.data(), static_cast<std::int32_t>(bytes.size()), stampUs);
        QCoreApplication::sendPostedEvents(dlg.get(), UM_RAW_REPORT);
        dlg->OnFrame();
    }

    // A row made directly, whether or not the window is shown.
    void Row(std::vector<std::uint8_t> bytes)
    {
        dlg->OnRawReport(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }

    std::string PathIn(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    RawReportHookSlot slot;
    std::unique_ptr<CRealTimeOutputDlg> dlg;
    RowTime clock { 9, 5, 3, 7 };
    std::string chosenPath;
    std::vector<std::string> chooserNames;
    std::vector<std::string> messages;
    QTemporaryDir dir;
};

} // namespace tavik::test
