// The device information rows: formats, removal, reset, pen id.
#include "tests/views/WorkViewFixture.h"

#include "link/platform/sim/SimDescriptors.h"
#include "views/DeviceRowFormat.h"
#include "views/PenDetailsText.h"

#include <thread>

namespace tavik::test {
namespace {

// The decimal part is right-aligned to six characters and the hex part has at least four digits;
// larger values widen the text. Pressure puts three spaces between the two, coordinates only two.
TEST(DeviceRowFormat, LimitsShowDecimalAndUpperCaseHex)
{
    struct Case {
        std::int32_t value;
        const char* pressure;
        const char* coordinate;
    };
    const Case cases[] = {
        { 8191, "  8191   0X1FFF", "  8191  0X1FFF" },
        { 0, "     0   0X0000", "     0  0X0000" },
        { 0x12345, " 74565   0X12345", " 74565  0X12345" },
        { 12345678, "12345678   0XBC614E", "12345678  0XBC614E" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMaxPressureText(c.value), c.pressure);
        EXPECT_EQ(FormatMaxCoordinateText(c.value), c.coordinate);
    }
}

TEST(DeviceRowFormat, LeadingIntegerReadsLikeTheCLibrary)
{
    // Text without leading digits reads as 0, which is how a pen id row showing "NULL" comes to
    // count as id 0. Trailing text is ignored, and a value too large stops at INT32_MAX.
    EXPECT_EQ(LeadingInteger("NULL"), 0);
    EXPECT_EQ(LeadingInteger("12ab"), 12);
    EXPECT_EQ(LeadingInteger("-3"), -3);
    EXPECT_EQ(LeadingInteger("99999999999"), INT32_MAX);
}

TEST(PenDetailsText, RangesSizeTiltAndEraserOfADescriptorTablet)
{
    const auto standard = PenInterfaceFromDescriptor(SimStandardPenDescriptor()); // mm and degrees
    const auto unitless = PenInterfaceFromDescriptor(SimPenDescriptor()); // no units at all
    ASSERT_TRUE(standard && unitless);
    // A copy of the standard pen with its size, tilt ranges and eraser removed. Its case is still
    // given axes with tilt, which must not appear: the interface decides which parts are shown,
    // the axes only fill them in.
    PenInterface bare = *standard;
    bare.hasSize = false;
    bare.tiltX.reset();
    bare.tiltY.reset();
    bare.hasEraser = false;
    PenAxes leaning;
    leaning.tiltX = -12, leaning.tiltY = 5;
    PenAxes erasing;
    erasing.tiltX = -127, erasing.tiltY = 40, erasing.eraser = true;

    // Cases refer to the interfaces instead of copying them, so those must outlive the table.
    // Without axes the tilt shows a dash and the eraser reads off. Without units the size in mm
    // and the degree signs are left out.
    struct Case {
        const PenInterface& pen;
        std::optional<PenAxes> axes;
        const char* text;
    } const cases[] = {
        { *standard, leaning, "Max X 50800 · Max Y 30480 · 254.0 × 152.4 mm\nTilt X -12° Y 5° · Eraser off" },
        { *standard, std::nullopt, "Max X 50800 · Max Y 30480 · 254.0 × 152.4 mm\nTilt – · Eraser off" },
        { *unitless, erasing, "Max X 32767 · Max Y 32767\nTilt X -127 Y 40 · Eraser on" },
        { bare, leaning, "Max X 50800 · Max Y 30480" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPenDetails(c.pen, c.axes), c.text);
}

// Takes one view through a full record, a blank one and a reset; the order matters, because the
// last check depends on what the blank record left behind.
TEST_F(WorkViewTest, DeviceRowsShowTheRecordAndTheRemoval)
{
    TabletInfo info;
    info.SetProductName("Pen Tablet X");
    info.SetVendorIdText("6C1E");
    info.SetProductIdText("0101");
    info.SetFirmwareVersion("V1.2.3");
    info.SetDate("2023-05-06");
    info.SetSerialNumber("SN123");
    info.maxX = 32767;
    info.maxY = 20000;
    info.maxPressure = 8191;
    view->ShowDeviceInfo(info);

    const std::pair<int, const char*> shown[] = {
        { IDC_DEVICE_NAME, "Pen Tablet X" },
        { IDC_VENDOR_ID, "6C1E" },
        { IDC_PRODUCT_ID, "0101" },
        { IDC_FIRMWARE_VERSION, "V1.2.3" },
        { IDC_DATE, "2023-05-06" },
        { IDC_MAX_PRESSURE, "  8191   0X1FFF" },
        { IDC_MAX_X, " 32767  0X7FFF" },
        { IDC_MAX_Y, " 20000  0X4E20" },
        { IDC_SERIAL_NUMBER, "SN123" },
        { IDC_PEN_ID, "0" },
    };
    for (const auto& [id, text] : shown)
        EXPECT_EQ(Text(id), QString::fromUtf8(text)) << id;
    EXPECT_EQ(view->DisplayedDevice().GetProductName(), "Pen Tablet X");
    EXPECT_FALSE(view->Control(IDC_MAX_X)->isVisible()) << "kept up to date but hidden";

    // A blank record empties the text rows, while the pressure row is still formatted, as zero.
    view->ShowDeviceInfo(TabletInfo {});
    for (int id : { IDC_DEVICE_NAME, IDC_VENDOR_ID, IDC_PRODUCT_ID, IDC_FIRMWARE_VERSION, IDC_DATE, IDC_SERIAL_NUMBER })
        EXPECT_EQ(Text(id), QString()) << id;
    EXPECT_EQ(Text(IDC_MAX_PRESSURE), QStringLiteral("     0   0X0000"));

    // Reset writes the word "NULL" into the rows, which is different from showing a blank record.
    view->ResetDeviceInfo();
    for (int id : { IDC_DEVICE_NAME, IDC_MAX_PRESSURE, IDC_MAX_Y, IDC_PEN_ID })
        EXPECT_EQ(Text(id), QStringLiteral("NULL")) << id;
    // Still blank from the empty record shown before the reset.
    EXPECT_EQ(Text(IDC_FIRMWARE_VERSION), QString()) << "reset leaves the firmware row alone";
}

TEST_F(WorkViewTest, ShowPenIdChangesTheRowOnlyForADifferentId)
{
    view->ResetDeviceInfo();
    view->ShowPenId(0); // "NULL" reads as 0
    // Posted work is run before the check, so a change that was merely queued would be noticed.
    ProcessPosted();
    EXPECT_EQ(Text(IDC_PEN_ID), QStringLiteral("NULL"));

    // The id may come from a thread other than the one that owns the view. join() makes sure the
    // call has returned before the posted work is run here.
    std::thread dispatcher([this] { view->ShowPenId(3); });
    dispatcher.join();
    ProcessPosted();
    EXPECT_EQ(Text(IDC_PEN_ID), QStringLiteral("3"));

    view->ShowPenId(-2);
    ProcessPosted();
    EXPECT_EQ(Text(IDC_PEN_ID), QStringLiteral("-2"));
}

} // namespace
} // namespace tavik::test
