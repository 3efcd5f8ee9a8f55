// The option table of the command line and the texts and checks read from it.
#include "core/job/OptionTable.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <system_error>

#include "core/colour/ColourConversions.h"
#include "core/colour/ColourModel.h"
#include "core/common/FrameSize.h"
#include "core/render/CharsetNames.h"
#include "core/render/FitCheck.h"
#include "core/render/NameTables.h"
#include "core/sup/SupWriter.h"
#include "core/verify/VerifyProfiles.h"

namespace {

// The commands that draw text share one set of render options, so a subtitle is checked, previewed
// and converted with the same choices.
constexpr TOptionCommands kRenderCommands{TOptionCommand::Check, TOptionCommand::Render, TOptionCommand::Preview,
                                          TOptionCommand::Convert};
constexpr TOptionCommands kConvert{TOptionCommand::Convert};
constexpr TOptionCommands kSon2VobSub{TOptionCommand::Son2VobSub};
constexpr TOptionCommands kVerify{TOptionCommand::Verify};

// The highest entry number the commands accept.
constexpr int kMaxEntryNumber = 1 << 30;

// The allowed values of a list option are kept as text, so number tables are turned into decimal
// strings here, in the order of the table, which is also the order the help shows.
std::vector<std::string> Texts(std::span<const int> numbers) {
  std::vector<std::string> texts;
  for (const int number : numbers) {
    texts.push_back(std::to_string(number));
  }
  return texts;
}

// Works for any table whose rows have a name that a string can be made from; the character sets
// and the font styles both go through it.
template <typename TRow> std::vector<std::string> RowNames(std::span<const TRow> rows) {
  std::vector<std::string> names;
  for (const TRow &row : rows) {
    names.emplace_back(row.name);
  }
  return names;
}

// The values of --resolution are the heights of the known Blu-ray frames, so a frame added to
// SupFrames is accepted and listed without a change here.
std::vector<std::string> SupLineCounts() {
  std::vector<std::string> lines;
  for (const TSupFrame &frame : SupFrames()) {
    lines.push_back(std::to_string(frame.height));
  }
  return lines;
}

// Shared by convert's --verify-profile and verify's --profile, which therefore accept the same
// names.
std::vector<std::string> ProfileNames() {
  std::vector<std::string> names;
  for (const TVerifyProfileRow &row : VerifyProfiles()) {
    names.emplace_back(row.name);
  }
  return names;
}

// Each profile with what it checks for: "bluray, a Blu-ray player: ...; uhd, ...".
std::string ProfilesText() {
  std::string text;
  for (const TVerifyProfileRow &row : VerifyProfiles()) {
    // The separator goes before each row but the first, which is recognised by the text still
    // being empty.
    text += (text.empty() ? "" : "; ") + std::string(row.name) + ", " + row.purpose;
  }
  return text;
}

std::vector<std::string> ColourMethodNames() {
  std::vector<std::string> names;
  // The methods are listed by hand, in the order the help shows them; a new ColourMethod is not
  // accepted by --method until it is added here.
  for (const ColourMethod method :
       {ColourMethod::PcOnly, ColourMethod::DvdOnly, ColourMethod::TwoPalettes, ColourMethod::SafePalette}) {
    names.push_back(ColourMethodName(method));
  }
  return names;
}

// A frame rate as the lists hold it, in thousandths ("29970"), however it is written.
std::optional<std::string> FrameRateValue(std::string_view text) {
  const std::optional<int> rate = FrameRateFromText(text);
  // Text that is no frame rate gives nullopt, which AllowedValue passes on as a refusal. Whether
  // the rate is one the option allows is not decided here but against the option's list.
  return rate ? std::optional<std::string>(std::to_string(*rate)) : std::nullopt;
}

// The way back from FrameRateValue: the lists and defaults hold thousandths, and this gives the
// form shown to people. A value that does not read as a rate is shown as it stands.
std::string ShownFrameRate(const std::string &value) {
  const std::optional<int> rate = FrameRateFromText(value);
  return rate ? FrameRateText(*rate) : value;
}

// A frame-rate option of the rates in thousandths.
TOptionDeclaration FrameRateOption(std::vector<std::string> rates, TOptionCommands commands, std::string help) {
  // The reader and the shower belong together: readValue brings typed text into the form the list
  // holds before it is looked up, and showValue turns list entries and the default into readable
  // text. With no placeholder set, the synopsis lists the rates themselves. Default, group and
  // required are left for the caller to add.
  return {.name = "--fps",
          .values = TOptionValues::List,
          .allowed = std::move(rates),
          .commands = commands,
          .help = std::move(help),
          .readValue = FrameRateValue,
          .showValue = ShownFrameRate};
}

// Takes the declaration by value, changes that copy and hands it back, so it can wrap
// FrameRateOption inside the table's initialiser list. The value must be in the stored form, for a
// frame rate in thousandths, because OptionDefaultText passes it through showValue.
TOptionDeclaration WithDefault(TOptionDeclaration option, std::string value, TOptionGroup group) {
  option.defaultValue = std::move(value);
  option.group = group;
  return option;
}

// One wording for every --fps help text, whichever command it belongs to. It describes what
// FrameRateFromText is expected to read, so the two must change together.
constexpr const char *kFrameRateForms = "frames per second, also as 24000/1001 or in thousandths (23976)";

constexpr const char *kColourForms = "RRGGBB, #RRGGBB or a CSS colour name (white, gold)";

// Used by --lang of convert and of son2vobsub, so that both describe the same codes.
constexpr const char *kLanguageForms =
    "an ISO 639-1 or 639-2 code in any case or a BCP 47 tag (en, EN, eng, fre, pt-BR), und for undetermined";

// A colour option: the default colour of every method but safe, which has a list of its own.
TOptionDeclaration ColourOption(const char *name, ColourRole role, const char *help) {
  // The value is declared as plain text, so AllowedValue lets any string through and the colour
  // itself has to be checked by whoever reads the option. The default is taken from the pc method,
  // and the note adds the one for safe, which gives a help text of the form "(default RRGGBB;
  // safe: RRGGBB)".
  return {.name = name,
          .placeholder = "RRGGBB",
          .values = TOptionValues::Text,
          .defaultValue = ColorToRGBHex(DefaultColour(ColourMethod::PcOnly, role)),
          .defaultNote = "safe: " + ColorToRGBHex(DefaultColour(ColourMethod::SafePalette, role)),
          .commands = kConvert,
          .help = std::string(help) + ": " + kColourForms +
                  "; any colour for --format sup and bdn, one of the method's list for VobSub and spumux"};
}

// The order of the rows is the order in which OptionsOf returns them, and it also settles ties in
// NearestOption. A name may stand in several rows, as --out does for render, preview and convert,
// but each pair of name and command may occur only once: FindOption stops at the first match, so a
// second row for the same pair would never be reached.
std::vector<TOptionDeclaration> BuildTable() {
  // The width limit is put into the help of --wrap from the constant the fit check uses, so the
  // text follows when the limit changes.
  const std::string widest = std::to_string(kFitCheckLimit);
  return {
      // The render options: how every drawing command draws the text.
      WithDefault(FrameRateOption(Texts(FrameRates()), kRenderCommands,
                                  std::string(kFrameRateForms) +
                                      "; 23.976, 29.97 and 30 give the NTSC frame (720x480), the others PAL (720x576)"),
                  std::to_string(kDefaultFrameRate), TOptionGroup::Render),
      {.name = "--font",
       .placeholder = "NAME",
       .values = TOptionValues::Text,
       .defaultValue = kDefaultFontName,
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "font family"},
      {.name = "--size",
       .placeholder = "N",
       .values = TOptionValues::List,
       .allowed = Texts(FontSizes()),
       .defaultValue = std::to_string(kDefaultFontSize),
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "font size in points"},
      {.name = "--charset",
       .placeholder = "NAME",
       .values = TOptionValues::List,
       .allowed = RowNames(CharsetNames()),
       .defaultValue = kDefaultCharsetName,
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "character set of the text bytes, in any case, or a text encoding by its iconv or IANA name "
               "(windows-1253, cp1253, iso-8859-7, koi8-r)",
       .readValue = CharsetValueOfName,
       .openList = true},
      {.name = "--style",
       .placeholder = "NAME",
       .values = TOptionValues::List,
       .allowed = RowNames(StyleNames()),
       .defaultValue = kDefaultStyleName,
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "font style"},
      {.name = "--outline",
       .values = TOptionValues::List,
       .allowed = Texts(OutlineWidths()),
       .defaultValue = std::to_string(kDefaultOutlineWidth),
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "outline width in pixels"},
      {.name = "--offset",
       .values = TOptionValues::Range,
       .min = kBottomOffsetMin,
       .max = kBottomOffsetMax,
       .defaultValue = std::to_string(kDefaultBottomOffset),
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "pixels between the frame's bottom edge (top with --align 7-9) and the subtitle"},
      {.name = "--margin-v",
       .values = TOptionValues::Range,
       .min = kBottomOffsetMin,
       .max = kBottomOffsetMax,
       .defaultNote = "--offset",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "the same as --offset: pixels between the aligned top or bottom edge and the subtitle"},
      {.name = "--align",
       .values = TOptionValues::Range,
       .min = 1,
       .max = 9,
       .defaultValue = "2",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "where the subtitle goes, as on a numeric keypad: 1-3 bottom, 4-6 middle, 7-9 top; left, centre, "
               "right, its lines kept to that side; {\\anN} of an entry overrides it with --markup honour"},
      {.name = "--margin-h",
       .values = TOptionValues::Range,
       .min = 0,
       .max = 300,
       .defaultValue = "0",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "pixels between the frame's left or right edge and a subtitle aligned to that side"},
      {.name = "--line-gap",
       .values = TOptionValues::Range,
       .min = kLineGapMin,
       .max = kLineGapMax,
       .defaultValue = std::to_string(kDefaultLineGap),
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "pixels between the two lines"},
      {.name = "--aspect",
       .values = TOptionValues::List,
       .allowed = {"4:3", "16:9"},
       .defaultValue = "4:3",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "16:9 for anamorphic widescreen: the text is drawn at three quarters of its width, and its lines "
               "are measured so"},
      {.name = "--wrap",
       .defaultNote = "off, such an entry is refused",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "re-flow an entry with a line " + widest +
               " pixels wide or wider, or with three lines, into two lines broken at spaces"},
      {.name = "--max-lines",
       .values = TOptionValues::List,
       .allowed = {"2", "3"},
       .defaultValue = "3",
       .defaultNote = "with --wrap",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "with --wrap, the most lines an entry is re-flowed into: an entry two lines cannot hold becomes "
               "three balanced lines, and only one that the limit cannot hold is refused",
       .onlyWith = "--wrap"},
      {.name = "--shadow",
       .values = TOptionValues::Range,
       .min = 0,
       .max = kShadowOffsetMax,
       .defaultValue = "0",
       .defaultNote = "no shadow",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "a copy of the text and its outline this many pixels down and right, under them (in the outline's "
               "colour slot of the four colours, in colours of its own on the anti-aliased Blu-ray look)"},
      {.name = "--box",
       .values = TOptionValues::List,
       .allowed = {"line", "block"},
       .defaultNote = "no box",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "a box behind each line or behind the whole entry, shown as the sub-picture's background in the "
               "four colours (the antialias ring then takes the outline colour with line, and with block in "
               "spumux) and as a colour of its own on the anti-aliased Blu-ray look"},
      {.name = "--box-padding",
       .values = TOptionValues::Range,
       .min = 0,
       .max = kBoxPaddingMax,
       .defaultValue = std::to_string(kDefaultBoxPadding),
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "pixels between a line's character cell and the edge of its box (at least the outline's and the "
               "shadow's reach)",
       .onlyWith = "--box"},
      {.name = "--pixel-aspect",
       .values = TOptionValues::List,
       .allowed = {"square", "exact"},
       .defaultValue = "square",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "exact draws the text for the DVD frame's real pixel shape (4:3 PAL 16:15, NTSC 8:9; 16:9 PAL "
               "64:45, NTSC 32:27), so its letters keep the font's proportions on screen; square draws as the "
               "window shows it"},
      {.name = "--markup",
       .values = TOptionValues::List,
       .allowed = {"strip", "keep", "honour"},
       .defaultValue = "strip",
       .commands = kRenderCommands,
       .group = TOptionGroup::Render,
       .help = "tags, brace codes and entities (<i>, {\\an8}, &amp;): strip removes them and decodes the "
               "entities; keep draws them as the window does; honour draws italic, bold and underline runs and "
               "puts {\\an7..9} entries at the top"},

      // dump
      WithDefault(FrameRateOption(Texts(FrameRates()), {TOptionCommand::Dump},
                                  std::string("frame rate that turns SubRip times into frames: ") + kFrameRateForms),
                  std::to_string(kDefaultFrameRate), TOptionGroup::Command),

      // render
      {.name = "--entry",
       .placeholder = "N",
       .values = TOptionValues::Range,
       .min = 1,
       .max = kMaxEntryNumber,
       .required = true,
       .commands = {TOptionCommand::Render},
       .help = "entry number, from 1"},
      {.name = "--out",
       .placeholder = "PICTURE.bmp",
       .values = TOptionValues::Text,
       .required = true,
       .commands = {TOptionCommand::Render},
       .help = "the picture to write"},

      // preview
      {.name = "--entry",
       .placeholder = "N",
       .values = TOptionValues::Range,
       .min = 1,
       .max = kMaxEntryNumber,
       .defaultNote = "without --sample",
       .required = true,
       .commands = {TOptionCommand::Preview},
       .help = "entry number of FILE, from 1"},
      {.name = "--sample",
       .defaultNote = "off",
       .commands = {TOptionCommand::Preview},
       .help = "the sample lines instead of an entry"},
      {.name = "--out",
       .placeholder = "FRAME.png",
       .values = TOptionValues::Text,
       .required = true,
       .commands = {TOptionCommand::Preview},
       .help = "the PNG to write"},
      {.name = "--frame-picture",
       .placeholder = "IMAGE",
       .values = TOptionValues::Text,
       .defaultNote = "the built-in photograph",
       .commands = {TOptionCommand::Preview},
       .help = "the frame picture"},

      // convert
      {.name = "--format",
       .values = TOptionValues::List,
       .allowed = {"vobsub", "sup", "spumux", "bdn"},
       .defaultValue = "vobsub",
       .commands = kConvert,
       .help = "a VobSub pair, a Blu-ray subtitle stream BASE.sup, a spumux script BASE.xml with its pictures "
               "in BASE-pngs/, or a BDN XML script BASE.xml with its PNG pictures in BASE-pngs/ for Blu-ray "
               "authoring suites"},
      {.name = "--resolution",
       .values = TOptionValues::List,
       .allowed = SupLineCounts(),
       .defaultValue = std::to_string(kDefaultSupLines),
       .commands = kConvert,
       .help = "lines of the Blu-ray frame, with --format sup or bdn (2160: 3840 x 2160 for UHD discs' players and "
               "software players; Blu-ray players decode up to 1080)",
       .onlyWith = "--format",
       .onlyWithValues = {"sup", "bdn"}},
      {.name = "--dynamic-range",
       .values = TOptionValues::List,
       .allowed = {"sdr", "pq", "hlg"},
       .defaultValue = "sdr",
       .commands = kConvert,
       .help = "with --format sup or bdn: the range the colours are made for: standard range (BT.709, BT.601 at DVD "
               "sizes), or BT.2020 with PQ or HLG levels for HDR films played on HDR screens (UHD discs)",
       .onlyWith = "--format",
       .onlyWithValues = {"sup", "bdn"}},
      {.name = "--white-nits",
       .placeholder = "N",
       .values = TOptionValues::Range,
       .min = 50,
       .max = 1000,
       .defaultValue = "203",
       .commands = kConvert,
       .help = "with --dynamic-range pq or hlg: the level in nits of white (the brightest colour), every other "
               "colour scaled from it in linear light; 203 is the reference white HDR screens expect",
       .onlyWith = "--dynamic-range",
       .onlyWithValues = {"pq", "hlg"}},
      {.name = "--colours",
       .values = TOptionValues::List,
       .allowed = {"smooth", "4"},
       .defaultValue = "smooth",
       .commands = kConvert,
       .help = "with --format sup or bdn: smooth anti-aliased text in up to 220 colours with transparency (a "
               "picture with a shadow or a box in up to 255 of its own), or the four colours of the DVD look",
       .onlyWith = "--format",
       .onlyWithValues = {"sup", "bdn"}},
      {.name = "--png",
       .values = TOptionValues::List,
       .allowed = {"8", "32"},
       .defaultValue = "8",
       .commands = kConvert,
       .help = "with --format bdn: 8-bit indexed PNG pictures, or 32-bit ones with alpha",
       .onlyWith = "--format",
       .onlyWithValues = {"bdn"}},
      {.name = "--drop-frame",
       .defaultNote = "off",
       .commands = kConvert,
       .help = "with --format bdn and --fps 29970: drop-frame timecodes in the script",
       .onlyWith = "--format",
       .onlyWithValues = {"bdn"}},
      {.name = "--out",
       .placeholder = "BASE",
       .values = TOptionValues::Text,
       .defaultNote = "Converted beside FILE",
       .commands = kConvert,
       .help = "write the result as BASE.idx and BASE.sub (BASE.sup, BASE.xml); BASE's folder must exist and only "
               "one FILE may be given"},
      {.name = "--name-after-input",
       .defaultNote = "off, Converted beside FILE",
       .commands = kConvert,
       .help = "name each FILE's result after it without its extension (film.en.srt gives film.en.idx and "
               "film.en.sub), beside it; then any number of FILEs of one folder convert in one run"},
      {.name = "--out-dir",
       .placeholder = "DIR",
       .values = TOptionValues::Text,
       .defaultNote = "beside each FILE",
       .commands = kConvert,
       .help = "write the results named after their inputs (as --name-after-input) into DIR, made when missing"},
      {.name = "--recursive",
       .defaultNote = "off",
       .commands = kConvert,
       .help = "a folder given as FILE is searched in its subfolders too"},
      {.name = "--lang",
       .placeholder = "CODE",
       .values = TOptionValues::Text,
       .defaultNote = "the code before the extension of FILE's name (film.en.srt, film.fre.srt), else undetermined",
       .commands = kConvert,
       .help = std::string("the language of the results: ") + kLanguageForms},
      {.name = "--track",
       .placeholder = "CODE=FILE",
       .values = TOptionValues::Text,
       .defaultNote = "none",
       .commands = kConvert,
       .help = "one stream of a several-language pair, once per language, in stream order, CODE as --lang takes it; "
               "the pair goes beside "
               "the first FILE unless --out names it; no FILE and no --lang with it; one only with --format sup or "
               "spumux; a FILE alone takes its language from its name"},
      {.name = "--method",
       .values = TOptionValues::List,
       .allowed = ColourMethodNames(),
       .defaultValue = ColourMethodName(ColourMethod::PcOnly),
       .commands = kConvert,
       .help = "how the index palette is written; pc suits mpv, VLC, MPlayer and FFmpeg"},
      ColourOption("--text-color", ColourRole::Text, "text colour"),
      ColourOption("--antialias-color", ColourRole::Antialias, "antialias colour"),
      ColourOption("--outline-color", ColourRole::Outline, "outline colour"),
      {.name = "--shadow-color",
       .placeholder = "RRGGBB",
       .values = TOptionValues::Text,
       .defaultNote = "the outline colour",
       .commands = kConvert,
       .help = "shadow colour, with --shadow: the anti-aliased Blu-ray stream and BDN pictures draw it; the "
               "four colours of VobSub, spumux and --colours 4 draw the shadow in the outline colour, so another "
               "one is warned about"},
      {.name = "--box-color",
       .placeholder = "RRGGBB",
       .values = TOptionValues::Text,
       .defaultValue = "000000",
       .commands = kConvert,
       .help = "box colour, with --box: any colour",
       .onlyWith = "--box"},
      {.name = "--box-opacity",
       .values = TOptionValues::Range,
       .min = 0,
       .max = 100,
       .defaultValue = "100",
       .commands = kConvert,
       .help = "how opaque the box is, in per cent: the DVD contrast (in 16 steps) of a VobSub or spumux "
               "sub-picture's background, the alpha of a Blu-ray one's",
       .onlyWith = "--box"},
      {.name = "--forced",
       .defaultNote = "off",
       .commands = kConvert,
       .help = "mark every subtitle forced, for players that show only forced subtitles"},
      {.name = "--stack",
       .placeholder = "FILE",
       .values = TOptionValues::Text,
       .defaultNote = "none: one language",
       .commands = kConvert,
       .help = "a second language shown with the input's entries in the same pictures, its entries above the "
               "input's (a text file; read in its own encoding at the input's frame rate)"},
      {.name = "--stack-place",
       .values = TOptionValues::List,
       .allowed = {"above", "top"},
       .defaultValue = "above",
       .commands = kConvert,
       .help = "above: the second language right above the input's entries; top: at the top of the frame",
       .onlyWith = "--stack"},
      {.name = "--stack-join",
       .placeholder = "MS",
       .values = TOptionValues::Text,
       .defaultNote = "two frames",
       .commands = kConvert,
       .help = "starts and ends of the second language this many milliseconds or less from one of the input's "
               "become that one, so that two translations' times give one picture per line pair",
       .onlyWith = "--stack"},
      {.name = "--stack-size",
       .placeholder = "N",
       .values = TOptionValues::List,
       .allowed = Texts(FontSizes()),
       .defaultNote = "the --size of the input",
       .commands = kConvert,
       .help = "the second language's font size in points",
       .onlyWith = "--stack"},
      {.name = "--allow-missing-glyphs",
       .defaultNote = "off: a character no installed font can draw refuses the job",
       .commands = kConvert,
       .help = "draw characters that no installed font has a glyph for as boxes instead of refusing the job (the "
               "message names the Debian package that brings a font for them)"},
      {.name = "--keep-job-folder",
       .defaultNote = "off, no job folder is made",
       .commands = kConvert,
       .help = "with --format vobsub, also write the son script, palette and every picture into the job folder "
               "TempQuillcraft beside the results and leave it in place",
       .onlyWith = "--format",
       .onlyWithValues = {"vobsub"}},
      {.name = "--verify-profile",
       .placeholder = "NAME",
       .values = TOptionValues::List,
       .allowed = ProfileNames(),
       .defaultNote = "bluray for sup and bdn, player for vobsub",
       .commands = kConvert,
       .help = "the target the result is checked for, one of verify's profiles, before it is put in place; a "
               "result that fails is refused and nothing is written",
       .onlyWith = "--format",
       .onlyWithValues = {"vobsub", "sup", "bdn"}},

      {.name = "--video",
       .placeholder = "FILE",
       .values = TOptionValues::Text,
       .defaultNote = "none: the options say what the film is",
       .commands = kConvert,
       .help = "the film the subtitles are for (any file FFmpeg reads, read by ffprobe): its first video stream "
               "gives the frame rate (--fps; a variable rate is refused unless --fps is given), the frame "
               "(--resolution, or the PAL or NTSC frame) and the display aspect (--aspect 16:9 for an anamorphic "
               "DVD); an option given as well wins, with a warning when it differs"},
      {.name = "--video-dir",
       .placeholder = "DIR",
       .values = TOptionValues::Text,
       .defaultNote = "none",
       .commands = kConvert,
       .help = "with --out-dir or --name-after-input, each FILE's video is the one in DIR of the same base name, "
               "its language code left aside (film.en.srt goes with film.mkv); with --mux-into DIR each is muxed "
               "into DIR/film.mkv"},
      {.name = "--place",
       .values = TOptionValues::List,
       .allowed = {"frame", "picture"},
       .defaultValue = "frame",
       .commands = kConvert,
       .help = "with --video, picture finds the film's black bars (FFmpeg's cropdetect on frames sampled across "
               "it) and measures the margins from the picture's edges; frame measures them from the frame's",
       .onlyWith = "--video"},
      {.name = "--mux-into",
       .placeholder = "OUT.mkv",
       .values = TOptionValues::Text,
       .defaultNote = "none: the results only",
       .commands = kConvert,
       .help = "with --video, also write OUT.mkv holding every track of the video and the results as subtitle "
               "tracks (through mkvmerge, of MKVToolNix), labelled with their language and forced flag; the video "
               "is never changed; with --video-dir a folder, each film muxed into it under its own name",
       .onlyWith = "--video"},
      {.name = "--default-track",
       .defaultNote = "off",
       .commands = kConvert,
       .help = "with --mux-into, the first subtitle track is marked as the default one",
       .onlyWith = "--mux-into"},
      {.name = "--track-name",
       .placeholder = "NAME",
       .values = TOptionValues::Text,
       .defaultNote = "none",
       .commands = kConvert,
       .help = "with --mux-into, the name of a subtitle track, once per track in stream order",
       .onlyWith = "--mux-into"},

      // son2vobsub: the encoder alone, every option required.
      {.name = "--palette",
       .placeholder = "SPF",
       .values = TOptionValues::Text,
       .required = true,
       .commands = kSon2VobSub,
       .help = "the 64-byte palette file"},
      {.name = "--pictures",
       .placeholder = "DIR",
       .values = TOptionValues::Text,
       .required = true,
       .commands = kSon2VobSub,
       .help = "the folder holding the pictures the script names"},
      {.name = "--idx",
       .placeholder = "OUT.idx",
       .values = TOptionValues::Text,
       .required = true,
       .commands = kSon2VobSub,
       .help = "the index to write; OUT.sub goes beside it"},
      {.name = "--lang",
       .placeholder = "CODE",
       .values = TOptionValues::Text,
       .required = true,
       .commands = kSon2VobSub,
       .help = std::string("the language of the index: ") + kLanguageForms},
      {.name = "--height",
       .values = TOptionValues::List,
       .allowed = {std::to_string(kPalFrameHeight), std::to_string(kNtscFrameHeight)},
       .required = true,
       .commands = kSon2VobSub,
       .help = "frame height"},
      [] {
        // FrameRateOption has no parameter for required, so the declaration is finished in a
        // lambda that is called on the spot; its result is an ordinary row. No default is set,
        // since the encoder has to be told the rate.
        TOptionDeclaration fps = FrameRateOption(Texts(FrameRates()), kSon2VobSub, kFrameRateForms);
        fps.required = true;
        return fps;
      }(),

      // verify
      {.name = "--profile",
       .placeholder = "NAME",
       .values = TOptionValues::List,
       .allowed = ProfileNames(),
       .defaultNote = "bluray for .sup and BDN, player for VobSub pairs",
       .commands = kVerify,
       .help = "the target the files are checked for, each finding naming its rule and the profile: " + ProfilesText()},
      {.name = "--dynamic-range",
       .values = TOptionValues::List,
       .allowed = {"sdr", "pq", "hlg"},
       .defaultValue = "sdr",
       .commands = kVerify,
       .help = "with --profile uhd, the dynamic range the stream is for: the palettes' visible colours must lie in "
               "the video range (whether HDR palettes hold BT.2020 colours is not checked)",
       .onlyWith = "--profile",
       .onlyWithValues = {"uhd"}},
      {.name = "--min-gap",
       .placeholder = "N",
       .values = TOptionValues::Range,
       .min = 0,
       .max = 250,
       .defaultValue = "3",
       .commands = kVerify,
       .help = "with --profile authoring, the fewest frames between two BDN events that do not meet",
       .onlyWith = "--profile",
       .onlyWithValues = {"authoring"}},
      [] {
        // The rates are written out here instead of being taken from FrameRates(), so this list
        // does not follow changes to that table. Each one has to be in thousandths, because typed
        // text is turned into that form before the lookup: "29970" is found, while an entry
        // "29.97" never would be.
        TOptionDeclaration fps =
            FrameRateOption({"23976", "24000", "25000", "29970", "50000", "59940"}, kVerify,
                            "with --profile authoring, the project's frame rate (" + std::string(kFrameRateForms) +
                                "): a .sup's presentation times must lie on its frames, a BDN "
                                "script must be timed at it");
        // There is no default value, only this note, so the help shows it as "(default: a .sup's
        // times on any one of them, a BDN script at its own)".
        fps.defaultNote = "a .sup's times on any one of them, a BDN script at its own";
        // These two fields tie the option to another one and to the values that one must have.
        // Nothing in this file enforces them; they are data for the code that reads the command
        // line.
        fps.onlyWith = "--profile";
        fps.onlyWithValues = {"authoring"};
        return fps;
      }(),

      {.name = "--times",
       .defaultNote = "off",
       .commands = {TOptionCommand::Dump},
       .group = TOptionGroup::Output,
       .help = "also print each entry's start and end as times (HH:MM:SS,mmm at the frame rate) after its "
               "frames; with --json as startTime and endTime"},

      // How every command reports: for people, quietly, or for programs.
      {.name = "--quiet",
       .shortName = 'q',
       .defaultNote = "off",
       .commands = {TOptionCommand::Dump, TOptionCommand::Check, TOptionCommand::Render, TOptionCommand::Preview,
                    TOptionCommand::Convert, TOptionCommand::Son2VobSub, TOptionCommand::Verify},
       .group = TOptionGroup::Output,
       .help = "print nothing but errors; the exit status tells the outcome"},
      {.name = "--json",
       .defaultNote = "off",
       .commands = {TOptionCommand::Dump, TOptionCommand::Check, TOptionCommand::Convert, TOptionCommand::Verify},
       .group = TOptionGroup::Output,
       .help = "print one JSON object a line on standard output instead of text: a start line with the schema "
               "version, then the command's events (warnings, refusals with their entry and times, results with "
               "their files, verify's findings with their rule, time and entry, dump's entries) and a summary; "
               "errors are also printed on standard error"},
  };
}

// Puts the separator between values: "2" and "3" with "|" give "2|3". An empty list gives an empty
// text. The test is whether any text has been gathered yet, so an empty value at the front would
// get no separator after it.
std::string Joined(const std::vector<std::string> &values, const char *separator) {
  std::string text;
  for (const std::string &value : values) {
    text += (text.empty() ? "" : separator) + value;
  }
  return text;
}

// Reads a whole int in decimal, or gives nullopt. The complete text must be the number, so "12x",
// "1.5" and " 7" are turned away, and so is "+7", as from_chars takes no plus sign. A minus sign
// and leading zeros are read: "-3" is -3 and "007" is 7.
std::optional<int> WholeNumber(const std::string &text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Three separate failures: no text, no digits or a number too large for int, and characters left
  // over after the number. from_chars reports success for "12x" and merely stops at the x, so the
  // end pointer has to be compared as well.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return number;
}

} // namespace

