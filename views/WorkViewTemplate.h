#pragma once
// The controls of the work view's window design: the pressure bar, the value
// texts, the labels, the hint line and the device information rows, placed in
// dialog units with their texts, colours and fonts.

#include "views/PressureBarControl.h"

#include <map>

class QLabel;
class QWidget;

namespace tavik {

// Control ids of the work view.
enum WorkViewControl : int {
    IDC_PRESSURE_BAR = 1001,
    IDC_X_VALUE = 1002,
    IDC_Y_VALUE = 1003,
    IDC_PRESSURE_VALUE = 1004,
    IDC_DEVICE_NAME = 1023,
    IDC_VENDOR_ID = 1024,
    IDC_PRODUCT_ID = 1025,
    IDC_DATE = 1026,
    IDC_MAX_PRESSURE = 1027,
    IDC_MAX_X = 1028,
    IDC_MAX_Y = 1029,
    IDC_SERIAL_NUMBER = 1030,
    IDC_PEN_ID = 1031,
    IDC_FIRMWARE_VERSION = 1042,
    IDC_HINT = 1085,
    IDC_PRESSURE_LABEL = 1086,
    IDC_ATTRIBUTE_HEADING = 1087,
    IDC_DEVICE_LABEL = 1088,
    IDC_VID_LABEL = 1089,
    IDC_PID_LABEL = 1090,
    IDC_FIRMWARE_LABEL = 1091,
    IDC_DATE_LABEL = 1092,
    IDC_MAX_PRESSURE_LABEL = 1093,
    IDC_VALUE_HEADING = 1094,
    IDC_PEN_DETAILS = 1095, // a pen tablet read through its report descriptor: ranges, size, tilt, eraser
};

struct WorkViewTemplate {
    PressureBarControl* bar = nullptr;
    std::map<int, QLabel*> labels; // by control id; labels without an id are not listed
};

// Creates the controls as children of the canvas.
WorkViewTemplate CreateWorkViewTemplate(QWidget& canvas);

} // namespace tavik
