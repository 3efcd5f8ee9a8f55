// The son subtitle script: its fixed lines (shared with the writer) and the parser the converter uses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lines of the script as the generation job writes them; every line ends with kSonLineEnd.
inline constexpr std::string_view kSonLineEnd = "\r\n";
inline constexpr std::string_view kSonFormatLine = "st_format 2";
inline constexpr std::string_view kSonDisplayStartLine = "Display_Start non_forced";
// Every sub-picture after it starts with the forced-start command.
inline constexpr std::string_view kSonDisplayStartForcedLine = "Display_Start forced";
inline constexpr std::string_view kSonTvTypePalLine = "TV_Type PAL";
inline constexpr std::string_view kSonTvTypeNtscLine = "TV_Type NTSC";
inline constexpr std::string_view kSonTapeTypeLine = "Tape_Type NON_DROP";
inline constexpr std::string_view kSonPixelAreaPalLine = "Pixel_Area (0 573)";
inline constexpr std::string_view kSonPixelAreaNtscLine = "Pixel_Area (0 477)";
inline constexpr std::string_view kSonDirectoryLine = "Directory";
inline constexpr std::string_view kSonFullAreaPalLine = "Display_Area (0 2 719 575)";
inline constexpr std::string_view kSonFullAreaNtscLine = "Display_Area (0 2 719 479)";
inline constexpr std::string_view kSonContrastLine = "Contrast (15 15 15 0)";
inline constexpr std::string_view kSonEntryHeaderLine = "SP_NUMBER START END FILE_NAME";
inline constexpr std::string_view kSonColorLine = "Color (1 2 0 3)";

// Picture colour indices (what the pixels of a subtitle picture hold).
inline constexpr int kPictureAntialias = 0;
inline constexpr int kPictureOutline = 1;
inline constexpr int kPictureText = 2;
inline constexpr int kPictureBackground = 3;

// Rectangle on the video frame in pixels, right and bottom inclusive.
struct TDisplayArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool operator==(const TDisplayArea &) const = default;
};

// One subtitle of the script with the area, colours and contrast in force at its line.
struct TSonEntry {
  int lineNumber = 0; // 1-based line of the script
  std::string number; // the SP_NUMBER field as written ("0007")
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  std::string pictureName; // as written in the script
  TDisplayArea area;
  std::array<std::uint8_t, 4> color{};    // palette entry per picture colour index
  std::array<std::uint8_t, 4> contrast{}; // opacity 0-15 per picture colour index
  bool forced = false;
};

enum class TTvType { Unspecified, Pal, Ntsc };

struct TSonScript {
  TTvType tvType = TTvType::Unspecified;
  std::vector<TSonEntry> entries;    // in script order
  std::vector<std::string> warnings; // each names the file and line
};

// "HH:MM:SS:FF" to milliseconds: (HH x 3600 + MM x 60 + SS) x 1000 + FF x 1000 / fps, rounded to
// the nearest millisecond. Fields are unsigned decimal of any length; minutes and seconds below
// 60. Returns -1 when the text is not such a timecode.
std::int64_t SonTimecodeToMs(std::string_view timecode, double fps);

// Parses a whole script. Keywords in any letter case, LF or CR LF line ends, '#' comment lines,
// Display_Area, Color and Contrast anywhere, each staying in force until changed. Throws
// TFormatError naming fileName and the line for anything malformed.
TSonScript ParseSonScript(std::string_view text, const std::string &fileName, double fps);
