// Writing a loaded document for DVD authoring: one indexed PNG per entry and the spumux script
// that places and times them.
#pragma once

#include <string>
#include <vector>

#include <QImage>

#include "core/colour/ColourConversions.h"
#include "core/job/GenerationJob.h"

class IJobHost;

// One sub-picture of the script.
struct TSpumuxEntry {
  std::string start; // "HH:MM:SS.hh"
  std::string end;
  std::string image; // the picture's path as the script names it
  int xoffset = 0;   // top-left on the frame, pixels
  int yoffset = 0;
  bool forced = false; // force="yes": shown whatever subtitle stream the viewer chose
};

// A time in hundredths of a second as spumux reads it: "HH:MM:SS.hh" (hours grow past 99).
std::string SpumuxTime(long long hundredths);
// How a time that falls between two hundredths is written: an entry's start at the nearest, its
// end rounded down, so that a sub-picture never outlasts its entry.
enum class THundredthsRounding { Nearest, Down };
// A frame number (decimal text) at fpsThousandths frames per 1000 s in hundredths of a second.
// TConvertError when the text is no number, TFormatError when negative.
long long FrameToHundredths(const std::string &frames, int fpsThousandths,
                            THundredthsRounding rounding = THundredthsRounding::Nearest);

// The script: <subpictures format="PAL|NTSC"><stream> and one <spu start end image xoffset
// yoffset/> per entry (with force="yes" when forced), attribute values escaped for XML, every
// line ended by LF.
std::string SpumuxXml(const std::vector<TSpumuxEntry> &entries, bool isPal);

// The key-colour picture as a 4-colour indexed picture: the ring, outline and text in the
// given colours, opaque; the background transparent.
QImage SpumuxPicture(const QImage &keyPicture, TColor text, TColor antialias, TColor outline);

// The picture folder beside the script: xmlBase + "-pngs".
std::string SpumuxPictureFolder(const std::string &xmlBase);

// Renders every entry on the DVD frame of the settings (as for VobSub; placed inside the frame
// when the offset would push it out), writes the pictures "0001.png", "0002.png"... into
// xmlBase + "-pngs" and the script to xmlBase + ".xml", naming the pictures by absolute path so
// that spumux finds them from any folder. Entries must start in time order and end after they
// start; one still on screen when the next starts ends there. The pictures are written into a
// private folder renamed into place when complete, then the script through a private name;
// a picture folder already there refuses the job (its pictures are never replaced).
// "Please load an Srt/Sub/Txt file." refuses the job without a checked document; failures
// raise TQuillcraftError naming the file and entry and leave neither script nor folder.
TJobOutcome RunSpumuxJob(IJobHost &host, const std::string &xmlBase);

// "All Done!\rThe generated spumux script :\r" + xml path + "\r" + picture folder.
std::string SpumuxDoneMessage(const std::string &xmlPath, const std::string &pictureFolder);
