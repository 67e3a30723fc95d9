// The variable-length numbers of 7z headers: the count of leading 1-bits of the first byte says
// how many bytes follow (least significant first); the first byte's bits below its leading ones
// and the 0 that ends them are the value's top bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the shortest form of the value.
void appendSevenZipNumber(std::vector<std::uint8_t>& out, std::uint64_t value);
// Reads one number from data[position..size); advances the position. False when it runs past the
// end (the position is then unchanged).
bool readSevenZipNumber(const std::uint8_t* data, size_t size, size_t& position, std::uint64_t& value);
