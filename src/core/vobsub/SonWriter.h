// The son script and palette file a generation job writes, and the timecode text of its entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/colour/ColourConversions.h"
#include "core/vobsub/JobOutputFile.h"

class IMessageSink;

// What the picture names of the job's (first) script begin with.
inline constexpr const char *kSonPictureStem = "Converted_";

// Timecode "HH:MM:SS:FF" of a frame count at a frame rate. The frame field is the fraction of a
// second x 100 x fps / 99, rounded half to even, and held below the rate (23 at 23.976 fps).
// Negative counts give 00:00:00:00; ten hours or more are written as plain hour digits ("10").
// A rate of 0 shows "0 Fps !!!" on messages (when given) and gives 00:00:00:00.
// Throws TConvertError when frames is not a number.
std::string FramesToTimecode(const std::string &frames, double fps, IMessageSink *messages = nullptr);

// The four-digit entry number of a script line: 9 gives 0009, 12345 stays 12345.
std::string SonEntryNumber(int n);
// "0007 00:00:01:00 00:00:02:12 Converted_7.bmp"; with a picture stem "Track2_", "... Track2_7.bmp".
std::string SonEntryLine(int n, const std::string &startTimecode, const std::string &endTimecode,
                         const std::string &pictureStem = kSonPictureStem);
// "Display_Area (left top right bottom)", right and bottom inclusive.
std::string SonDisplayAreaLine(int left, int top, int right, int bottom);
// The nine header lines, each ended by CR LF; forced marks every sub-picture forced
// ("Display_Start forced").
std::string SonHeader(bool isPal, bool forced = false);
// The name of entry n's picture in the job folder ("Converted_7.bmp", or stem + "7.bmp").
std::string SonPictureName(int n, const std::string &pictureStem = kSonPictureStem);

// Entry 3 of the palette without a box: pure blue, shown nowhere (contrast 0).
inline constexpr TColor kSpfUnusedColour = ColorFromRGB(0, 0, 255);
// The 64 palette bytes: text, antialias, outline and `fourth` (the box's colour) as R, G, B, 0;
// then twelve black entries.
std::string SpfPaletteBytes(TColor text, TColor antialias, TColor outline, TColor fourth = kSpfUnusedColour);
// Creates (or empties) the palette file and writes the 64 bytes. Throws TFileError.
void WriteSpfPalette(const std::string &path, TColor text, TColor antialias, TColor outline,
                     TColor fourth = kSpfUnusedColour);

// The son script of one job: the header is written when it is created, then one block per
// entry; the first block also carries "Color (1 2 0 3)", and a block whose colours or contrast
// differ from those in force carries its own Color and Contrast lines. Every line ends with CR LF.
class TSonScriptWriter {
public:
  // The entries name their pictures pictureStem + n + ".bmp".
  TSonScriptWriter(const std::string &path, bool isPal, bool forced = false, std::string pictureStem = kSonPictureStem);
  void AppendEntry(int n, int left, int top, int right, int bottom, const std::string &startTimecode,
                   const std::string &endTimecode);
  // The same with the entry's palette entry and contrast per picture colour index.
  void AppendEntry(int n, int left, int top, int right, int bottom, const std::string &startTimecode,
                   const std::string &endTimecode, const std::array<std::uint8_t, 4> &color,
                   const std::array<std::uint8_t, 4> &contrast);
  void Close();

private:
  TJobOutputFile m_file;
  bool m_colourWritten = false;
  std::array<std::uint8_t, 4> m_color{};
  std::array<std::uint8_t, 4> m_contrast{15, 15, 15, 0}; // the header's

  std::string m_pictureStem;
};
