// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours as the old toolkit stored them: 32-bit 0x00BBGGRR, red in the lowest byte.
#include <cstdint>

using OleColor = std::uint32_t;

// #RRGGBB as written in the layouts, to the stored value.
constexpr OleColor rgb(std::uint32_t rrggbb)
{
    return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}
