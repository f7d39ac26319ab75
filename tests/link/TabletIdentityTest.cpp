/*
 * Follows a tablet's identity from raw descriptor bytes to the fixed text fields of
 * TabletIdentity. A session or link reads indexed strings from a fake device, ParseGeometry and
 * Utf16LeToUtf8 decode them, and CopyToField cuts the result to the field. The cases also cover
 * absent descriptors, a pen tablet of another vendor and a read without a tablet.
 */
#include "link/pen/PenInterface.h"
#include "link/platform/sim/SimDescriptors.h"
#include "link/session/TabletSession.h"
#include "link/vendor/IdentityFields.h"
#include "tests/link/FakeTablet.h"
#include "tests/support/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace tavik {
namespace {

TEST(TabletIdentity, ReadsIdsGeometryAndStrings)
{
    test::FakeTablet tablet;
    auto& strings = tablet.device->strings;
    // String 100 holds the geometry as little-endian pairs: 98 B2 is 0xB298 = 45720 for X, 1A 72
    // is 0x721A = 29210 for Y, and bytes 6 and 7 give 0x07FF = 2047 for pressure. Strings 2 to 5
    // are the product name, serial, firmware and date.
    strings[100] = { 0x98, 0xB2, 0x1A, 0x72, 0x00, 0x00, 0xFF, 0x07, 0, 0, 0, 0 };
    strings[2] = test::Utf16Bytes(u"Pen Tablet 数位板");
    strings[3] = test::Utf16Bytes(u"SN0001");
    strings[4] = test::Utf16Bytes(u"V1.02");
    strings[5] = test::Utf16Bytes(u"2024-05-01");
    TabletSession session(tablet.link);
    ASSERT_EQ(session.Start(), 0);

    TabletIdentity id;
    ASSERT_EQ(session.ReadIdentity(&id), 0);
    EXPECT_EQ(id.maxX, 45720);
    EXPECT_EQ(id.maxY, 29210);
    EXPECT_EQ(id.maxPressure, 2047);
    EXPECT_STREQ(id.vendorIdText, "6c1e"); // the path's letter case
    EXPECT_STREQ(id.productIdText, "0120");
    EXPECT_STREQ(id.productName, "Pen Tablet 数位板");
    EXPECT_STREQ(id.serialNumber, "SN0001");
    EXPECT_STREQ(id.firmwareVersion, "V1.02");
    EXPECT_STREQ(id.date, "2024-05-01");

    const TabletInfo info = MakeTabletInfo(id);
    EXPECT_EQ(info.GetVendorIdText(), "6c1e");
    EXPECT_EQ(info.GetProductName(), "Pen Tablet 数位板");
    EXPECT_EQ(info.maxX, 45720);
    EXPECT_EQ(info.channelCount, 0);
}

TEST(TabletIdentity, HighGeometryBytesAndMissingDescriptors)
{
    std::array<std::uint8_t, 64> g {};
    // X and Y have a third byte apart from the first two, at offset 10 for X and 11 for Y. X
    // becomes 0x02 << 16 plus 0x0001, which is 0x020001.
    g[0] = 0x01, g[10] = 0x02, g[2] = 0x03, g[11] = 0x01;
    const TabletGeometry geometry = ParseGeometry(g);
    EXPECT_EQ(geometry.maxX, 0x020001);
    EXPECT_EQ(geometry.maxY, 0x010003);

    test::FakeTablet tablet; // no descriptors at all
    TabletSession session(tablet.link);
    ASSERT_EQ(session.Start(), 0);
    TabletIdentity id;
    // Absent descriptors are not an error: the call still succeeds, with zero numbers and empty
    // texts.
    ASSERT_EQ(session.ReadIdentity(&id), 0);
    EXPECT_EQ(id.maxX, 0);
    EXPECT_STREQ(id.productName, "");
}

// Another vendor's pen tablet has no identity strings of its own: the serial is
// the one the system knows the device by, the firmware its USB release number.
TEST(TabletIdentity, APenTabletOfAnotherVendorStatesItsSerialAndRelease)
{
    // The release number is read as hexadecimal digits, the high byte before the point and the low
    // byte after it: 0x0102 gives "1.02", with no leading zero in front but two digits behind.
    const struct {
        std::uint16_t release;
        std::optional<std::string> uniq; // unset: the backend cannot name the device
        const char* firmware;
        std::string serial; // cut to the field's 31 bytes
    } cases[] = {
        { 0x0102, "8CH0J61002154", "1.02", "8CH0J61002154" },
        { 0x1234, "", "12.34", "" },
        { 0x0000, std::nullopt, "", "" }, // the backend does not know the release
        { 0x0100, std::string(40, 'S'), "1.00", std::string(31, 'S') },
    };
    for (const auto& c : cases) {
        const std::string path = "fake/hid#vid_256c&pid_006d&mi_00#1";
        auto platform = std::make_shared<FakeHidPlatform>();
        // The revision in this hardware id stays 0102 in all cases while the release in the
        // attributes changes, so the firmware text can only come from the attributes.
        auto device = platform->AddInterface("HID\\VID_256C&PID_006D&REV_0102&MI_00", path);
        device->attributes = { 0x256C, 0x006D, c.release };
        device->reportDescriptor = SimStandardPenDescriptor();
        if (c.uniq)
            device->names = HidDeviceNames { "Other Pen", "usb-x/input0", 3, *c.uniq };
        auto link = TabletLink::Create(platform);
        // Opened through the link without a session, with the interface description that
        // PenInterfaceAt finds for the same path.
        ASSERT_TRUE(link->OpenTabletDevice(path, PenInterfaceAt(*platform, path)));

        TabletIdentity id;
        ASSERT_EQ(link->ReadIdentity(&id), 0);
        EXPECT_EQ(std::string(id.serialNumber), c.serial) << c.release;
        EXPECT_STREQ(id.firmwareVersion, c.firmware) << c.release;
        EXPECT_STREQ(id.date, "");
        EXPECT_STREQ(id.vendorIdText, "256c");
    }
}

TEST(TabletIdentity, WithoutTabletOrDestination)
{
    test::FakeTablet tablet;
    TabletSession session(tablet.link);
    TabletIdentity id;
    id.maxX = 7;
    // A tablet that is not open gives -3 and a null destination -101. The null check comes first,
    // since no tablet is open in the second call either.
    EXPECT_EQ(session.ReadIdentity(&id), -3);
    EXPECT_EQ(id.maxX, 7); // untouched
    EXPECT_EQ(session.ReadIdentity(nullptr), -101);
}

TEST(TabletIdentity, FieldsCutTextsAtCharacterBoundaries)
{
    // A 36-byte field stores at most 35 bytes and a closing zero. A character that would cross
    // this limit is left out whole: 32 + 3 = 35 still fits, 34 + 3 = 37 and 33 + 4 = 37 do not.
    const struct {
        std::string text;
        std::string stored; // in a 36-byte field
    } cases[] = {
        { std::string(40, 'A'), std::string(35, 'A') },
        { std::string(35, 'A'), std::string(35, 'A') },
        { std::string(34, 'A') + "数", std::string(34, 'A') }, // 3-byte character would end at 37
        { std::string(32, 'A') + "数", std::string(32, 'A') + "数" },
        { std::string(33, 'A') + "😀", std::string(33, 'A') }, // 4-byte character
        { "", "" },
    };
    for (const auto& c : cases) {
        char field[36];
        // Filled with a letter first, so the comparison shows that CopyToField writes the closing
        // zero itself.
        std::memset(field, 'x', sizeof field);
        CopyToField(c.text, field);
        EXPECT_EQ(std::string(field), c.stored);
    }
}

TEST(TabletIdentity, Utf16Conversion)
{
    EXPECT_EQ(Utf16LeToUtf8(test::Utf16Bytes(u"ab\0cd")), "ab"); // ends at the first zero
    EXPECT_EQ(Utf16LeToUtf8(test::Utf16Bytes(u"\U0001F600")), "\xF0\x9F\x98\x80"); // surrogate pair
    // A high surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and decoding goes
    // on with the next unit. The expected literal is split because "a" is a hexadecimal digit and
    // would otherwise be read as part of the last escape.
    EXPECT_EQ(Utf16LeToUtf8(test::Utf16Bytes(std::u16string(1, u'\xD800') + u"a")),
        "\xEF\xBF\xBD"
        "a");
    EXPECT_EQ(Utf16LeToUtf8(std::vector<std::uint8_t> { 'a', 0, 'b' }), "a"); // odd trailing byte
}

} // namespace
} // namespace tavik
