// The error-box text rule and the string-to-integer conversion.
#include <gtest/gtest.h>

#include "core/common/Errors.h"

TEST(ErrorBoxText, AppendsFullStopOnlyAfterCharactersAboveIt) {
  EXPECT_EQ(ErrorBoxText("'x' is not a valid integer value"), "'x' is not a valid integer value.");
  EXPECT_EQ(ErrorBoxText("Unsupported!"), "Unsupported!");
  EXPECT_EQ(ErrorBoxText("a,"), "a,");
  EXPECT_EQ(ErrorBoxText("(a)"), "(a)");
  EXPECT_EQ(ErrorBoxText("done."), "done.");
  EXPECT_EQ(ErrorBoxText(""), "");
}

TEST(StrToInt, AcceptsBlanksSignAndDigitsOnly) {
  struct Case {
    const char *text;
    bool ok;
    int value;
  } cases[] = {
      {"250", true, 250},
      {"  7", true, 7},
      {"-12", true, -12},
      {"+3", true, 3},
      {"007", true, 7},
      {"", false, 0},
      {" ", false, 0},
      {"12 ", false, 0},
      {"1a", false, 0},
      {"-", false, 0},
      {"\t5", false, 0},
      {"99999999999", false, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    if (c.ok) {
      EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
      try {
        StrToInt(c.text);
        ADD_FAILURE() << "no error";
      } catch (const TConvertError &error) {
        EXPECT_EQ(std::string(error.what()), std::string("'") + c.text + "' is not a valid integer value");
      }
    }
  }
}
