#pragma once
// The advanced function dialog (CAdvFunctionDlg): CMD_ADVANCE hands it the
// session and runs it modally on the GUI thread.

namespace tavik {

class TabletSession;

class IAdvFunction {
public:
    virtual ~IAdvFunction() = default;

    virtual void RunModal(TabletSession* session) = 0;
};

} // namespace tavik
