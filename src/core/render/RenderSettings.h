// One snapshot of the render settings, built afresh from the window's controls or the CLI options.
#pragma once

#include <cstdint>
#include <string>

#include "core/render/MarkupMode.h"
#include "core/render/NameTables.h"
#include "core/render/SubtitleLayout.h"

struct TRenderSettings {
  std::string fontName = kDefaultFontName;
  int fontSize = kDefaultFontSize;         // typographic points
  std::uint8_t charset = kCharsetDefault;  // charset number (CharsetFromName)
  TStyleSet style = 0;                     // style set (StyleFromName)
  int outlineWidth = kDefaultOutlineWidth; // W: 2, 3 or 4 pixels
  int bottomOffset = kDefaultBottomOffset; // frame pixels from the aligned edge (the bottom), 0..500
  // Where the picture goes, as on a numeric keypad: 1-3 bottom, 4-6 middle, 7-9 top; left,
  // centre, right. Lines keep to the same side within the picture.
  int alignment = 2;
  int marginH = 0;               // frame pixels from the left or right edge for alignments 1, 3, 4, 6, 7 and 9
  int lineGap = kDefaultLineGap; // pixels between the two line cells, -14..10
  bool isPal = true;             // 720 x 576 frame; false: 720 x 480
  // The font's pixel size when above 0, instead of fontSize's at 96 dpi: pictures drawn for a
  // frame larger or smaller than the DVD frame scale the font with the frame height.
  int fontPixelSize = 0;
  // A 16:9 frame stored anamorphic (squeezed into 720 pixels): the text is drawn at three
  // quarters of its width, so that it has the font's proportions once the player stretches it.
  bool isWidescreen = false;
  // The frame's real pixel shape instead of square pixels: a DVD pixel is 16:15 (PAL) or 8:9
  // (NTSC) on a 4:3 screen and 64:45 or 32:27 on a 16:9 one, so the text is drawn that much
  // narrower or wider and looks as the font draws it once the player shows the frame.
  bool exactPixelAspect = false;
  // A copy of the text and its outline this many pixels down and right, under them; 0 for none.
  int shadowOffset = 0;
  TBoxMode box = TBoxMode::None;
  // Pixels between a line's character cell and its box's edge (never less than the outline and
  // the shadow reach).
  int boxPadding = kDefaultBoxPadding;
  // The most lines an entry is drawn with: 2, or 3 when the entry was re-flowed into three.
  int maxLines = 2;
  // The loaded file's text encoding as iconv names it (TTextEncoding::textEncoding); empty for
  // ASCII text or when unknown.
  std::string textEncoding;
  // The encoding --charset names when the charset list has none of its code page ("ISO-8859-7",
  // "KOI8-R"; charset is then DEFAULT): a file's text that is not UTF-8 is read in it. Empty: the
  // charset's own code page, or under DEFAULT the file's encoding as found.
  std::string charsetEncoding;
  // What the texts' tags and entities become (Markup.h).
  TMarkupMode markup = TMarkupMode::Keep;

  // The settings for the text of a document read in `encoding` (TTextEncoding::textEncoding):
  // each file is decoded in its own encoding; an empty one (ASCII, or text not read from a file)
  // keeps the settings' own. A charsetEncoding reads every text but UTF-8.
  TRenderSettings ForTextEncoding(const std::string &encoding) const {
    TRenderSettings settings = *this;
    if (!charsetEncoding.empty() && encoding != "UTF-8") {
      settings.textEncoding = charsetEncoding;
    } else if (!encoding.empty()) {
      settings.textEncoding = encoding;
    }
    return settings;
  }

  // The settings for a document read in `encoding` whose tags may belong to its format
  // (TSubtitle::MarkupIsOwnFormat): such tags are always honoured.
  TRenderSettings ForDocument(const std::string &encoding, bool markupIsOwnFormat) const {
    TRenderSettings settings = ForTextEncoding(encoding);
    if (markupIsOwnFormat) {
      settings.markup = TMarkupMode::Honour;
    }
    return settings;
  }

  // The settings as the lists show them, names looked up through the tables.
  static TRenderSettings FromNames(const std::string &fontName, int fontSize, const std::string &charsetName,
                                   const std::string &styleName, int outlineWidth, int bottomOffset, int lineGap,
                                   bool isPal);
};
