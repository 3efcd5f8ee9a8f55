// The line-width checks of loading and style changes, and the style preview's refusal.
#include "core/render/FitCheck.h"

#include "core/common/MessageSink.h"
#include "core/subtitle/Subtitle.h"

namespace {

std::string TheString(const std::string &line1, const std::string &line2) {
  return "The string \r" + line1 + "\r" + line2 + "\r";
}

} // namespace

std::string TooLongReloadMessage(const std::string &line1, const std::string &line2) {
  return TheString(line1, line2) +
         "is too long. Please correct the srt and reload it. You can just use a smaler font size.";
}

std::string TooLongSmallerFontMessage(const std::string &line1, const std::string &line2) {
  return TheString(line1, line2) + "is too long. Please use a smaler font size.";
}

std::string PreviewTooLongMessage(const std::string &line1, const std::string &line2) {
  return TheString(line1, line2) + "is too long.";
}

void CheckLineWidth(IFitCheckHost &host, const std::string &line1, const std::string &line2,
                    const TRenderSettings &settings) {
  const TLineWidths widths = MeasureLineWidths(line1, line2, settings);
  if (widths.line1 < kFitCheckLimit && widths.line2 < kFitCheckLimit) {
    host.SetStyleFits(true);
    return;
  }
  host.SetStyleFits(false);
  if (!host.SubtitleReady()) {
    host.EmptyEntryList();
    host.Messages().ShowMessage(TooLongReloadMessage(line1, line2));
  } else {
    host.Messages().ShowMessage(TooLongSmallerFontMessage(line1, line2));
  }
}

void CheckAllLines(IFitCheckHost &host, const TSubtitle &subtitle) {
  for (int i = 1; i <= subtitle.Count(); ++i) {
    if (host.StyleFits()) {
      const SubtitleLine entry = subtitle.GetLine(i);
      CheckLineWidth(host, entry.Text1, entry.Text2, host.CurrentRenderSettings());
    }
  }
  if (host.StyleFits()) {
    host.SetSubtitleReady(true);
    host.Messages().ShowMessage(kStyleLoadedMessage);
  }
}

TPreviewResult PreviewSubtitle(IFitCheckHost &host, const std::string &line1, const std::string &line2,
                               const TRenderSettings &settings) {
  TPreviewResult result;
  const TLineWidths widths = MeasureLineWidths(line1, line2, settings);
  if (widths.line1 >= kPreviewWidthLimit || widths.line2 >= kPreviewWidthLimit) {
    result.subtitle = BlankSubtitlePicture(line1, line2, settings);
    result.refused = true;
    host.Messages().ShowMessage(PreviewTooLongMessage(line1, line2));
    host.SetStyleFits(false);
    return result;
  }
  host.SetStyleFits(true);
  result.subtitle = DrawSubtitlePicture(line1, line2, settings, TDrawMethod::Fast);
  return result;
}
