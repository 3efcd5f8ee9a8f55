// Writing a loaded document for DVD authoring: one indexed PNG per entry and the spumux script
// that places and times them.
#pragma once

#include <string>
#include <vector>

#include <QImage>

#include <memory>

#include "core/colour/ColourConversions.h"
#include "core/timeline/WriterInputs.h"
#include "core/render/SubtitleRenderer.h"
#include "core/timeline/Timeline.h"

class IColourChoice;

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

// The latest end, in hundredths, that a script may give a sub-picture starting at
// startHundredths so that it is gone by endTicks (90 kHz). spumux keeps the start as it is
// written but turns the end into a display time of whole 1024/90000 s steps after the start,
// rounded to the nearest step (3.00 s after a start of 1.00 s becomes 2.0025 s), so a written end
// may grow by up to half a step: the end is taken back a hundredth when that growth would pass
// endTicks. Never before startHundredths + 1 when endTicks leaves that much.
std::int64_t SpumuxEndHundredths(std::int64_t startHundredths, std::int64_t endTicks);

// The script: <subpictures format="PAL|NTSC"><stream> and one <spu start end image xoffset
// yoffset/> per entry (with force="yes" when forced), attribute values escaped for XML, every
// line ended by LF.
std::string SpumuxXml(const std::vector<TSpumuxEntry> &entries, bool isPal);

// The key-colour picture as a 4-colour indexed picture: the ring, outline and text in the
// given colours, opaque; the background transparent. A picture with a box (inks) shows it in
// boxColour with the alpha of its DVD contrast (contrast x 17), which spumux turns back into that
// contrast. spumux keeps one of a sub-picture's four colours for the clear pixels, so with
// clearColour a picture whose box leaves none clear (a block box) shows its antialias ring in
// the outline's colour.
QImage SpumuxPicture(const QImage &keyPicture, TColor text, TColor antialias, TColor outline,
                     const TPictureInks &inks = {}, TColor boxColour = 0, int boxContrast = 15,
                     bool clearColour = false);

// Why the script could not name the pictures of this folder, or "": the script is UTF-8 XML read
// line by line, so the folder's whole path must be UTF-8 without control characters (a line
// break in a name would cut the line).
std::string SpumuxFolderNameRefusal(const std::string &folderPath);

// The picture folder beside the script: xmlBase + "-pngs".
std::string SpumuxPictureFolder(const std::string &xmlBase);

// The result while it is made: the pictures in a private folder beside their final one, and the
// script's text. Dropped uncommitted, it removes the folder and its pictures.
class TPendingSpumux {
public:
  TPendingSpumux(const std::string &xmlBase);
  ~TPendingSpumux();
  TPendingSpumux(const TPendingSpumux &) = delete;
  TPendingSpumux &operator=(const TPendingSpumux &) = delete;
  void WritePicture(const std::string &name, const std::string &bytes);
  // The absolute path the script names a picture by once the folder is in place.
  std::string FinalPicturePath(const std::string &name) const;
  void SetScript(std::string xml) { m_xml = std::move(xml); }
  // The folder renamed into place (never over an existing one), then the script through a
  // private name; a failure of the script takes the folder away again.
  void Commit();
  const std::string &XmlPath() const { return m_xmlPath; }
  const std::string &FolderPath() const { return m_folderPath; }
  // The script and the private folder holding the pictures until the commit.
  const std::string &Script() const { return m_xml; }
  const std::string &ScratchFolder() const { return m_scratchFolder; }

private:
  std::string m_xmlPath;
  std::string m_folderPath;
  std::string m_scratchFolder;
  std::vector<std::string> m_written;
  std::string m_xml;
  bool m_folderCommitted = false;
  bool m_done = false;
};

// Draws the timeline (PNG pictures "0001.png", "0002.png"... coded on every core) and makes the
// script for xmlBase + ".xml" naming the pictures by absolute path, so that spumux finds them from
// any folder, on the DVD frame of frameHeight lines. Pictures in the four keys show the three
// colours (and the box); full-colour pictures are drawn first, once, and reduced to three inks of
// sixteen colours chosen from them all. A sub-picture still on screen when the next starts ends
// there; a start is written to the nearest hundredth, an end as SpumuxEndHundredths gives it.
std::unique_ptr<TPendingSpumux> WriteSpumuxOfTimeline(TTimeline &timeline, const IColourChoice &colours,
                                                      const TLookColours &looks, int frameHeight,
                                                      const std::string &xmlBase, IJobSink &sink);

// "All Done!\rThe generated spumux script :\r" + xml path + "\r" + picture folder.
std::string SpumuxDoneMessage(const std::string &xmlPath, const std::string &pictureFolder);
