// Frame pictures: built-in harbour pictures from the resources, white frames, user pictures and
// the composed preview frame.
#include "core/render/FramePictures.h"

#include <QImageReader>
#include <QPainter>

#include <filesystem>

#include "core/common/Errors.h"
#include "core/render/SubtitleLayout.h"

namespace {

QImage WhiteFrame(int height) {
  QImage frame(kFrameWidth, height, QImage::Format_RGB32);
  frame.fill(qRgb(255, 255, 255));
  return frame;
}

QImage ResourcePicture(const std::string &name) {
  const QString path = QStringLiteral(":/frames/") + QString::fromStdString(name) + QStringLiteral(".png");
  QImage picture(path);
  if (picture.isNull()) {
    throw TFormatError("The built-in picture \"" + name + "\" is missing from the program's resources");
  }
  return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage BuiltInFramePicture(const std::string &name) {
  if (name == kWhitePalName) {
    return WhiteFrame(kPalFrameHeight);
  }
  if (name == kWhiteNtscName) {
    return WhiteFrame(kNtscFrameHeight);
  }
  if (name == kPreviewPalName || name == kPreviewNtscName) {
    return ResourcePicture(name);
  }
  throw TFormatError("There is no built-in picture named \"" + name + "\"");
}

QImage BuiltInPreviewPicture(bool isPal) {
  return BuiltInFramePicture(isPal ? kPreviewPalName : kPreviewNtscName);
}

QImage WhiteFramePicture(bool isPal) {
  return BuiltInFramePicture(isPal ? kWhitePalName : kWhiteNtscName);
}

QImage LoadPreviewBackground(bool isPal, const std::string &userPicturePath) {
  std::error_code error;
  if (userPicturePath.empty() || !std::filesystem::is_regular_file(userPicturePath, error)) {
    return BuiltInPreviewPicture(isPal);
  }
  QImageReader reader(QString::fromStdString(userPicturePath));
  QImage picture = reader.read();
  if (picture.isNull()) {
    throw TFileError("Cannot load the picture \"" + userPicturePath + "\". " + reader.errorString().toStdString());
  }
  return picture.convertToFormat(QImage::Format_RGB32);
}

QImage ComposePreviewFrame(const QImage &framePicture, bool isPal, const TSubtitlePicture &subtitle) {
  QImage frame(kFrameWidth, FrameHeight(isPal), QImage::Format_RGB32);
  frame.fill(qRgb(0, 0, 0));
  QPainter painter(&frame);
  painter.drawImage(QPoint(0, 0), framePicture);
  if (!subtitle.picture.isNull()) {
    painter.drawImage(QPoint(subtitle.displayRect.left, subtitle.displayRect.top), subtitle.picture);
  }
  painter.end();
  return frame;
}
