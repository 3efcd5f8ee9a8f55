// The two line-width guards (680 pixels for loading and style changes, 700 for the preview)
// and the style preview, shared by the window and the command line through IFitCheckHost.
#pragma once

#include <string>
#include <vector>

#include "core/common/MessageSink.h"
#include "core/render/RenderSettings.h"
#include "core/render/SubtitleRenderer.h"

class IMessageSink;
class TSubtitle;
struct SubtitleLine;

constexpr int kFitCheckLimit = 680;     // CheckLineWidth refuses widths of this or more
constexpr int kPreviewWidthLimit = 700; // PreviewSubtitle refuses widths of this or more

// What the checks read and change in their front end: the two window-wide flags, the entry
// list, the message boxes and the current render settings.
class IFitCheckHost {
public:
  virtual ~IFitCheckHost() = default;
  virtual bool StyleFits() const = 0;
  virtual void SetStyleFits(bool fits) = 0;
  virtual bool SubtitleReady() const = 0;
  virtual void SetSubtitleReady(bool ready) = 0;
  // Empties the window's entry list (ListBox1); nothing for the command line.
  virtual void EmptyEntryList() = 0;
  virtual IMessageSink &Messages() = 0;
  // The render settings as the controls show them now; read anew for every entry.
  virtual TRenderSettings CurrentRenderSettings() const = 0;
  // What else the user can do about an entry too wide, added to the refusal's reason; empty:
  // nothing more.
  virtual std::string TooWideAdvice() const { return {}; }
};

// Measures both lines; when either is 680 pixels or wider: StyleFits false, and (SubtitleReady
// false) the list emptied and "The string \r<line1>\r<line2>\ris too long. Please correct the
// srt and reload it. You can just use a smaler font size." or (SubtitleReady true) "... is too
// long. Please use a smaler font size."; otherwise StyleFits true.
// entry, when not 0, is the entry's number: the message then names it and the widths.
void CheckLineWidth(IFitCheckHost &host, const std::string &line1, const std::string &line2,
                    const TRenderSettings &settings, int entry = 0);

// CheckLineWidth for entries 1..Count while StyleFits stays true (the first refusal is the only
// one reported); then, when StyleFits is true, SubtitleReady true and "Subtitle Style
// Modified/Loaded Successfully". StyleFits is not reset first.
void CheckAllLines(IFitCheckHost &host, const TSubtitle &subtitle);

// The style preview's picture. refused: a line is 700 pixels or wider; the picture is then the
// white box at its place and "The string \r<line1>\r<line2>\ris too long." was shown.
struct TPreviewResult {
  TSubtitlePicture subtitle;
  bool refused = false;
};

// Lays out and draws the two lines exactly as RenderSubtitleBitmap (nothing saved). Sets
// StyleFits false on refusal, true otherwise. Loading the frame picture is the caller's part.
TPreviewResult PreviewSubtitle(IFitCheckHost &host, const std::string &line1, const std::string &line2,
                               const TRenderSettings &settings);

// Every entry with a line 680 pixels or wider, in one pass (the command line's check lists them
// all; the window reports the first).
struct TTooWideEntry {
  int entry = 0;
  TLineWidths widths;
};
std::vector<TTooWideEntry> FindTooWideEntries(const TSubtitle &subtitle, const TRenderSettings &settings);
// The reason given with a refused entry: which line is how wide, and the limit.
std::string TooWideReason(const TLineWidths &widths);

// The largest size of the font-size list, no larger than the settings' own, at which every line of
// the entry (three with settings.maxLines 3) is narrower than the limit; 0 when none is.
int LargestFittingFontSize(const SubtitleLine &entry, const TRenderSettings &settings);

// An entry's line as the renderer reads it (the settings' charset and the document's text
// encoding, TRenderSettings::ForDocument), in UTF-8, so that a message quotes what the user
// sees in a code page file too.
std::string LineTextForMessage(const std::string &bytes, const TRenderSettings &settings);
// The refusal of one entry FindTooWideEntries found: messageOf of its two lines as the renderer
// reads them, placed at `place` with the widths as the reason (the detail quotes them cut).
struct TTooWideMessage {
  std::string text;
  TMessageDetail detail;
};
TTooWideMessage TooWideEntryMessage(const TSubtitle &document, const TTooWideEntry &found,
                                    const TRenderSettings &documentSettings, TErrorPlace place,
                                    std::string (*messageOf)(const std::string &, const std::string &));

// The messages, for front ends and tests.
std::string TooLongReloadMessage(const std::string &line1, const std::string &line2);
std::string TooLongSmallerFontMessage(const std::string &line1, const std::string &line2);
std::string PreviewTooLongMessage(const std::string &line1, const std::string &line2);
constexpr const char *kStyleLoadedMessage = "Subtitle Style Modified/Loaded Successfully";
