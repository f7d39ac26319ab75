#pragma once
// The open tablet's identity (fixed-width texts) and the value record built from it.

#include <cstdint>
#include <string>

namespace tavik {

// Texts are zero-terminated UTF-8, cut to their field without splitting a character.
struct TabletIdentity {
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
    std::int32_t maxPressure = 0;
    char productName[36] = {};
    char serialNumber[32] = {};
    char firmwareVersion[32] = {};
    char date[64] = {};
    char vendorIdText[8] = {};
    char productIdText[8] = {};
};

class TabletInfo {
public:
    std::string GetVendorIdText() const { return vendorIdText_; }
    std::string SetVendorIdText(std::string v)
    {
        vendorIdText_ = std::move(v);
        return vendorIdText_;
    }
    std::string GetProductIdText() const { return productIdText_; }
    std::string SetProductIdText(std::string v)
    {
        productIdText_ = std::move(v);
        return productIdText_;
    }
    std::string GetProductName() const { return productName_; }
    std::string SetProductName(std::string v)
    {
        productName_ = std::move(v);
        return productName_;
    }
    std::string GetSerialNumber() const { return serialNumber_; }
    std::string SetSerialNumber(std::string v)
    {
        serialNumber_ = std::move(v);
        return serialNumber_;
    }
    std::string GetFirmwareVersion() const { return firmwareVersion_; }
    std::string SetFirmwareVersion(std::string v)
    {
        firmwareVersion_ = std::move(v);
        return firmwareVersion_;
    }
    std::string GetDate() const { return date_; }
    std::string SetDate(std::string v)
    {
        date_ = std::move(v);
        return date_;
    }

    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
    std::int32_t maxPressure = 0;
    std::int32_t channelCount = 0;

private:
    std::string vendorIdText_;
    std::string productIdText_;
    std::string productName_;
    std::string serialNumber_;
    std::string firmwareVersion_;
    std::string date_;
};

} // namespace tavik

namespace tavik {

// The value record the views pass around, built from the identity.
TabletInfo MakeTabletInfo(const TabletIdentity& identity);

} // namespace tavik
