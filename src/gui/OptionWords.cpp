// The More options dialog's words for the convert options, keyed by the option's name.
#include "gui/OptionWords.h"

#include <algorithm>
#include <array>

#include "core/sup/SupWriter.h"

namespace {

// Looks up the words for a convert option in a fixed table and makes up from the option's own
// declaration what the table does not give. WordsOf is the way in: Find answers with the option's
// row or null, the row is copied or words are made from the name, group and help, and a list
// option then gets its missing values added. ValueText goes through WordsOf as well, so a value
// reads the same there as in the dialog's lists. The table is built on first use and stays
// unchanged, because callers receive copies. PageTitle stands apart from it and gives the tabs'
// captions.
struct TNamedWords {
  // The name with its dashes, as in "--format". Find compares it whole, so a row spelled without
  // them would match no option.
  const char *name;
  TOptionWords words;
};

// The height alone is the value and the full size is the text: a frame of 1920 by 1080 becomes the
// value "1080" with the words "1920 x 1080". Two frames of one height would share a value, and
// ValueText would then show the first of them.
std::vector<TValueWords> BluRayFrames() {
  std::vector<TValueWords> frames;
  for (const TSupFrame &frame : SupFrames()) {
    frames.push_back(
        {std::to_string(frame.height), std::to_string(frame.width) + " x " + std::to_string(frame.height)});
  }
  return frames;
}

std::vector<TValueWords> PlacesOnScreen() {
  // The order is the meaning: a place's value is its index plus one, counted as on a numeric
  // keypad from the bottom row up. Index 0 gives "1", bottom left, and index 7 gives "8", top
  // centre, the same place as {\an8}. Moving an entry would change what the user's choice does.
  static constexpr std::array<const char *, 9> kPlaces = {"Bottom left", "Bottom centre", "Bottom right",
                                                          "Middle left", "Middle centre", "Middle right",
                                                          "Top left",    "Top centre",    "Top right"};
  std::vector<TValueWords> places;
  for (std::size_t i = 0; i < kPlaces.size(); ++i) {
    places.push_back({std::to_string(i + 1), kPlaces[i]});
  }
  return places;
}

// Mnemonics are unique among the tabs' captions and the rows of each page (a page's letters are
// live only while it shows).
const std::vector<TNamedWords> &Table() {
  using enum TOptionPage;
  // Built at the first call, since two rows take their values from functions, and kept for the
  // life of the program, so the pointers Find hands out stay good. A row follows the field order
  // of TOptionWords: page, label, help, values, suffix, zeroText. Fields left off the end stay
  // empty, and {} holds the place of the values where a suffix follows. An option without values
  // here may still gain some in WordsOf if it is a list.
  static const std::vector<TNamedWords> table = {
      // The result
      {"--format",
       {Result,
        "F&ormat",
        "What is written: a VobSub pair for DVD players and video files, a Blu-ray subtitle stream, a spumux "
        "script with its pictures for DVD authoring, or a BDN XML script with its pictures for Blu-ray authoring "
        "programs.",
        {{"vobsub", "VobSub pair (.idx and .sub)"},
         {"sup", "Blu-ray stream (.sup)"},
         {"spumux", "spumux script for DVD authoring"},
         {"bdn", "BDN XML for authoring"}}}},
      {"--resolution",
       {Result, "Blu-ray &picture", "The size of the video the Blu-ray subtitles go with.", BluRayFrames()}},
      {"--colours",
       {Result,
        "Blu-ray &colours",
        "Smooth text takes up to 220 colours with see-through edges; the four colours look as on a DVD.",
        {{"smooth", "Smooth, anti-aliased"}, {"4", "Four colours, as on a DVD"}}}},
      {"--png",
       {Result,
        "P&NG pictures",
        "The pictures beside a BDN script: 8-bit ones are small; 32-bit ones keep every shade of the edges.",
        {{"8", "8-bit PNG"}, {"32", "32-bit PNG with transparency"}}}},
      {"--dynamic-range",
       {Result,
        "&HDR range",
        "For an HDR film shown on an HDR screen (UHD discs): the colours in the wide colour space with PQ or HLG "
        "levels. Standard range suits every other film.",
        {{"sdr", "Standard range"}, {"pq", "HDR with PQ levels (UHD discs)"}, {"hlg", "HDR with HLG levels"}}}},
      {"--white-nits",
       {Result, "White le&vel (nits)",
        "How bright white is on an HDR screen; 203 is the level HDR screens expect of subtitles."}},
      {"--drop-frame",
       {Result, "&Drop-frame times", "For 29.97 frames a second: the script's times count as NTSC video clocks do."}},
      {"--forced",
       {Result, "Forc&ed", "Every subtitle is marked forced, for players that show only forced subtitles."}},
      {"--keep-job-folder",
       {Result, "&Keep job folder",
        "Also keeps the pictures, palette and script the pair is made from, in the folder TempQuillcraft beside "
        "the results."}},
      {"--allow-missing-glyphs",
       {Result, "Missin&g characters",
        "A character that no installed font can draw is drawn as a box instead of stopping the work; the message "
        "names the Debian package with a font for it."}},
      // The text and its place
      {"--align",
       {Text, "&Place",
        "Where the subtitle stands in the picture. A {\\an8} code in an entry moves it when markup is followed.",
        PlacesOnScreen()}},
      {"--margin-h",
       {Text, "&Side margin", "The space between the picture's edge and a subtitle placed left or right.", {}, " px"}},
      {"--aspect",
       {Text,
        "&Aspect ratio",
        "For anamorphic widescreen DVDs choose 16:9: the text is drawn narrower so that it looks right when the "
        "player stretches it.",
        {{"4:3", "4:3"}, {"16:9", "16:9 widescreen"}}}},
      {"--pixel-aspect",
       {Text,
        "Pi&xel shape",
        "DVD pixels are not square. Drawing for their real shape keeps the letters' proportions on the TV; square "
        "draws them as this window shows them.",
        {{"square", "Square, as the window shows"}, {"exact", "The DVD's own pixel shape"}}}},
      {"--markup",
       {Text,
        "&Markup",
        "Tags, brace codes and entities in the text, such as <i>, {\\an8} and &amp;. Leave out: they are removed "
        "and entities become their characters. Draw as written: they are drawn as they stand in the file. "
        "Follow: italic, bold and underline are drawn, and {\\an7} to {\\an9} put the entry at the top.",
        {{"strip", "Leave out"}, {"keep", "Draw as written"}, {"honour", "Follow"}}}},
      {"--wrap",
       {Text, "Wrap lo&ng lines",
        "A line too wide for the picture, or an entry of three lines, is broken into two lines at spaces "
        "instead of being refused."}},
      {"--max-lines",
       {Text,
        "Most l&ines",
        "When wrapping: an entry two lines cannot hold becomes three balanced lines, unless two is the most.",
        {{"2", "Two"}, {"3", "Three"}}}},
      // Shadow and box
      {"--shadow",
       {ShadowAndBox,
        "&Shadow",
        "A copy of the text and its outline, moved down and right, under them.",
        {},
        " px",
        "No shadow"}},
      {"--shadow-color",
       {ShadowAndBox, "Shadow &colour",
        "As six hexadecimal digits, red green blue (402010). Only Blu-ray's smooth colours and BDN pictures draw "
        "it; the four DVD colours draw the shadow in the outline colour."}},
      {"--box",
       {ShadowAndBox,
        "&Box",
        "A box behind each line or behind the whole subtitle, for text that stays readable on any picture.",
        {{"", "No box"}, {"line", "Behind each line"}, {"block", "Behind the whole subtitle"}}}},
      {"--box-padding", {ShadowAndBox, "Box &padding", "The space between the text and the box's edge.", {}, " px"}},
      {"--box-color", {ShadowAndBox, "Box c&olour", "As six hexadecimal digits, red green blue (000000 is black)."}},
      {"--box-opacity",
       {ShadowAndBox,
        "Box opac&ity",
        "100 % hides the picture behind the box; less lets it show through (on DVD in 16 steps).",
        {},
        " %"}},
      // A second language in the same pictures
      {"--stack",
       {Languages, "Second lan&guage",
        "A subtitle file of another language, shown in the same pictures above the loaded file's subtitles."}},
      {"--stack-place",
       {Languages,
        "Its &place",
        "Right above the loaded file's subtitle, or at the top of the picture.",
        {{"above", "Right above the subtitle"}, {"top", "At the top of the picture"}}}},
      {"--stack-join",
       {Languages, "&Join times within",
        "Milliseconds: its starts and ends this close to the loaded file's become theirs, so that one picture "
        "shows each pair of lines. Empty: two frames."}},
      {"--stack-size",
       {Languages, "Its si&ze", "The second language's font size in points.", {}, "", "As the main text"}},
  };
  return table;
}

const TNamedWords *Find(const std::string &name) {
  const auto &table = Table();
  const auto it = std::find_if(table.begin(), table.end(), [&](const TNamedWords &row) { return row.name == name; });
  // Null is an ordinary answer, meaning that the option has no row; WordsOf then makes its words
  // from the declaration.
  return it == table.end() ? nullptr : &*it;
}

// "Keep job folder" of "--keep-job-folder".
std::string TitleOfName(const std::string &name) {
  // For "--keep-job-folder" the first other character is at 2, which leaves "keep-job-folder". A
  // name that is empty or all dashes makes the search return npos; the min turns that into the
  // name's length, so substr gives an empty title instead of throwing.
  std::string title = name.substr(std::min(name.size(), name.find_first_not_of('-')));
  std::replace(title.begin(), title.end(), '-', ' ');
  // The empty test must come first, as title[0] is read after it. Only a to z is raised, whatever
  // the locale; a title that starts with a digit stays as it is.
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') {
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
  }
  return title;
}

} // namespace

