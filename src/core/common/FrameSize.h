// The DVD frame in pixels: 720 wide, 576 lines for PAL and 480 for NTSC.
#pragma once

constexpr int kFrameWidth = 720;
constexpr int kPalFrameHeight = 576;
constexpr int kNtscFrameHeight = 480;
