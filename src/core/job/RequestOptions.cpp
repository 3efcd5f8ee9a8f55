// Reading a conversion's options into the parts of its request.
#include "core/job/RequestOptions.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/colour/ColourModel.h"
#include "core/colour/ColourNames.h"
#include "core/render/CharsetNames.h"

#include "core/render/NameTables.h"
#include "core/sup/SupWriter.h"

namespace fs = std::filesystem;

// ParseRenderOptions takes its rate from here. ReadJobTarget asks the table for --fps itself when
// it checks a BDN script's rate. Both go through CheckedNumber, so an absent --fps gives them the
// same default.
int FrameRateOption(const TCommandOptions &options) {
  return options.CheckedNumber("--fps");
}

// Works in two stages: TRenderSettings::FromNames builds the settings whole from the main options,
// then the remaining fields are set one by one. A field assigned before the FromNames call would
// be lost, so new options belong after it.
TRenderOptions ParseRenderOptions(const TCommandOptions &options) {
  TRenderOptions result;
  result.fpsThousandths = FrameRateOption(options);
  const std::string fontName = options.Checked("--font");
  // A font name is free text, so an empty one is turned down here, before FromNames sees it.
  if (fontName.empty()) {
    throw TUsageError("option --font needs a font name");
  }
  const int size = options.CheckedNumber("--size");
  // A list name, or an encoding the list has no charset of (read under DEFAULT in that encoding).
  const TCharsetChoice charset = CharsetOfName(options.Checked("--charset")).value();
  const std::string style = options.Checked("--style");
  const int outline = options.CheckedNumber("--outline");
  // Both options fill the one bottom offset that goes to FromNames. Taking either silently would
  // hide that the other had no effect.
  if (options.Has("--offset") && options.Has("--margin-v")) {
    throw TUsageError("options --offset and --margin-v set the same margin; give one");
  }
  // With neither option given, the default is the table's one for --offset, because --margin-v is
  // looked up only when it is present.
  const int offset = options.CheckedNumber(options.Has("--margin-v") ? "--margin-v" : "--offset");
  const int lineGap = options.CheckedNumber("--line-gap");
  // Replaces the settings object whole. Whether the frame is PAL is decided here from the frame
  // rate, so fpsThousandths has to be read first.
  result.settings = TRenderSettings::FromNames(fontName, size, charset.listName, style, outline, offset, lineGap,
                                               IsPalFrameRate(result.fpsThousandths));
  result.settings.charsetEncoding = charset.textEncoding;
  result.settings.isWidescreen = options.Checked("--aspect") == "16:9";
  result.settings.alignment = options.CheckedNumber("--align");
  result.settings.marginH = options.CheckedNumber("--margin-h");
  result.wrap = options.Has("--wrap");
  // Without --wrap the number would be ignored, since maxLines is then fixed at 2 below, so giving
  // it alone is an error.
  if (options.Has("--max-lines") && !result.wrap) {
    throw TUsageError("option --max-lines sets how many lines --wrap re-flows an entry into; give --wrap with it");
  }
  result.settings.maxLines = result.wrap ? options.CheckedNumber("--max-lines") : 2;
  result.settings.shadowOffset = options.CheckedNumber("--shadow");
  // Without --box the mode stays as FromNames left it; the option's presence alone turns a box on,
  // and its value picks between the two shapes.
  if (options.Has("--box")) {
    result.settings.box = options.Checked("--box") == "line" ? TBoxMode::Line : TBoxMode::Block;
  }
  result.settings.boxPadding = options.CheckedNumber("--box-padding");
  result.settings.exactPixelAspect = options.Checked("--pixel-aspect") == "exact";
  // Has tells a rate the user typed from the table's default of the same value; CheckedNumber
  // alone returns the same number for both.
  result.fpsGiven = options.Has("--fps");
  // The table's markup names are the ones MarkupModeFromName knows.
  MarkupModeFromName(options.Checked("--markup"), result.settings.markup);
  return result;
}

