// The built-in frame pictures, user pictures and the composed preview frame.
#include <gtest/gtest.h>

#include <QImage>

#include "core/common/Errors.h"
#include "core/render/FramePictures.h"
#include "support/TestSupport.h"

namespace {

TEST(FramePictures, BuiltInPicturesHaveTheFrameSize) {
  const struct {
    const char *name;
    int height;
    bool white;
  } cases[] = {{kPreviewPalName, 576, false},
               {kPreviewNtscName, 480, false},
               {kWhitePalName, 576, true},
               {kWhiteNtscName, 480, true}};
  for (const auto &c : cases) {
    const QImage picture = BuiltInFramePicture(c.name);
    EXPECT_EQ(picture.size(), QSize(720, c.height)) << c.name;
    EXPECT_EQ(picture.format(), QImage::Format_RGB32) << c.name;
    bool allWhite = true;
    for (int y = 0; y < picture.height() && allWhite; ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if ((picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          allWhite = false;
          break;
        }
      }
    }
    EXPECT_EQ(allWhite, c.white) << c.name;
  }
  EXPECT_EQ(BuiltInPreviewPicture(false).height(), 480);
  EXPECT_EQ(WhiteFramePicture(true).height(), 576);
  EXPECT_THROW(BuiltInFramePicture("PreviewPal"), TFormatError);
}

TEST(FramePictures, UserPictureOrBuiltIn) {
  qctest::TScratchDir dir;
  const QImage builtIn = BuiltInPreviewPicture(true);
  // No path, or a missing file: the built-in picture, silently.
  EXPECT_EQ(LoadPreviewBackground(true, ""), builtIn);
  EXPECT_EQ(LoadPreviewBackground(true, (dir.Path() / "gone.bmp").string()), builtIn);
  // A readable picture of any size is used as it is.
  QImage own(100, 50, QImage::Format_RGB32);
  own.fill(qRgb(10, 200, 30));
  const std::string ownPath = (dir.Path() / "own.bmp").string();
  ASSERT_TRUE(own.save(QString::fromStdString(ownPath)));
  EXPECT_EQ(LoadPreviewBackground(false, ownPath).size(), QSize(100, 50));
  // A file that is not a picture: an error naming it.
  const std::string junk = dir.Write("junk.bmp", "not a picture").string();
  try {
    LoadPreviewBackground(true, junk);
    FAIL() << "no error";
  } catch (const TFileError &error) {
    EXPECT_NE(std::string(error.what()).find(junk), std::string::npos);
  }
}

TEST(FramePictures, ComposedFrameShowsThePictureAtItsRectangle) {
  QImage own(100, 50, QImage::Format_RGB32);
  own.fill(qRgb(10, 200, 30));
  TSubtitlePicture subtitle;
  subtitle.picture = QImage(20, 10, QImage::Format_RGB32);
  subtitle.picture.fill(qRgb(0, 0, 255));
  subtitle.displayRect = {700, 470, 719, 479};
  const QImage frame = ComposePreviewFrame(own, false, subtitle);
  ASSERT_EQ(frame.size(), QSize(720, 480));
  EXPECT_EQ(frame.pixel(0, 0), qRgb(10, 200, 30));
  EXPECT_EQ(frame.pixel(99, 49), qRgb(10, 200, 30));
  EXPECT_EQ(frame.pixel(100, 49), qRgb(0, 0, 0)); // beyond a small user picture
  EXPECT_EQ(frame.pixel(699, 479), qRgb(0, 0, 0));
  EXPECT_EQ(frame.pixel(700, 470), qRgb(0, 0, 255));
  EXPECT_EQ(frame.pixel(719, 479), qRgb(0, 0, 255)); // cut at the frame's edge
}

} // namespace
