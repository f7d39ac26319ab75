/*
 * Builds the work view's child controls from a fixed table. CreateWorkViewTemplate makes the
 * pressure bar and the frame, then walks the table and turns each entry into a label whose style
 * picks its font, colours and alignment. Positions go through DluRect, so the table stays in
 * dialog units. The result gives the caller the bar and a map from control id to label, through
 * which texts and visibility can be changed later.
 */
#include "views/WorkViewTemplate.h"

#include "ui/DialogUnits.h"

#include <QFrame>
#include <QLabel>

namespace tavik {

namespace {

// Value is a filled white field in the larger font with text at the left; the other two are
// transparent captions that differ just in alignment.
enum class ControlStyle { Value, LabelLeft, LabelRight };

struct ControlEntry {
    int id; // 0: a label without id
    const char* text;
    int x, y, w, h; // dialog units
    // A hidden entry is still created and, if it has an id, still listed, so it can be shown later
    // without building it.
    bool shown;
    ControlStyle style;
};

// The static controls of the canvas, in creation order.
const ControlEntry kControls[] = {
    { IDC_X_VALUE, "0", 103, 7, 33, 14, false, ControlStyle::Value },
    { IDC_Y_VALUE, "0", 103, 25, 33, 14, false, ControlStyle::Value },
    { IDC_PRESSURE_VALUE, "0", 79, 53, 33, 14, true, ControlStyle::Value },
    { IDC_PRESSURE_LABEL, "Pressure", 40, 53, 32, 14, true, ControlStyle::LabelRight },
    { IDC_HINT, "[F1]menu [F2]state panel [F3]tool bar [Pen Buuton1]clear [ESC]full screen", 159, 14, 298, 19, true,
        ControlStyle::LabelLeft },
    { 0, "X:", 74, 7, 24, 14, false, ControlStyle::LabelLeft },
    { 0, "Y:", 74, 25, 24, 14, false, ControlStyle::LabelLeft },
    { IDC_ATTRIBUTE_HEADING, "Attribute", 7, 73, 69, 12, true, ControlStyle::LabelRight },
    { IDC_VALUE_HEADING, "Value", 88, 73, 126, 12, true, ControlStyle::LabelLeft },
    { IDC_DEVICE_LABEL, "Device", 7, 91, 69, 12, true, ControlStyle::LabelRight },
    { IDC_DEVICE_NAME, "NULL", 88, 92, 126, 12, true, ControlStyle::LabelLeft },
    { IDC_VID_LABEL, "VID", 7, 108, 69, 12, true, ControlStyle::LabelRight },
    { IDC_VENDOR_ID, "NULL", 88, 108, 126, 12, true, ControlStyle::LabelLeft },
    { IDC_PID_LABEL, "PID", 7, 125, 69, 12, true, ControlStyle::LabelRight },
    { IDC_PRODUCT_ID, "NULL", 88, 125, 126, 12, true, ControlStyle::LabelLeft },
    { IDC_FIRMWARE_LABEL, "Firmware version", 7, 141, 69, 12, true, ControlStyle::LabelRight },
    { IDC_FIRMWARE_VERSION, "NULL", 88, 141, 117, 12, true, ControlStyle::LabelLeft },
    { IDC_DATE_LABEL, "Date", 7, 157, 69, 12, true, ControlStyle::LabelRight },
    { IDC_DATE, "NULL", 88, 157, 235, 12, true, ControlStyle::LabelLeft },
    { IDC_MAX_PRESSURE_LABEL, "Max pressure", 7, 174, 69, 12, true, ControlStyle::LabelRight },
    { IDC_MAX_PRESSURE, "NULL", 88, 174, 126, 12, true, ControlStyle::LabelLeft },
    { 0, "Pen Id", 7, 192, 69, 12, true, ControlStyle::LabelRight },
    { IDC_PEN_ID, "NULL", 88, 192, 10, 12, true, ControlStyle::LabelLeft },
    { 0, "最大X值:", 192, 192, 69, 12, false, ControlStyle::LabelRight },
    { IDC_MAX_X, "NULL", 273, 192, 126, 12, false, ControlStyle::LabelLeft },
    { 0, "最大Y值:", 192, 210, 69, 12, false, ControlStyle::LabelRight },
    { IDC_MAX_Y, "NULL", 273, 210, 126, 12, false, ControlStyle::LabelLeft },
    { 0, "序列号:", 192, 230, 69, 12, false, ControlStyle::LabelRight },
    { IDC_SERIAL_NUMBER, "NULL", 273, 230, 126, 12, false, ControlStyle::LabelLeft },
    { IDC_PEN_DETAILS, "", 7, 214, 240, 24, false, ControlStyle::LabelLeft },
};

const QColor kValueTextColour { 0, 0, 230 };
const QColor kLabelTextColour { 30, 90, 230 };

} // namespace

WorkViewTemplate CreateWorkViewTemplate(QWidget& canvas)
{
    // The pointers in the result do not own anything: the canvas is the parent of each control and
    // deletes it, so they must not be used after the canvas is gone.
    WorkViewTemplate result;
    result.bar = new PressureBarControl(&canvas);
    // The id doubles as the object name, here and for the labels, so a control can also be found
    // with findChild, for example by "1001".
    result.bar->setObjectName(QString::number(IDC_PRESSURE_BAR));
    result.bar->setGeometry(DluRect(493, 7, 8, 270));

    QFont valueFont(QStringLiteral("Arial"));
    valueFont.setPointSize(12);

    // The frame around the information rows: an etched line, nothing filled.
    auto* group = new QFrame(&canvas);
    group->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Spans 64 to 210 vertically, enclosing the rows from the headings at 73 to the pen id row,
    // which ends at 204. The pen details label starts just below, at 214. The frame is created
    // before the labels, so they stack above it.
    group->setGeometry(DluRect(7, 64, 167, 146));
    group->setAttribute(Qt::WA_TransparentForMouseEvents);

    for (const ControlEntry& entry : kControls) {
        // The table holds UTF-8 text, some of it Chinese, which a Latin-1 conversion would garble.
        auto* label = new QLabel(QString::fromUtf8(entry.text), &canvas);
        label->setGeometry(DluRect(entry.x, entry.y, entry.w, entry.h));
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // statics: presses reach the canvas
        // Lets a long text such as the hint line break within its rectangle instead of being cut
        // off at the right edge.
        label->setWordWrap(true);
        label->setAlignment((entry.style == ControlStyle::LabelRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        QPalette palette = label->palette();
        if (entry.style == ControlStyle::Value) {
            label->setFont(valueFont);
            // A label does not paint its background by default; without this the white Window
            // colour set next would have no effect.
            label->setAutoFillBackground(true);
            palette.setColor(QPalette::Window, Qt::white);
            palette.setColor(QPalette::WindowText, kValueTextColour);
        } else {
            palette.setColor(QPalette::WindowText, kLabelTextColour);
        }
        label->setPalette(palette);
        // An explicit hide also keeps the label hidden when the canvas itself is shown; the others
        // appear together with it.
        label->setVisible(entry.shown);
        // Labels with id 0, such as "X:", would all share one key, so they stay out of the map and
        // cannot be reached through it. Other ids must be unique in the table, or a later entry
        // would replace an earlier one in the map.
        if (entry.id != 0) {
            label->setObjectName(QString::number(entry.id));
            result.labels[entry.id] = label;
        }
    }
    return result;
}

} // namespace tavik