TLookColours ReadLookColours(const TCommandOptions &options) {
  // Reads one colour option and names that option in the error, so a bad --box-color is not
  // mistaken for a bad --shadow-color.
  const auto colour = [&options](const char *name) {
    const std::string text = options.Checked(name);
    const std::optional<TColor> parsed = ColourFromText(text);
    if (!parsed) {
      throw TUsageError(std::string("option ") + name + ": '" + text +
                        "' is not a colour; give RRGGBB, #RRGGBB or a CSS colour name");
    }
    return *parsed;
  };
  TLookColours looks;
  // The shadow colour is read only when given; otherwise TLookColours keeps its own initial value.
  // The box colour below is read on every call, so its default in the table must itself be a text
  // that ColourFromText understands.
  if (options.Has("--shadow-color")) {
    looks.shadow = colour("--shadow-color");
  }
  looks.box = colour("--box-color");
  looks.boxOpacity = options.CheckedNumber("--box-opacity");
  return looks;
}

// Reads the format before the options that depend on it, and refuses an option that would have no
// effect on the chosen format instead of dropping it. New checks on target.format must stay below
// the block that sets it.
TJobTarget ReadJobTarget(const TCommandOptions &options, std::size_t inputCount) {
  TJobTarget target;
  target.looks = ReadLookColours(options);
  const std::string format = options.Checked("--format");
  // The format stays at TJobTarget's initial VobSub when none of these names matches, so vobsub
  // needs no branch.
  if (format == "sup") {
    target.format = TOutputFormat::Sup;
  } else if (format == "spumux") {
    target.format = TOutputFormat::Spumux;
  } else if (format == "bdn") {
    target.format = TOutputFormat::Bdn;
  }
  if (options.Has("--resolution")) {
    if (!IsBluRayFormat(target.format)) {
      throw TUsageError("option --resolution is for --format sup and bdn only");
    }
    // value() throws when no frame has that many lines, so the option table's list for
    // --resolution and the frames SupFrameOfLines knows have to agree.
    target.supFrame = SupFrameOfLines(options.CheckedNumber("--resolution")).value();
  }
  if (options.Has("--colours")) {
    if (!IsBluRayFormat(target.format)) {
      throw TUsageError("option --colours is for --format sup and bdn only");
    }
    target.supLook = options.Checked("--colours") == "4" ? TSupLook::FourColours : TSupLook::Smooth;
  }
  // Has to come before --white-nits, whose check reads the dynamicRange set here.
  if (options.Has("--dynamic-range")) {
    if (!IsBluRayFormat(target.format)) {
      throw TUsageError("option --dynamic-range is for --format sup and bdn only");
    }
    const std::string range = options.Checked("--dynamic-range");
    target.dynamicRange = range == "pq" ? TDynamicRange::Pq : range == "hlg" ? TDynamicRange::Hlg : TDynamicRange::Sdr;
  }
  if (options.Has("--white-nits")) {
    // Sdr is also the value when --dynamic-range is absent, so --white-nits is refused both
    // without that option and with a range that is neither pq nor hlg.
    if (target.dynamicRange == TDynamicRange::Sdr) {
      throw TUsageError("option --white-nits sets the white of an HDR stream: give --dynamic-range pq or hlg");
    }
    target.whiteNits = options.CheckedNumber("--white-nits");
  }
  for (const char *bdnOnly : {"--png", "--drop-frame"}) {
    if (options.Has(bdnOnly) && target.format != TOutputFormat::Bdn) {
      throw TUsageError(std::string("option ") + bdnOnly + " is for --format bdn only");
    }
  }
  // Has is asked first, so without --png the flag is false whatever default the table holds.
  target.bdnTruecolour = options.Has("--png") && options.Checked("--png") == "32";
  target.bdnDropFrame = options.Has("--drop-frame");
  if (target.format == TOutputFormat::Bdn) {
    // CheckedNumber returns the default when --fps is absent, so the rate tested is the one the
    // conversion will use, typed or not.
    if (options.CheckedNumber("--fps") == 30000) {
      throw TUsageError("option --format bdn times its script at 23.976, 24, 25 or 29.97 frames a second; --fps "
                        "30000 has no BDN frame rate");
    }
    // Drop-frame timecodes skip numbers to keep step with the clock at 29.97 frames a second; at
    // 23.976, 24 or 25 there is no such count.
    if (target.bdnDropFrame && options.CheckedNumber("--fps") != 29970) {
      throw TUsageError("option --drop-frame is for --fps 29970 only");
    }
  }
  if (options.Has("--keep-job-folder")) {
    if (target.format != TOutputFormat::VobSub) {
      throw TUsageError("option --keep-job-folder is for --format vobsub only");
    }
    target.keepJobFolder = true;
  }
  // With several inputs each result would be written under the same name. A count of 0 is refused
  // as well.
  if (options.Has("--out") && inputCount != 1) {
    throw TUsageError("option --out names one result, so convert takes one FILE with it, not " +
                      std::to_string(inputCount));
  }
  // Every format's result is BASE + its extensions; BASE's folder must be there already.
  target.outBase = OutputBaseOption(options);
  // "--out film.idx" names the result, not its base: the extension goes, with a note.
  const std::vector<std::string> extensions =
      target.format == TOutputFormat::Sup ? std::vector<std::string>{".sup"}
      : target.format == TOutputFormat::Spumux || target.format == TOutputFormat::Bdn
          ? std::vector<std::string>{".xml"}
          : std::vector<std::string>{".idx", ".sub"};
  for (const std::string &extension : extensions) {
    const std::string &base = target.outBase;
    // Start of the file name within the base. The size test below uses it so that a name made of
    // the extension alone is kept: "out/film.idx" has 12 characters, more than 4 + 4, and becomes
    // "out/film", while "out/.idx" has 8 and stays as it is.
    const std::size_t nameStart = base.find_last_of('/') == std::string::npos ? 0 : base.find_last_of('/') + 1;
    if (base.size() > nameStart + extension.size() &&
        base.compare(base.size() - extension.size(), extension.size(), extension) == 0) {
      // base refers to target.outBase itself, so the resize below shortens both; the copy keeps
      // the user's text for the note.
      const std::string given = base;
      target.outBase.resize(base.size() - extension.size());
      target.notes.push_back("option --out " + given + " is taken as the base " + target.outBase +
                             " (the results are named after it)");
      // Takes off one extension at most. Without the break, "film.sub.idx" would lose .idx and
      // then, on the next pass, .sub too.
      break;
    }
  }
  // --out-dir implies naming after the input, as the folder alone gives no file name.
  target.namedAfterInput = options.Has("--name-after-input") || options.Has("--out-dir");
  if (target.namedAfterInput && options.Has("--out")) {
    throw TUsageError("option --out names the result itself; --name-after-input and --out-dir name each result "
                      "after its input: give one or the other");
  }
  if (options.Has("--out-dir")) {
    target.outDir = options.Value("--out-dir", "");
    if (target.outDir.empty()) {
      throw TUsageError("option --out-dir takes a folder");
    }
  }
  target.forced = options.Has("--forced");
  target.allowMissingGlyphs = options.Has("--allow-missing-glyphs");
  target.stackFile = options.Value("--stack", "");
  if (options.Has("--stack") && target.stackFile.empty()) {
    throw TUsageError("option --stack takes a subtitle file");
  }
  target.stack.place = options.Value("--stack-place", "above") == "top" ? TStackPlace::Top : TStackPlace::Above;
  if (options.Has("--stack-join")) {
    const std::string join = options.Value("--stack-join", "");
    // The digits are checked before std::stoi runs. At most four of them cannot overflow, and
    // signs, spaces and an empty text are turned down, so stoi neither throws nor stops halfway.
    // "1000" passes, while "1001", "-5" and "00500" end in the error.
    const bool digits = !join.empty() && join.size() <= 4 &&
                        std::all_of(join.begin(), join.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(join) > 1000) {
      throw TUsageError("option --stack-join takes milliseconds from 0 to 1000, not '" + join + "'");
    }
    target.stack.joinMs = std::stoi(join);
  }
  if (options.Has("--stack-size")) {
    target.stack.fontSize = std::stoi(options.Value("--stack-size", "0"));
  }
  if (options.Has("--verify-profile")) {
    const std::string name = options.Checked("--verify-profile");
    // value() throws for a name ProfileNamed does not know, so the table's list of profiles must
    // stay in step with it.
    const TVerifyProfile profile = ProfileNamed(name).value();
    if (target.format == TOutputFormat::Spumux) {
      throw TUsageError("option --verify-profile is for --format vobsub, sup and bdn; a spumux script is not "
                        "verified");
    }
    // Spumux was refused just above, so falling through to VobSub here covers VobSub alone. A new
    // output format needs its own case.
    const TVerifiedKind kind = target.format == TOutputFormat::Sup   ? TVerifiedKind::Sup
                               : target.format == TOutputFormat::Bdn ? TVerifiedKind::Bdn
                                                                     : TVerifiedKind::VobSub;
    if (!ProfileTakes(profile, kind)) {
      throw TUsageError("option --verify-profile " + name + " checks " +
                        (kind == TVerifiedKind::VobSub ? "Blu-ray streams and BDN scripts" : "VobSub pairs") +
                        ", not the result of --format " + options.Value("--format", "vobsub"));
    }
    target.verifyProfile = profile;
  }
  // Runs after --resolution is settled. The frame starts at 1920x1080, so --format sup --aspect
  // 16:9 without --resolution is refused too, while a frame of 576 or 480 lines goes through.
  if (IsBluRayFormat(target.format) && options.Value("--aspect", "4:3") == "16:9" && target.supFrame.height > 576) {
    throw TUsageError("option --aspect 16:9 squeezes the text for an anamorphic DVD frame; a Blu-ray frame of " +
                      std::to_string(target.supFrame.height) +
                      " lines has square pixels and needs no squeeze (leave out --aspect, or choose --resolution 576 "
                      "or 480)");
  }
  return target;
}

