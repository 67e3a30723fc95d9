/* A stand-in for the device library that reads a chip register: the export answers the third
   byte of the buffer with the value compiled in (REGISTER_ANSWER). */
#include <stdint.h>

int RVGetI2CRegister(uint8_t* buffer, uint32_t length, uint32_t value)
{
    (void)value;
    if (length >= 3)
        buffer[2] = REGISTER_ANSWER;
    return 1;
}
