// The frame pictures behind the subtitle: the built-in harbour pictures, the all-white frames,
// a user's own picture, and the preview composed of a frame and a subtitle picture.
#pragma once

#include <QImage>

#include <string>

#include "core/render/SubtitleRenderer.h"

constexpr const char *kPreviewPalName = "PreviewPal720x576";
constexpr const char *kPreviewNtscName = "PreviewNtsc720x480";
constexpr const char *kWhitePalName = "WhitePal720x576";
constexpr const char *kWhiteNtscName = "WhiteNtsc720x480";

// A built-in frame picture by name (the four names above), 24-bit (Format_RGB32). The two
// "White..." frames are made in code; the "Preview..." ones come from the program's resources.
// Throws TFormatError for an unknown name or a missing resource.
QImage BuiltInFramePicture(const std::string &name);
// The built-in harbour picture of the mode.
QImage BuiltInPreviewPicture(bool isPal);
// The all-white frame of the mode (shown while the job renders).
QImage WhiteFramePicture(bool isPal);

// The frame picture of the preview: the user's picture when userPicturePath is not empty and
// names an existing file, else the built-in one. A file that exists but cannot be read as a
// picture throws TFileError naming the file.
QImage LoadPreviewBackground(bool isPal, const std::string &userPicturePath);

// What the window shows: a 720 x 576 or 720 x 480 frame, the frame picture drawn at its own
// size from the top-left (uncovered area black, larger pictures cut), and the subtitle picture in
// its key colours over it at its display rectangle (cut at the frame's edges).
QImage ComposePreviewFrame(const QImage &framePicture, bool isPal, const TSubtitlePicture &subtitle);
