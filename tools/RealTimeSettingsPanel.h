#pragma once
// The real-time data window's settings panel: which columns the list shows,
// list and file output, the capture file's form, and saving the selected rows.
// It lies beyond the window's right edge and stays hidden, so the program runs
// with all columns, list output on, file output off and the text form. It only
// holds the controls; the window's handlers react to their clicks.

#include "tools/CaptureLine.h"

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;

namespace tavik {

class RealTimeSettingsPanel : public QWidget {
public:
    // Called when the control is clicked, after it took its new state.
    struct Handlers {
        std::function<void(int column)> column;
        std::function<void()> fileOutput;
        std::function<void()> listOutput;
        std::function<void(int format)> format;
        std::function<void()> saveSelected;
    };

    RealTimeSettingsPanel(Handlers handlers, QWidget* parent);

    QCheckBox* ColumnBox(int column) const { return columnBoxes_[static_cast<std::size_t>(column)]; }
    QCheckBox* FileOutputBox() const { return fileOutputBox_; }
    QCheckBox* ListOutputBox() const { return listOutputBox_; }
    void SetColumnBoxesEnabled(bool enabled);

private:
    Handlers handlers_;
    std::array<QCheckBox*, kColumnCount> columnBoxes_ {};
    QCheckBox* fileOutputBox_ = nullptr;
    QCheckBox* listOutputBox_ = nullptr;
};

} // namespace tavik
