// Warnings about text that a loaded file holds but the pictures would not show.
#include "core/render/LoadWarnings.h"

#include <QFontInfo>
#include <QString>

#include <cmath>
#include <cstdio>

#include "core/common/Errors.h"
#include "core/render/CharsetDecoding.h"
#include "core/render/FontCoverage.h"
#include "core/render/Markup.h"
#include "core/render/NameTables.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/AssTrack.h"
#include "core/subtitle/FrameTime.h"
#include "core/subtitle/Subtitle.h"

namespace {} // namespace

std::vector<TLoadWarning> CollectLoadWarnings(const TSubtitle &subtitle, const TRenderSettings &documentSettings,
                                              bool subRip, double fps) {
  const TRenderSettings settings =
      documentSettings.ForDocument(subtitle.Encoding().textEncoding, subtitle.MarkupIsOwnFormat());
  std::vector<TLoadWarning> warnings;
  const QFont font = MakeSubtitleFont(settings);
  const QString used = QFontInfo(font).family();
  const QString asked = QString::fromStdString(settings.fontName);
  // The default font stands for the system's usual sans-serif face: a substitute the system
  // configures for it (a metric-compatible one) is expected and not worth a word.
  if (settings.fontName != kDefaultFontName && used.compare(asked, Qt::CaseInsensitive) != 0 && !subtitle.AssScript()) {
    warnings.push_back(
        {0, {}, "The font '" + settings.fontName + "' is not installed; '" + used.toStdString() + "' is used instead"});
  }
  // What the reader did not take as it stood comes first, in file order.
  for (const TReadWarning &read : subtitle.ReadWarnings()) {
    const SubtitleLine entry = subtitle.GetLine(read.entry);
    warnings.push_back(
        {read.entry, read.entry > 0 ? EntryTimesText(entry.StartFrame, entry.EndFrame, fps) : "", read.text});
  }
  // A script's events are drawn by libass in the script's own fonts, which falls back to any
  // installed font for a character they lack: only characters that no font has are told.
  if (subtitle.AssScript()) {
    for (int i = 1; i <= subtitle.Count(); ++i) {
      const SubtitleLine entry = subtitle.GetLine(i);
      const char32_t missing = FirstUndrawableCharacter(QString::fromStdString(EventShownText(entry.Text1)));
      if (missing != 0) {
        warnings.push_back(
            {i, EntryTimesText(entry.StartFrame, entry.EndFrame, fps), UndrawableCharacterText(missing)});
      }
    }
    return warnings;
  }
  for (int i = 1; i <= subtitle.Count(); ++i) {
    const SubtitleLine entry = subtitle.GetLine(i);
    // The entry's times are written out only for an entry warned about.
    const auto when = [&] { return EntryTimesText(entry.StartFrame, entry.EndFrame, fps); };
    const bool swallowed = subRip && (TSubtitle::IsTimeLine(entry.Text2) || TSubtitle::IsTimeLine(entry.Text3));
    if (swallowed) {
      warnings.push_back({i, when(),
                          "holds a SubRip time line as text: the blank line after this entry is missing, so the "
                          "entry that starts there was read as part of this one"});
    } else if (!entry.Text3.empty() && settings.maxLines < 3) {
      warnings.push_back(
          {i, when(),
           "has a third line, which is not drawn (only two lines are): '" + CutForMessage(entry.Text3) + "'"});
    }
    // A character the font lacks is drawn from another installed font that has it (the text
    // engine falls back by itself); only one that none has would be a box.
    for (const std::string *text : {&entry.Text1, &entry.Text2, &entry.Text3}) {
      // The text as drawn: in the file's encoding, without the markup the settings remove.
      const QString decoded = DecodeSubtitleText(*text, settings.charset, &font, settings.textEncoding);
      const char32_t missing = FirstUndrawableCharacter(ParseMarkupLine(decoded, settings.markup).PlainText());
      if (missing != 0) {
        warnings.push_back({i, when(), UndrawableCharacterText(missing)});
        break;
      }
    }
  }
  return warnings;
}

std::string LoadWarningsMessage(const std::vector<TLoadWarning> &warnings) {
  std::string message;
  int shown = 0;
  for (const TLoadWarning &warning : warnings) {
    if (shown == kMostWarningsShown) {
      message += "\r... and " + std::to_string(warnings.size() - static_cast<std::size_t>(shown)) + " more";
      break;
    }
    message += (message.empty() ? "" : "\r") +
               (warning.entry > 0 ? "Entry " + std::to_string(warning.entry) + " " : std::string()) + warning.text;
    ++shown;
  }
  return message;
}