TOptionWords WordsOf(const TOptionDeclaration &option) {
  TOptionWords words;
  if (const TNamedWords *named = Find(option.name)) {
    // A copy, so that the values added further down go to this answer and not into the shared
    // table.
    words = named->words;
  } else {
    // Without a row, the group picks the page: Render options go with the text, and those of any
    // other group go to the result page.
    words.page = option.group == TOptionGroup::Render ? TOptionPage::Text : TOptionPage::Result;
    words.label = TitleOfName(option.name);
    words.help = OptionDescription(option) + " " + OptionDefaultText(option);
  }
  // A list with no words of its own whose default is empty needs an entry for the empty value.
  // Without it the user could not go back to the default, and the dialog would find no entry to
  // show for it. It is added before the allowed values, so it stands first.
  if (option.values == TOptionValues::List && words.values.empty()) {
    if (option.defaultValue.empty()) {
      // The empty value's words, in order of preference: the table's zeroText, the declaration's
      // note on its default, then plain "None".
      words.values.push_back({"", !words.zeroText.empty()      ? words.zeroText
                                  : option.defaultNote.empty() ? "None"
                                                               : option.defaultNote});
    }
  }
  if (option.values == TOptionValues::List) {
    // A value the table has gained since these words were written is offered as it is written.
    for (const std::string &value : option.allowed) {
      // Compared by value, not by text, so a value that already has words is not offered twice. If
      // the allowed values were "8", "32" and "64" and the table had words for the first two, just
      // "64" would be added, shown as "64". Values are added at the end and none is taken away, so
      // the table's order is kept.
      if (std::none_of(words.values.begin(), words.values.end(),
                       [&](const TValueWords &v) { return v.value == value; })) {
        words.values.push_back({value, value});
      }
    }
  }
  return words;
}

std::string ValueText(const TOptionDeclaration &option, const std::string &value) {
  // The loop's reference to the values member keeps the whole temporary from WordsOf alive until
  // the loop ends. The text is returned as a copy for the same reason: the words are gone after
  // the return. For --colours, "4" gives "Four colours, as on a DVD".
  for (const TValueWords &words : WordsOf(option).values) {
    if (words.value == value) {
      return words.text;
    }
  }
  return value;
}

std::string PageTitle(TOptionPage page) {
  // There is no default case, so a compiler that checks switches over enums can point out a page
  // added without a caption. A number outside the enum falls through to the empty caption below.
  switch (page) {
  case TOptionPage::Result:
    return "&Result";
  case TOptionPage::Text:
    return "&Text";
  case TOptionPage::ShadowAndBox:
    return "Shado&w and box";
  case TOptionPage::Languages:
    return "&Languages";
  }
  return {};
}