const std::vector<TOptionDeclaration> &OptionTable() {
  // Built on the first call and never changed after that. The language makes this initialisation
  // happen once even with several threads calling, and since the vector is const its rows never
  // move, so the pointers the functions below return stay valid until the program ends.
  static const std::vector<TOptionDeclaration> table = BuildTable();
  return table;
}

// The options of one command in table order, as pointers into the table; the caller owns the
// vector but not the rows.
std::vector<const TOptionDeclaration *> OptionsOf(TOptionCommand command) {
  std::vector<const TOptionDeclaration *> options;
  for (const TOptionDeclaration &option : OptionTable()) {
    if (option.commands.Has(command)) {
      options.push_back(&option);
    }
  }
  return options;
}

// The name has to match exactly, dashes and case included; "--Font" or "font" finds nothing. Null
// means that this command has no such option, even if another command has it: "--palette" is found
// for son2vobsub and not for convert. NearestOption can then look for a likely slip.
const TOptionDeclaration *FindOption(TOptionCommand command, std::string_view name) {
  for (const TOptionDeclaration &option : OptionTable()) {
    if (option.name == name && option.commands.Has(command)) {
      return &option;
    }
  }
  return nullptr;
}

const TOptionDeclaration *FindShortOption(TOptionCommand command, char shortName) {
  for (const TOptionDeclaration &option : OptionTable()) {
    // The zero character is ruled out first, because a row without a short name could otherwise
    // match it.
    if (shortName != 0 && option.shortName == shortName && option.commands.Has(command)) {
      return &option;
    }
  }
  return nullptr;
}

