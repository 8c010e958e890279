#pragma once

#include <juce_core/juce_core.h>

#include <stop_token>

namespace juce
{
class Label;
}

class GlobalData;
class ProductDesignBase;
class TCPIP;

/** Tells whether the unit's firmware is older than the version this plug-in needs, from the
    version that its "/dinfo" page reports. The editor's labels are optional: the check itself
    touches neither. */
class UpdateDevice
{
public:
    UpdateDevice (int requiredFirmware,
                  int secondNumber,
                  TCPIP* tcpip,
                  juce::Label* messageLabel = nullptr,
                  juce::Label* spareLabel = nullptr,
                  GlobalData* globalData = nullptr,
                  const ProductDesignBase* productDesign = nullptr);
    virtual ~UpdateDevice() = default;

    virtual int canUpdate() { return 1; }
    virtual int canRepair() { return 1; }

    /** 1 the firmware is older than required (update needed); 0 it is not, or the reply carries no
        usable version; -5 the request failed, or the reply is an error page or shorter than 5
        characters. */
    int checkPellidoFirmware (std::stop_token stop = {});

protected:
    juce::Label* const messageLabel;
    juce::Label* const spareLabel;
    GlobalData* const globalData;
    const ProductDesignBase* const productDesign;
    TCPIP* const tcpip;
    const int requiredFirmware;
    const int secondNumber;

private:
    void log (const juce::String& message, int line) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateDevice)
};
