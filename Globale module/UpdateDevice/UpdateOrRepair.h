#pragma once

#include "UpdateDevice.h"

/** The firmware check the editor runs. */
class UpdateOrRepair : public UpdateDevice
{
public:
    using UpdateDevice::UpdateDevice;

    int canUpdate() override { return 0; }
    int canRepair() override { return 0; }
};