namespace {

// The edits (a letter added, left out, changed, or two neighbours swapped) that make a into b.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the number of edits that make the first i letters of a into the first j letters of
  // b. The extra row and column stand for the empty beginning, so empty names need no special
  // case, and the answer ends up in the last cell.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    // Making i letters into nothing takes i removals; in the same way the first row below counts j
    // additions.
    d[i][0] = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    d[0][j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      // The cheapest of three last steps: leave out a letter of a, add a letter of b, or go on
      // from both shorter beginnings, which costs nothing when the letters are equal and one when
      // they differ. All three cells are already filled, because the loops go up row by row.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two neighbouring letters in the wrong order count as one slip instead of two changes:
      // "--szie" is 1 away from "--size", not 2. The tests on i and j come first because the lines
      // reach two letters and two rows back.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

} // namespace

// The option a mistyped name was probably meant to be, among those of this command only, or null
// when none is close enough to suggest. It compares the name with every option, keeps the smallest
// distance and accepts it at the end if it is within a limit that grows with the length of what
// was typed.
const TOptionDeclaration *NearestOption(TOptionCommand command, std::string_view name) {
  const TOptionDeclaration *nearest = nullptr;
  std::size_t nearestDistance = 0;
  // The vector is a temporary, but the pointers in it lead into the static table, so the one kept
  // in nearest outlives the loop.
  for (const TOptionDeclaration *option : OptionsOf(command)) {
    const std::string_view candidate = option->name;
    std::size_t distance = EditDistance(name, candidate);
    // The start of a longer name is meant as it ("--recur" for "--recursive").
    if (name.size() >= 5 && candidate.starts_with(name)) {
      // A shortened name counts as one slip however much is missing. "--recur" is 4 additions away
      // from "--recursive", more than the 2 allowed for its five letters, and would otherwise find
      // nothing. The five characters asked for include the two dashes, so at least three letters
      // must have been typed; shorter beginnings would fit too many options.
      distance = std::min<std::size_t>(distance, 1);
    }
    // Only a smaller distance replaces the candidate, so on a tie the earlier row of the table
    // wins. For convert, "--stack-" is 1 away from "--stack" and, as a beginning, also 1 from
    // "--stack-place"; "--stack" stands first and is kept.
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = option;
      nearestDistance = distance;
    }
  }
  // Near enough: a slip of one or two letters, and not most of a short name.
  const std::size_t letters = name.size() > 2 ? name.size() - 2 : 0;
  // Up to three letters after the dashes allow 1 slip, four to six allow 2, longer names 3. "--fp"
  // has two letters and is 1 away from "--fps", so it is accepted; with a limit of 2 almost any
  // short name would match some other one.
  const std::size_t allowed = letters <= 3 ? 1 : letters <= 6 ? 2 : 3;
  // The null test covers a command without any option, where the distance is still 0 and would
  // pass the limit.
  return nearest != nullptr && nearestDistance <= allowed ? nearest : nullptr;
}

