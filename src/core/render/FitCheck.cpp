// The line-width checks of loading and style changes, and the style preview's refusal.
#include "core/render/FitCheck.h"

#include <algorithm>

#include "core/common/Errors.h"
#include "core/common/MessageSink.h"
#include "core/common/OrderedWork.h"
#include "core/render/CharsetDecoding.h"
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

std::string TooWideReason(const TLineWidths &widths) {
  const auto lineText = [](int number, int width) {
    return "line " + std::to_string(number) + " is " +
           (width >= kLongestLineWidth ? "more than " + std::to_string(kLongestLineWidth - 1) : std::to_string(width)) +
           " pixels wide";
  };
  std::string reason;
  if (widths.line1 >= kFitCheckLimit) {
    reason = lineText(1, widths.line1);
  }
  if (widths.line2 >= kFitCheckLimit) {
    reason += (reason.empty() ? "" : ", ") + lineText(2, widths.line2);
  }
  if (widths.line3 >= kFitCheckLimit) {
    reason += (reason.empty() ? "" : ", ") + lineText(3, widths.line3);
  }
  return reason + "; every line must be narrower than " + std::to_string(kFitCheckLimit);
}

int LargestFittingFontSize(const SubtitleLine &entry, const TRenderSettings &settings) {
  const std::span<const int> sizes = FontSizes();
  for (auto size = sizes.rbegin(); size != sizes.rend(); ++size) {
    if (*size > settings.fontSize) {
      continue;
    }
    TRenderSettings smaller = settings;
    smaller.fontSize = *size;
    if (smaller.fontPixelSize > 0) {
      smaller.fontPixelSize = std::max(1, settings.fontPixelSize * *size / settings.fontSize);
    }
    TLineWidths widths = MeasureLineWidths(entry.Text1, entry.Text2, smaller);
    if (smaller.maxLines >= 3 && !entry.Text3.empty()) {
      widths.line3 = MeasureLineWidths(entry.Text3, std::string(), smaller).line1;
    }
    if (widths.line1 < kFitCheckLimit && widths.line2 < kFitCheckLimit && widths.line3 < kFitCheckLimit) {
      return *size;
    }
  }
  return 0;
}

std::string LineTextForMessage(const std::string &bytes, const TRenderSettings &settings) {
  return DecodeSubtitleText(bytes, settings.charset, nullptr, settings.textEncoding).toUtf8().toStdString();
}

namespace {

using TMessageOf = std::string (*)(const std::string &, const std::string &);

// messageOf of an entry's two lines as the renderer reads them, whole and, in the detail, cut.
TTooWideMessage LinesMessage(TMessageOf messageOf, const std::string &bytes1, const std::string &bytes2,
                             const TRenderSettings &settings, TErrorPlace place, std::string reason) {
  const std::string line1 = LineTextForMessage(bytes1, settings);
  const std::string line2 = LineTextForMessage(bytes2, settings);
  TTooWideMessage message;
  message.text = messageOf(line1, line2);
  message.detail.place = std::move(place);
  message.detail.reason = std::move(reason);
  message.detail.shortText = messageOf(CutForMessage(line1), CutForMessage(line2));
  return message;
}

} // namespace

TTooWideMessage TooWideEntryMessage(const TSubtitle &document, const TTooWideEntry &found,
                                    const TRenderSettings &documentSettings, TErrorPlace place, TMessageOf messageOf) {
  const TRenderSettings settings =
      documentSettings.ForDocument(document.Encoding().textEncoding, document.MarkupIsOwnFormat());
  const SubtitleLine entry = document.GetLine(found.entry);
  return LinesMessage(messageOf, entry.Text1, entry.Text2, settings, std::move(place), TooWideReason(found.widths));
}

void CheckLineWidth(IFitCheckHost &host, const std::string &line1, const std::string &line2,
                    const TRenderSettings &settings, int entry) {
  const TLineWidths widths = MeasureLineWidths(line1, line2, settings);
  if (widths.line1 < kFitCheckLimit && widths.line2 < kFitCheckLimit) {
    host.SetStyleFits(true);
    return;
  }
  host.SetStyleFits(false);
  TMessageOf messageOf = TooLongSmallerFontMessage;
  if (!host.SubtitleReady()) {
    host.EmptyEntryList();
    messageOf = TooLongReloadMessage;
  }
  std::string reason = TooWideReason(widths);
  if (const std::string advice = host.TooWideAdvice(); !advice.empty()) {
    reason += "; " + advice;
  }
  const TTooWideMessage message =
      LinesMessage(messageOf, line1, line2, settings, TErrorPlace::Entry({}, entry), std::move(reason));
  host.Messages().ShowPlacedMessage(message.text, message.detail);
}

std::vector<TTooWideEntry> FindTooWideEntries(const TSubtitle &subtitle, const TRenderSettings &documentSettings) {
  const TRenderSettings settings =
      documentSettings.ForDocument(subtitle.Encoding().textEncoding, subtitle.MarkupIsOwnFormat());
  // A script's events are laid out by libass inside the frame: nothing of ours is measured.
  if (subtitle.AssScript()) {
    return {};
  }
  // Entries are measured on every core and found in entry order.
  constexpr std::size_t kEntriesPerHandOver = 64;
  std::vector<TTooWideEntry> found;
  RunInOrderGrouped<TLineWidths>(
      static_cast<std::size_t>(subtitle.Count()), kEntriesPerHandOver,
      [&](std::size_t index) {
        const SubtitleLine entry = subtitle.GetLine(static_cast<int>(index) + 1);
        TLineWidths widths = MeasureLineWidths(entry.Text1, entry.Text2, settings);
        if (settings.maxLines >= 3 && !entry.Text3.empty()) {
          widths.line3 = MeasureLineWidths(entry.Text3, std::string(), settings).line1;
        }
        return widths;
      },
      [&](std::size_t index, TLineWidths &&widths) {
        if (widths.line1 >= kFitCheckLimit || widths.line2 >= kFitCheckLimit || widths.line3 >= kFitCheckLimit) {
          found.push_back({static_cast<int>(index) + 1, widths});
        }
      });
  return found;
}

void CheckAllLines(IFitCheckHost &host, const TSubtitle &subtitle) {
  for (int i = 1; i <= subtitle.Count() && !subtitle.AssScript(); ++i) {
    if (host.StyleFits()) {
      const SubtitleLine entry = subtitle.GetLine(i);
      CheckLineWidth(
          host, entry.Text1, entry.Text2,
          host.CurrentRenderSettings().ForDocument(subtitle.Encoding().textEncoding, subtitle.MarkupIsOwnFormat()), i);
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
    const TTooWideMessage message =
        LinesMessage(PreviewTooLongMessage, line1, line2, settings, {},
                     "a line is " + std::to_string(std::max(widths.line1, widths.line2)) +
                         " pixels wide; the preview draws lines narrower than " + std::to_string(kPreviewWidthLimit));
    host.Messages().ShowPlacedMessage(message.text, message.detail);
    host.SetStyleFits(false);
    return result;
  }
  host.SetStyleFits(true);
  result.subtitle = DrawSubtitlePicture(line1, line2, settings, TDrawMethod::Fast);
  return result;
}
