// The son script and palette file a generation job writes, and the timecode text of its entries.
#include "core/vobsub/SonWriter.h"

#include <cmath>
#include <cstdlib>

#include "core/common/Errors.h"
#include "core/common/MessageSink.h"
#include "core/subtitle/FrameTime.h"
#include "core/vobsub/SonScript.h"

namespace {

// The frame count as a number: blanks around it allowed, nothing else.
double FrameCountValue(const std::string &frames) {
  // Both searches fail together, so testing `first` alone also covers an empty or all-blank text,
  // and the subtraction below never works on npos.
  const auto first = frames.find_first_not_of(" \t");
  const auto last = frames.find_last_not_of(" \t");
  if (first == std::string::npos) {
    throw TConvertError("'" + frames + "' is not a valid floating point value");
  }
  const std::string number = frames.substr(first, last - first + 1);
  char *end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // Parsing has to reach the very end of the trimmed text, so "12x" or "1 2" is refused. The
  // finite test refuses "inf", "nan" and overflowing numbers such as "1e999", which strtod does
  // accept.
  if (end != number.c_str() + number.size() || !std::isfinite(value)) {
    throw TConvertError("'" + frames + "' is not a valid floating point value");
  }
  return value;
}

} // namespace

std::string FramesToTimecode(const std::string &frames, double fps, IMessageSink *messages) {
  // Parsed before the rate is looked at, so a bad count throws without the message being shown.
  const double count = FrameCountValue(frames);
  // Only informs the user: the conversion still runs with the rate of 0.
  if (fps == 0.0 && messages != nullptr) {
    messages->ShowMessage("0 Fps !!!");
  }
  return VobSubTimecodeText(VobSubTimecodeOf(count, fps));
}

std::string SonEntryNumber(int n) {
  std::string text = std::to_string(n);
  // The test also guards the unsigned subtraction, which would wrap for a text longer than four
  // characters.
  if (text.size() < 4) {
    text.insert(0, 4 - text.size(), '0');
  }
  return text;
}

std::string SonPictureName(int n, const std::string &pictureStem) {
  return pictureStem + std::to_string(n) + ".bmp";
}

std::string SonEntryLine(int n, const std::string &startTimecode, const std::string &endTimecode,
                         const std::string &pictureStem) {
  // The same n appears twice, padded as the entry number but plain in the picture name.
  return SonEntryNumber(n) + " " + startTimecode + " " + endTimecode + " " + SonPictureName(n, pictureStem);
}

std::string SonDisplayAreaLine(int left, int top, int right, int bottom) {
  // The numbers are written as given, with no check against the frame; PlanSubpictures clips areas
  // when a script is converted.
  return "Display_Area (" + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
         std::to_string(bottom) + ")";
}

std::string SonHeader(bool isPal, bool forced) {
  const std::string_view lines[] = {
      kSonFormatLine,
      forced ? kSonDisplayStartForcedLine : kSonDisplayStartLine,
      isPal ? kSonTvTypePalLine : kSonTvTypeNtscLine,
      kSonTapeTypeLine,
      isPal ? kSonPixelAreaPalLine : kSonPixelAreaNtscLine,
      kSonDirectoryLine, // the pictures lie beside the script
      isPal ? kSonFullAreaPalLine : kSonFullAreaNtscLine,
      kSonContrastLine, // ink opaque, background transparent
      kSonEntryHeaderLine,
  };
  std::string header;
  for (const std::string_view line : lines) {
    header += line;
    // The last line gets its ending too, so the first entry block starts on a line of its own.
    header += kSonLineEnd;
  }
  return header;
}

std::string SpfPaletteBytes(TColor text, TColor antialias, TColor outline, TColor fourth) {
  // Starting from zeros leaves each entry's fourth byte 0 and entries 4 to 15 black; the loop sets
  // only three bytes in each of the first four entries, `fourth` landing in bytes 12 to 14.
  std::string bytes(64, '\0');
  const TColor inks[] = {text, antialias, outline, fourth};
  for (int entry = 0; entry < 4; ++entry) {
    const RGBBytes rgb = ColorToRGBBytes(inks[entry]);
    bytes[4 * entry + 0] = static_cast<char>(rgb.R);
    bytes[4 * entry + 1] = static_cast<char>(rgb.G);
    bytes[4 * entry + 2] = static_cast<char>(rgb.B);
  }
  return bytes;
}

void WriteSpfPalette(const std::string &path, TColor text, TColor antialias, TColor outline, TColor fourth) {
  TJobOutputFile file(path);
  file.Write(SpfPaletteBytes(text, antialias, outline, fourth));
  file.Close();
}

TSonScriptWriter::TSonScriptWriter(const std::string &path, bool isPal, bool forced, std::string pictureStem)
    : m_file(path), m_pictureStem(std::move(pictureStem)) {
  // Written on construction, so the header precedes every entry block and m_contrast starts out
  // matching it.
  m_file.Write(SonHeader(isPal, forced));
}

void TSonScriptWriter::AppendEntry(int n, int left, int top, int right, int bottom, const std::string &startTimecode,
                                   const std::string &endTimecode) {
  // Passing the contrast in force makes the comparison in the other overload equal, so no Contrast
  // line is written: an entry added this way keeps the contrast an earlier one set, not
  // necessarily the header's.
  AppendEntry(n, left, top, right, bottom, startTimecode, endTimecode, {1, 2, 0, 3}, m_contrast);
}

void TSonScriptWriter::AppendEntry(int n, int left, int top, int right, int bottom, const std::string &startTimecode,
                                   const std::string &endTimecode, const std::array<std::uint8_t, 4> &color,
                                   const std::array<std::uint8_t, 4> &contrast) {
  const auto numbers = [](const char *keyword, const std::array<std::uint8_t, 4> &values) {
    return std::string(keyword) + " (" + std::to_string(values[0]) + " " + std::to_string(values[1]) + " " +
           std::to_string(values[2]) + " " + std::to_string(values[3]) + ")";
  };
  m_file.WriteLine(SonDisplayAreaLine(left, top, right, bottom));
  // The flag is needed because m_color starts as four zeros: a first entry with colours (0 0 0 0)
  // would otherwise compare equal and get no Color line.
  if (!m_colourWritten || color != m_color) {
    // Without a box: picture index 0 antialias -> entry 1, 1 outline -> 2, 2 text -> 0, 3
    // background -> 3 (kSonColorLine).
    m_file.WriteLine(numbers("Color", color));
    m_color = color;
    m_colourWritten = true;
  }
  // After the header's 15 15 15 0, an entry with 15 15 15 8 writes a line, a second one like it
  // writes none, and going back to 15 15 15 0 writes one again.
  if (contrast != m_contrast) {
    m_file.WriteLine(numbers("Contrast", contrast));
    m_contrast = contrast;
  }
  // Comes last in the block, after the area, colour and contrast lines that apply to it.
  m_file.WriteLine(SonEntryLine(n, startTimecode, endTimecode, m_pictureStem));
}

void TSonScriptWriter::Close() {
  // The script has no closing line; it ends with the last entry.
  m_file.Close();
}