const char *CommandName(TOptionCommand command) {
  // There is no default case, so that a compiler with switch warnings on can point out a command
  // added to the enumeration but not here. The empty text after the switch is reached only by a
  // value that none of the cases names.
  switch (command) {
  case TOptionCommand::Dump:
    return "dump";
  case TOptionCommand::Check:
    return "check";
  case TOptionCommand::Render:
    return "render";
  case TOptionCommand::Preview:
    return "preview";
  case TOptionCommand::Convert:
    return "convert";
  case TOptionCommand::Son2VobSub:
    return "son2vobsub";
  case TOptionCommand::Verify:
    return "verify";
  }
  return "";
}

std::string ShownValue(const TOptionDeclaration &option, const std::string &value) {
  // For display only: the result may differ from the stored value, so comparisons with the allowed
  // list must use the value itself.
  return option.showValue ? option.showValue(value) : value;
}

// The allowed values in the form people read, in list order, for the synopsis and the description.
// Options that are not lists normally have none and give an empty vector.
std::vector<std::string> ShownValues(const TOptionDeclaration &option) {
  std::vector<std::string> shown;
  for (const std::string &value : option.allowed) {
    shown.push_back(ShownValue(option, value));
  }
  return shown;
}

// What stands after the option's name in a synopsis. A placeholder goes before everything else;
// without one a list shows its values, as "4:3|16:9" for --aspect, and a range its ends, as
// "0..300" for --margin-h.
std::string OptionValueText(const TOptionDeclaration &option) {
  if (!option.placeholder.empty()) {
    return option.placeholder;
  }
  switch (option.values) {
  case TOptionValues::List:
    return Joined(ShownValues(option), "|");
  case TOptionValues::Range:
    return std::to_string(option.min) + ".." + std::to_string(option.max);
  case TOptionValues::None:
  // Switches take no value, and a text option without a placeholder has nothing to show, so both
  // give the empty text that OptionSynopsis understands as the name alone.
  case TOptionValues::Text:
    break;
  }
  return {};
}

