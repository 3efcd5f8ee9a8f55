// The command line's words read against the option table: GNU forms, the end of options, unknown and
// misspelt options, and the values as people write them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/colour/ColourConversions.h"
#include "core/colour/ColourNames.h"
#include "core/job/CommandOptions.h"
#include "core/render/CharsetNames.h"
#include "core/render/NameTables.h"
#include "core/subtitle/LanguageCodes.h"

namespace {

TEST(CommandOptions, BothFormsTheEndOfOptionsAndUnknownOrMisspeltOptions) {
  const struct {
    const char *what;
    TOptionCommand command;
    std::vector<std::string> words;
    const char *option;             // the option read back; nullptr: none
    const char *value;              // its value (Checked)
    std::vector<std::string> files; // the other words
    const char *refusal;            // nullptr: taken; else the start of the usage error
  } cases[] = {
      {"--name VALUE", TOptionCommand::Convert, {"--out", "film", "a.srt"}, "--out", "film", {"a.srt"}, nullptr},
      {"--name=VALUE", TOptionCommand::Convert, {"--out=film", "a.srt"}, "--out", "film", {"a.srt"}, nullptr},
      {"a value with =", TOptionCommand::Convert, {"--track=en=a.srt"}, "--track", "en=a.srt", {}, nullptr},
      {"an empty value", TOptionCommand::Convert, {"--out=", "a.srt"}, "--out", "", {"a.srt"}, nullptr},
      {"a value like an option",
       TOptionCommand::Check,
       {"--line-gap", "-4", "a.srt"},
       "--line-gap",
       "-4",
       {"a.srt"},
       nullptr},
      {"a frame rate as written",
       TOptionCommand::Check,
       {"--fps=29.97", "a.srt"},
       "--fps",
       "29970",
       {"a.srt"},
       nullptr},
      {"-- ends the options",
       TOptionCommand::Convert,
       {"--", "--out", "-q"},
       nullptr,
       nullptr,
       {"--out", "-q"},
       nullptr},
      {"- is a word", TOptionCommand::Check, {"-"}, nullptr, nullptr, {"-"}, nullptr},
      {"-q is --quiet", TOptionCommand::Verify, {"-q", "a.sup"}, "--quiet", nullptr, {"a.sup"}, nullptr},
      {"unknown long option",
       TOptionCommand::Convert,
       {"--colour", "a.srt"},
       nullptr,
       nullptr,
       {},
       "unknown option --colour; did you mean --colours?"},
      {"misspelt option",
       TOptionCommand::Convert,
       {"--ouput=x", "a.srt"},
       nullptr,
       nullptr,
       {},
       "unknown option --ouput=x; did you mean --out?"},
      {"swapped letters",
       TOptionCommand::Check,
       {"--szie", "20"},
       nullptr,
       nullptr,
       {},
       "unknown option --szie; did you mean --size?"},
      {"nothing near", TOptionCommand::Check, {"--zebra"}, nullptr, nullptr, {}, "unknown option --zebra"},
      {"unknown short option",
       TOptionCommand::Convert,
       {"-o", "x", "a.srt"},
       nullptr,
       nullptr,
       {},
       "unknown option -o; did you mean --out?"},
      {"one dash",
       TOptionCommand::Convert,
       {"-out", "x"},
       nullptr,
       nullptr,
       {},
       "unknown option -out; did you mean --out?"},
      {"another command's option",
       TOptionCommand::Dump,
       {"--entry", "1"},
       nullptr,
       nullptr,
       {},
       "unknown option --entry"},
      {"a flag given a value",
       TOptionCommand::Check,
       {"--wrap=yes"},
       nullptr,
       nullptr,
       {},
       "option --wrap takes no value, not 'yes'"},
      {"a value missing",
       TOptionCommand::Convert,
       {"a.srt", "--out"},
       nullptr,
       nullptr,
       {},
       "option --out needs a value"},
  };
  for (const auto &c : cases) {
    if (c.refusal != nullptr) {
      try {
        const TCommandOptions options(c.command, c.words);
        ADD_FAILURE() << c.what << ": taken";
      } catch (const TUsageError &error) {
        EXPECT_EQ(std::string(error.what()).rfind(c.refusal, 0), 0u) << c.what << ": " << error.what();
        if (std::string(c.refusal).find("did you mean") == std::string::npos) {
          EXPECT_EQ(std::string(error.what()).find("did you mean"), std::string::npos) << c.what;
        }
      }
      continue;
    }
    const TCommandOptions options(c.command, c.words);
    EXPECT_EQ(options.Positional(), c.files) << c.what;
    if (c.option != nullptr) {
      EXPECT_TRUE(options.Has(c.option)) << c.what;
      if (c.value != nullptr) {
        EXPECT_EQ(options.Checked(c.option), c.value) << c.what;
      }
    }
  }
}

TEST(ValueForms, FrameRatesColoursCharsetsAndLanguagesAsPeopleWriteThem) {
  EXPECT_EQ(FrameRateFromText("23.976"), 23976);
  EXPECT_EQ(FrameRateFromText("59.94"), 59940);
  EXPECT_EQ(FrameRateFromText("24000/1001"), 23976);
  EXPECT_EQ(FrameRateFromText("25"), 25000);
  EXPECT_EQ(FrameRateFromText("25000"), 25000);
  EXPECT_EQ(FrameRateFromText("23.9"), 23900);
  EXPECT_EQ(FrameRateFromText("1.0001"), std::nullopt); // no whole number of thousandths
  EXPECT_EQ(FrameRateFromText(""), std::nullopt);
  EXPECT_EQ(FrameRateText(23976), "23.976");
  EXPECT_EQ(FrameRateText(29970), "29.97");
  EXPECT_EQ(FrameRateText(25000), "25");

  const struct {
    const char *text;
    std::optional<TColor> colour;
  } colours[] = {
      {"FFE614", ColorFromRGB(0xFF, 0xE6, 0x14)},
      {"#ffe614", ColorFromRGB(0xFF, 0xE6, 0x14)},
      {"white", ColorFromRGB(255, 255, 255)},
      {"DarkSlateGray", ColorFromRGB(0x2F, 0x4F, 0x4F)},
      {"#FFF", std::nullopt},
      {"transparent", std::nullopt},
      {"notacolour", std::nullopt},
      {"#", std::nullopt},
  };
  for (const auto &c : colours) {
    EXPECT_EQ(ColourFromText(c.text), c.colour) << c.text;
  }

  const struct {
    const char *name;
    const char *listName; // nullptr: refused
    const char *encoding;
  } charsets[] = {
      {"windows-1253", "GREEK", ""},   {"cp1253", "GREEK", ""},   {"greek", "GREEK", ""},
      {"Windows_1251", "RUSSIAN", ""}, {"EUC-KR", "HANGEUL", ""}, {"iso-8859-7", "DEFAULT", "ISO-8859-7"},
      {"utf-8", "DEFAULT", "UTF-8"},   {"UTF-16LE", nullptr, ""}, {"a;b", nullptr, ""},
  };
  for (const auto &c : charsets) {
    const std::optional<TCharsetChoice> choice = CharsetOfName(c.name);
    ASSERT_EQ(choice.has_value(), c.listName != nullptr) << c.name;
    if (choice) {
      EXPECT_EQ(choice->listName, c.listName) << c.name;
      EXPECT_EQ(choice->textEncoding, c.encoding) << c.name;
    }
  }

  const struct {
    const char *tag;
    const char *code; // "": refused
  } languages[] = {
      {"en", "en"},         {"EN", "en"},    {"eng", "en"}, {"fre", "fr"},   {"fra", "fr"}, {"pt-BR", "pt"},
      {"zh-Hant-TW", "zh"}, {"en_US", "en"}, {"und", "--"}, {"UND", "--"},   {"--", "--"},  {"xx", ""},
      {"haw", ""},          {"e", ""},       {"en-", ""},   {"english", ""},
  };
  for (const auto &c : languages) {
    EXPECT_EQ(LanguageOfTag(c.tag).code, c.code) << c.tag;
  }
}

} // namespace
