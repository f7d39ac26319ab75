#pragma once
// The panels and side windows the main window owns. Each is a Qt child (or an
// owned top-level) of the main window; these are non-owning views onto them,
// set once the panels are made (the data window on its first use). They are constructed in one place,
// CTavikDlg::CreatePanels (CTavikDlgPanels.cpp), in the order of the initial layout.

#include "ui/IAdvFunction.h"
#include "ui/IEdgeButton.h"
#include "ui/IKeyPanel.h"
#include "ui/IToolBar.h"
#include "ui/IWorkView.h"

#include <QWidget>

#include <memory>

namespace tavik {

struct MainPanels {
    QWidget* menuBar = nullptr; // CMainMenuDlg, docked across the top
    IWorkView* workView = nullptr; // CMainWorkViewDlg, the canvas and device rows
    IKeyPanel* keyPanel = nullptr; // CKeyPanelDlg, docked on the left
    IAdvFunction* advFunction = nullptr; // CAdvFunctionDlg, run modally by CMD_ADVANCE
    QWidget* slider = nullptr; // CSliderParamDlg, top-level owned by the main window
    QWidget* keypadTool = nullptr; // CKeyBoardDlg, top-level owned by the main window
    IEdgeButton* leftEdge = nullptr; // CRetractButtonDlg shape 2, edge code 2, child of the work view
    IEdgeButton* topEdge = nullptr; // CRetractButtonDlg shape 3, edge code 1, child of the work view
    IToolBar* toolBar = nullptr; // CLockDlg, floating, owned by the main window
    QWidget* dataWindow = nullptr; // CRealTimeOutputDlg, made on the first CMD_SHOW_DATA
};

} // namespace tavik
