#pragma once

#include "EditorLayout.h"
#include "PageVisibility.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <string>

class TCPIP;
class Workers;

/** The labels with the unit's address octets and its MAC address, and the "/dinfo" read that
    fills the MAC labels when GlobalData asks for the unit's information. The read runs on the
    workers; the labels change when its reply comes back. */
class DeviceInfoLabels
{
public:
    DeviceInfoLabels (GlobalData& globalData, TCPIP& tcpip, Workers& workers);

    juce::Label& getIpLabel (int index) noexcept { return *ipLabels[static_cast<size_t> (index)]; }
    juce::Label& getMacLabel (int index) noexcept { return *macLabels[static_cast<size_t> (index)]; }

    /** Reads the unit's MAC address when GlobalData::deviceInfoRequest is raised. */
    void ShowDeviceInfo();

    void applyVisibility (const PageVisibility& plan);
    void place (const EditorLayout& layout);

private:
    void showMacAddress (const std::string& reply);

    GlobalData& globalData;
    TCPIP& tcpip;
    Workers& workers;

    std::array<std::unique_ptr<juce::Label>, 4> ipLabels;
    std::array<std::unique_ptr<juce::Label>, 6> macLabels;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceInfoLabels)
    JUCE_DECLARE_NON_COPYABLE (DeviceInfoLabels)
};
