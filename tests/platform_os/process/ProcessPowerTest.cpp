/*
 * Sends power requests and reads back the log line that each accepted one leaves.
 */
#include <gtest/gtest.h>

#include "common/TempDeviceRoot.h"
#include "platform/os/process/PowerApi.h"

TEST(PowerRequests, AreRecordedInTheDeviceStateAndNeverActedOn)
{
    TempDeviceRoot device;
    EXPECT_EQ(SetSystemPowerState(nullptr, POWER_STATE_RESET, 0), ERROR_SUCCESS);
    // The line break in the name is logged as a space, which keeps one line per request.
    EXPECT_EQ(SetSystemPowerState(u"suspend\nnow", 0, 0x10), ERROR_SUCCESS);
    EXPECT_EQ(SetSystemPowerState(nullptr, 0, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(device.read(".device/power.log"),
              "state=0x00800000 name= flags=0x0\nstate=0x00000000 name=suspend now flags=0x10\n");
}