// Tries the names in order: --out, then the input's name, then "Converted". The paths returned for
// --out and for the input are made absolute against the current folder, so a later change of
// folder does not move the result.
std::string JobResultBase(const TJobTarget &target, const std::string &input) {
  if (!target.outBase.empty()) {
    return fs::absolute(target.outBase).lexically_normal().string();
  }
  const fs::path inputPath = fs::absolute(input).lexically_normal();
  if (target.namedAfterInput) {
    const fs::path folder = target.outDir.empty() ? inputPath.parent_path() : fs::absolute(target.outDir);
    // stem() takes off the last extension only: "film.en.srt" gives "film.en", which keeps the
    // language in the result's name.
    return (folder / inputPath.stem()).lexically_normal().string();
  }
  return (inputPath.parent_path() / "Converted").string();
}

// Overwrites the request's rendering and target fields; anything that adjusts them, such as
// PlaceInPicture moving the margins, has to run afterwards. The wrap flag, the stack file's name
// and the notes are not copied here.
void ApplyJobOptions(const TRenderOptions &render, const TJobTarget &target, const std::string &input,
                     TJobRequest &request) {
  request.render = render.settings;
  request.frameRate = TFrameRate::FromThousandths(render.fpsThousandths);
  request.format = target.format;
  request.supFrame = target.supFrame;
  request.supLook = target.supLook;
  request.bdnTruecolour = target.bdnTruecolour;
  request.dynamicRange = target.dynamicRange;
  request.whiteNits = target.whiteNits;
  request.bdnDropFrame = target.bdnDropFrame;
  // Stays empty when the user chose no naming at all, so the "Converted" branch of JobResultBase
  // is not reached from here. Otherwise the base is worked out for this input.
  request.outputBase = target.outBase.empty() && !target.namedAfterInput ? std::string() : JobResultBase(target, input);
  request.forced = target.forced;
  request.allowMissingGlyphs = target.allowMissingGlyphs;
  request.stack = target.stack;
  request.keepJobFolder = target.keepJobFolder;
  request.verifyProfile = target.verifyProfile;
  request.looks = target.looks;
}
