/*
 * Turns the fixed-width character fields into owned strings and copies them, with the three
 * ranges, into a fresh record.
 */
#include "link/vendor/TabletIdentity.h"

#include <cstring>

namespace tavik {

namespace {

template <std::size_t N> std::string FieldText(const char (&field)[N])
{
    // strnlen stops at the field's end, so a text that fills all N characters is still read within
    // bounds.
    return std::string(field, strnlen(field, N));
}

} // namespace

TabletInfo MakeTabletInfo(const TabletIdentity& identity)
{
    TabletInfo info;
    info.SetVendorIdText(FieldText(identity.vendorIdText));
    info.SetProductIdText(FieldText(identity.productIdText));
    info.SetProductName(FieldText(identity.productName));
    info.SetSerialNumber(FieldText(identity.serialNumber));
    info.SetFirmwareVersion(FieldText(identity.firmwareVersion));
    info.SetDate(FieldText(identity.date));
    info.maxX = identity.maxX;
    info.maxY = identity.maxY;
    info.maxPressure = identity.maxPressure;
    return info;
}

} // namespace tavik
