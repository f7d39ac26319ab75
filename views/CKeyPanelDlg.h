#pragma once
// The key panel: express keys, virtual key, wheel total and dial, pen barrel buttons
// and the report rate, down the left side of the main window.

#include "ui/IKeyPanel.h"
#include "views/ColourLabel.h"
#include "views/KeyPanelState.h"

#include <QRect>
#include <QWidget>
#include <array>

namespace tavik {

class LanguageFile;

class CKeyPanelDlg : public QWidget, public IKeyPanel {
public:
    // Control ids of the panel.
    enum : int {
        IDC_PHYSICS_KEY = 1006,
        IDC_VIRTUAL_KEY_LABEL = 1007,
        IDC_WHEEL_LABEL = 1008,
        IDC_PEN_LABEL = 1009,
        IDC_VIRTUAL_KEY = 1018,
        IDC_WHEEL_TOTAL = 1019,
        IDC_PEN_VALUE = 1020,
        IDC_B1 = 1021,
        IDC_B2 = 1022,
        IDC_B3 = 1037,
        IDC_RATE_LABEL = 1023,
        IDC_RATE = 1024,
        IDC_DIAL = 1064,
    };
    static constexpr int kShownKeys = 20;
    static constexpr int kStoredKeys = KeyPanelState::kStoredKeys;
    // Label id of key bit i (K(i+1)); the ids are not in bit order.
    static constexpr std::array<int, kShownKeys> kKeyIds = { 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1025, 1029,
        1027, 1031, 1026, 1030, 1028, 1032, 1033, 1034, 1035, 1036 };

    inline static const QColor kKeyGreen { 0, 240, 0 };
    inline static const QColor kContactGreen { 33, 180, 33 };
    inline static const QColor kGrey { 240, 240, 240 };
    inline static const QColor kSectionText { 30, 90, 230 };
    inline static const QColor kBorder { 177, 177, 177 };

    explicit CKeyPanelDlg(QWidget* parent = nullptr);

    // Section headings from the language file's "StatePanel" section, where present.
    void ApplyLanguage(LanguageFile& language);

    QWidget* Widget() override { return this; }

    // The setters may be called from any thread: they store the value in the
    // panel's thread-safe state and leave every widget change to the panel's own thread.
    void SetKeyStates(int keyMask, int keyState) override;
    void SetVirtualKey(int value) override;
    void AddWheelDelta(int delta) override;
    void SetPenButtons(int penButtons) override;
    void ShowReportRate(int reportsInLastSecond) override;
    void ResetWheel() override;

    int KeyState(int slot) const { return state_.KeyState(slot); }
    int WheelTotal() const override { return state_.WheelTotal(); }
    int LastPenButtons() const { return state_.PenButtons(); }
    QRect DialArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColourLabel* addLabel(int id, const char* text, QRect dialogRect, bool shown, ColourLabel::ColourRule rule);
    void applyPanelFont();
    void showChange(KeyPanelState::Noted noted);
    void applyChanges();
    LabelColours barrelColours(int lit, int contact) const;

    KeyPanelState state_;

    // GUI thread only from here on.
    std::array<ColourLabel*, kShownKeys> keyLabels_ {};
    std::array<ColourLabel*, 3> barrelLabels_ {};
    ColourLabel* virtualKeyValue_ = nullptr;
    ColourLabel* wheelValue_ = nullptr;
    ColourLabel* penValue_ = nullptr;
    ColourLabel* rateValue_ = nullptr;
    QWidget* dial_ = nullptr;
};

} // namespace tavik
