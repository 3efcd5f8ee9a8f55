// The --help text of each quillcraft-cli command: every option with its default.
#include "cli/CliHelp.h"

#include <algorithm>

namespace {

const char *const kRenderOptionsHelp =
    "render options:\n"
    "  --fps 23976|24000|25000|29970|30000  frame rate in thousandths; 23976, 29970 and 30000 give\n"
    "                                       the NTSC frame (720x480), the others PAL (720x576)\n"
    "                                       (default 25000)\n"
    "  --font NAME                          font family (default Arial)\n"
    "  --size N                             font size in points: 10 12 14 16 18 19 20 21 22 23 24\n"
    "                                       25 26 28 32 36 38 40 42 44 48 (default 22)\n"
    "  --charset NAME                       character set of the text bytes: ANSI ARABIC BALTIC\n"
    "                                       CHINESEBIG5 DEFAULT EASTEUROPE GB2312 GREEK HANGEUL\n"
    "                                       HEBREW JOHAB MAC OEM RUSSIAN SHIFTJIS SYMBOL THAI\n"
    "                                       TURKISH (default DEFAULT)\n"
    "  --style NAME                         Normal Bold Italic Underline Bold+Italic Bold+Under\n"
    "                                       Bold+It+Und Italic+Under StrikeOut (default Normal)\n"
    "  --outline 2|3|4                      outline width in pixels (default 2)\n"
    "  --offset 0..500                      pixels between the frame's bottom edge and the\n"
    "                                       subtitle (default 30)\n"
    "  --line-gap -14..10                   pixels between the two lines (default -4)\n"
    "  --aspect 4:3|16:9                    16:9 for anamorphic widescreen: the text is drawn at\n"
    "                                       three quarters of its width, and its lines are measured\n"
    "                                       so (default 4:3)\n"
    "  --wrap                               re-flow an entry with a line 680 pixels wide or wider,\n"
    "                                       or with three lines, into two lines broken at spaces\n"
    "                                       (default: off, such an entry is refused)\n"
    "  --markup strip|keep|honour           tags, brace codes and entities (<i>, {\\an8}, &amp;):\n"
    "                                       strip removes them and decodes the entities; keep\n"
    "                                       draws them as the window does; honour draws italic,\n"
    "                                       bold and underline runs and puts {\\an7..9} entries at\n"
    "                                       the top (default strip)\n";

struct THelpEntry {
  const char *command;
  const char *usage;       // synopsis and the command's own options
  bool takesRenderOptions; // followed by kRenderOptionsHelp
};

const THelpEntry kHelp[] = {
    {"dump",
     "usage: quillcraft-cli dump FILE [--fps RATE]\n"
     "Prints one line per entry: number, start frame, end frame and the three text lines, TAB-separated.\n"
     "options:\n"
     "  --fps 23976|24000|25000|29970|30000  frame rate that turns SubRip times into frames\n"
     "                                       (default 25000)\n",
     false},
    {"check",
     "usage: quillcraft-cli check FILE [render options]\n"
     "Checks that every line of FILE is narrower than 680 pixels in the chosen font.\n",
     true},
    {"render",
     "usage: quillcraft-cli render FILE --entry N --out PICTURE.bmp [render options]\n"
     "Writes the 8-bit picture of one entry and prints its Display_Area.\n"
     "options:\n"
     "  --entry N              entry number, from 1 (required)\n"
     "  --out PICTURE.bmp      the picture to write (required)\n",
     true},
    {"preview",
     "usage: quillcraft-cli preview (FILE --entry N | --sample) --out FRAME.png [render options]\n"
     "                          [--frame-picture IMAGE]\n"
     "Draws a subtitle over the frame picture in the key colours the window shows.\n"
     "options:\n"
     "  --entry N              entry number of FILE, from 1 (required without --sample)\n"
     "  --sample               the sample lines instead of an entry (default: off)\n"
     "  --out FRAME.png        the PNG to write (required)\n"
     "  --frame-picture IMAGE  the frame picture (default: the built-in photograph)\n",
     true},
    {"convert",
     "usage: quillcraft-cli convert FILE... [options] [render options]\n"
     "       quillcraft-cli convert --track CODE=FILE --track CODE=FILE... [options] [render options]\n"
     "Converts each FILE into a VobSub pair, Converted.idx + Converted.sub beside it; with --track,\n"
     "several files into one pair with one subtitle stream per language.\n"
     "options:\n"
     "  --format vobsub|sup|spumux\n"
     "                         a VobSub pair, a Blu-ray subtitle stream BASE.sup, or a spumux\n"
     "                         script BASE.xml with its pictures in BASE-pngs/ (default vobsub)\n"
     "  --resolution 1080|720|576|480\n"
     "                         lines of the Blu-ray frame, with --format sup (default 1080)\n"
     "  --out BASE             write the result as BASE.idx and BASE.sub (BASE.sup, BASE.xml);\n"
     "                         BASE's folder must exist and only one FILE may be given\n"
     "                         (default: Converted beside FILE)\n"
     "  --lang CODE            two-letter lower-case language code (default el)\n"
     "  --track CODE=FILE      one stream of a several-language pair, once per language, in\n"
     "                         stream order; the pair goes beside the first FILE unless --out names\n"
     "                         it; no FILE and no --lang with it; one only with --format sup or\n"
     "                         spumux (default: none)\n"
     "  --method pc|dvd|two-palettes|safe\n"
     "                         how the index palette is written; pc suits mpv, VLC, MPlayer and\n"
     "                         FFmpeg (default pc)\n"
     "  --text-color RRGGBB    text colour from the method's list (default FFFFFF; safe: FFE614)\n"
     "  --antialias-color RRGGBB\n"
     "                         antialias colour (default 808080; safe: 7F7F7F)\n"
     "  --outline-color RRGGBB outline colour (default 000000; safe: 001E00)\n"
     "  --forced               mark every subtitle forced, for players that show only forced\n"
     "                         subtitles (default: off)\n"
     "  --keep-job-folder      with --format vobsub, also write every picture into the job folder\n"
     "                         TempQuillcraft beside FILE and leave the folder in place\n"
     "                         (default: off, the folder is removed)\n",
     true},
    {"son2vobsub",
     "usage: quillcraft-cli son2vobsub SCRIPT --palette SPF --pictures DIR --idx OUT.idx --lang CODE\n"
     "                                --height 576|480 --fps RATE\n"
     "Runs the encoder alone: a son script, its palette file and its BMP pictures become OUT.idx\n"
     "and OUT.sub.\n"
     "options:\n"
     "  --palette SPF          the 64-byte palette file (required)\n"
     "  --pictures DIR         the folder holding the pictures the script names (required)\n"
     "  --idx OUT.idx          the index to write; OUT.sub goes beside it (required)\n"
     "  --lang CODE            two-letter language code (required)\n"
     "  --height 576|480       frame height (required)\n"
     "  --fps RATE             23.976, 24, 25, 29.97 or 30, or 23976 ... 30000 (required)\n",
     false},
};

} // namespace

std::string CommandHelp(const std::string &command) {
  for (const THelpEntry &entry : kHelp) {
    if (command == entry.command) {
      return std::string(entry.usage) + (entry.takesRenderOptions ? kRenderOptionsHelp : "");
    }
  }
  return {};
}

bool AsksForHelp(const CliArgs &args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string &word) { return word == "--help" || word == "-h"; });
}
