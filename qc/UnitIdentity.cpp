#include "qc/UnitIdentity.h"

#include <cctype>

namespace tavik {

std::string NormalizeHexId(const std::string& text)
{
    std::string s = text;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s = s.substr(2);
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return text;
    }
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!s.empty() && s.size() < 4)
        s.insert(s.begin(), '0');
    return s;
}

UnitIdentity MakeUnitIdentity(const TabletInfo& info, const PenInterface* pen)
{
    UnitIdentity id;
    id.vendorId = NormalizeHexId(info.GetVendorIdText());
    id.productId = NormalizeHexId(info.GetProductIdText());
    id.productName = info.GetProductName();
    id.firmware = info.GetFirmwareVersion();
    id.serial = info.GetSerialNumber();
    id.maxX = info.maxX;
    id.maxY = info.maxY;
    id.maxPressure = info.maxPressure;
    if (pen != nullptr && pen->hasSize) {
        id.widthMm = pen->widthMm;
        id.heightMm = pen->heightMm;
    }
    return id;
}

} // namespace tavik
