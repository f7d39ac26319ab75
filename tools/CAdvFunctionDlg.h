#pragma once
// The advanced function dialog: reads any string descriptor of the open tablet
// by index and shows it as text and as raw bytes, beside the hardware ids of
// every HID interface present.

#include "link/platform/HidPlatform.h"
#include "ui/IAdvFunction.h"
#include "ui/UserDialogs.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tavik {

// What the dialog needs of the tablet link: the platform, for the device list,
// and the tablet interface open at the moment (null when none).
struct TabletAccess {
    HidPlatform* platform = nullptr;
    std::function<std::shared_ptr<HidDevice>()> openDevice;
};

class CAdvFunctionDlg : public QDialog, public IAdvFunction {
public:
    static constexpr int IDD = 146;
    static constexpr int IDC_INDEX = 1057;
    static constexpr int IDC_DEVICE_LIST = 1058;
    static constexpr int IDC_GET_DESCRIPTOR = 1059;
    static constexpr int IDC_CHAR_VALUE = 1060;
    static constexpr int IDC_RAW_DATA = 1061;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    static constexpr int kBufferBytes = 128;
    static constexpr int kReadBytes = 64;

    // Messages go through the program's dialogs seam.
    explicit CAdvFunctionDlg(std::shared_ptr<UserDialogs> dialogs, QWidget* parent = nullptr);

    // Set by the main window before each run.
    void SetSession(TabletAccess access);

    // CMD_ADVANCE: reads through the session's tablet link, then runs modally.
    void RunModal(TabletSession* session) override;

    // Initialises and runs the dialog modally; the result of the run.
    int DoModal();

    // Rebuilds the lists, clears the fields and decides, once per run, whether
    // reading is possible: only with a tablet interface open right now.
    bool OnInitDialog();

    // "获取描述": reads the string whose index the combo box holds.
    void OnGetDescriptor();

private:
    TabletAccess session_;
    bool sessionSet_ = false;
    std::shared_ptr<UserDialogs> dialogs_;

    QListWidget* deviceList_ = nullptr;
    QComboBox* index_ = nullptr;
    QPushButton* getDescriptor_ = nullptr;
    QLineEdit* charValue_ = nullptr;
    QPlainTextEdit* rawData_ = nullptr;
};

} // namespace tavik