std::string OptionSynopsis(const TOptionDeclaration &option) {
  const std::string value = OptionValueText(option);
  // Gives "--font NAME", "--align 1..9" or, for a switch, just "--wrap" without a trailing space.
  return value.empty() ? option.name : option.name + " " + value;
}

std::string OptionDescription(const TOptionDeclaration &option) {
  // A placeholder hides the list, so the description names the values.
  if (option.values == TOptionValues::List && !option.placeholder.empty()) {
    // Only lists with a placeholder come here, such as --style, whose synopsis says no more than
    // NAME. The values are set apart by spaces, and for a list whose values are already in the
    // synopsis they are not repeated.
    return option.help + ": " + Joined(ShownValues(option), " ");
  }
  return option.help;
}

// The bracketed remark about what happens when the option is left out. Three forms are tried in
// turn: required, a default value with or without a note, and a note alone; an option with none of
// these gives an empty text.
std::string OptionDefaultText(const TOptionDeclaration &option) {
  const std::string &note = option.defaultNote;
  if (option.required) {
    // The note here limits the requirement: preview's --entry reads "(required without --sample)".
    // A default value on a required option would not be shown.
    return "(required" + (note.empty() ? "" : " " + note) + ")";
  }
  if (!option.defaultValue.empty()) {
    const std::string shown = ShownValue(option, option.defaultValue);
    // The value comes first and the note after a semicolon: --shadow reads "(default 0; no
    // shadow)". With a note alone, below, a colon follows instead, as in "(default: off)".
    return "(default " + shown + (note.empty() ? "" : "; " + note) + ")";
  }
  return note.empty() ? std::string() : "(default: " + note + ")";
}

// Checks what was typed for an option and returns it in the one form the rest of the program has
// to know, or nullopt when it is not allowed. Callers should go on with the returned text and not
// with the typed one, since the two can differ: "007" for --align comes back as "7".
std::optional<std::string> AllowedValue(const TOptionDeclaration &option, const std::string &text) {
  switch (option.values) {
  case TOptionValues::None:
    // A switch takes no value, so whatever text is offered for it is refused.
    return std::nullopt;
  case TOptionValues::Text:
    // Passed through untouched, the empty text included; file names, colours and language codes
    // have to be checked where they are used.
    return text;
  case TOptionValues::Range: {
    const std::optional<int> number = WholeNumber(text);
    // Both ends belong to the range: --align takes 1 and 9 and refuses 0 and 10. Writing the
    // number out again drops leading zeros. A number too large for int has already become nullopt
    // and is refused like any other text.
    if (number && *number >= option.min && *number <= option.max) {
      return std::to_string(*number);
    }
    return std::nullopt;
  }
  case TOptionValues::List:
    break;
  }
  // An option with a reader of its own is decided here completely: when the reader cannot make
  // sense of the text, the plain comparison below is not tried.
  if (option.readValue != nullptr) {
    const std::optional<std::string> value = option.readValue(text);
    // The value as read is looked up, not the text as typed, so the list needs only one spelling
    // of each. With openList the reader's word is enough: --charset also takes encodings that its
    // list does not name, while --fps has to give one of the listed rates.
    if (value &&
        (option.openList || std::find(option.allowed.begin(), option.allowed.end(), *value) != option.allowed.end())) {
      return value;
    }
    return std::nullopt;
  }
  // The exact text is tried first, which settles values that are not numbers, such as "16:9" or
  // "smooth"; the comparison respects case.
  if (std::find(option.allowed.begin(), option.allowed.end(), text) != option.allowed.end()) {
    return text;
  }
  const std::optional<int> number = WholeNumber(text);
  for (const std::string &value : option.allowed) {
    // Another spelling of a listed number is accepted and comes back as the list writes it: "08"
    // for --png gives "8". The test of number has to stay: two empty optionals compare equal, so
    // without it any word typed for --format would match "vobsub", as neither of them is a number.
    if (number && WholeNumber(value) == number) {
      return value;
    }
  }
  return std::nullopt;
}
