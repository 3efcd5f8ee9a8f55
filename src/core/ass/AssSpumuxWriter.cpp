// ASS/SSA scripts to spumux scripts and 4-colour PNGs.
#include "core/ass/AssSpumuxWriter.h"

#include <QBuffer>

#include <cstdio>

#include "core/ass/AssVobSubWriter.h"
#include "core/common/Errors.h"
#include "core/common/FrameSize.h"
#include "core/common/StopRequest.h"

std::unique_ptr<TPendingSpumux> WriteSpumuxOfAssScript(const std::string &script, const std::string &fileName,
                                                       int frameHeight, bool widescreen, bool forced,
                                                       const std::string &xmlBase, IJobSink &sink) {
  const TAssFrame frame{kFrameWidth, frameHeight, DvdPixelAspect(frameHeight, widescreen)};
  const TAssDvdPlan plan = PlanAssDvdPictures(script, fileName, frame);
  auto pending = std::make_unique<TPendingSpumux>(xmlBase);
  TAssScriptPictures pictures(script, fileName, frame);
  std::vector<TSpumuxEntry> spus;
  const int total = static_cast<int>(plan.pictures.size());
  sink.Progress(0, total);
  for (std::size_t i = 0; i < plan.pictures.size(); ++i) {
    ThrowIfStopRequested();
    const TAssDvdPicture &place = plan.pictures[i];
    const TIndexedPicture indexed = AssDvdPicture(pictures, place);
    QImage png(indexed.width, indexed.height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (std::size_t c = 0; c < 4; ++c) {
      const std::uint32_t rgb = plan.palette[place.color[c]];
      colours.push_back(c == 0 ? qRgba(0, 0, 0, 0)
                               : qRgba(rgb >> 16, (rgb >> 8) & 255, rgb & 255, place.contrast[c] * 17));
    }
    png.setColorTable(colours);
    for (int y = 0; y < indexed.height; ++y) {
      std::copy_n(indexed.pixels.begin() + static_cast<std::ptrdiff_t>(y) * indexed.width, indexed.width,
                  png.scanLine(y));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!png.save(&buffer, "PNG")) {
      throw TQuillcraftError("A picture of " + fileName + " could not be encoded as PNG");
    }
    char name[32];
    std::snprintf(name, sizeof name, "%04zu.png", i + 1);
    pending->WritePicture(name, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    TSpumuxEntry spu;
    // To hundredths: a start to the nearest, an end that spumux's rounding keeps within its
    // stretch.
    const std::int64_t start = (place.startMs + 5) / 10;
    spu.start = SpumuxTime(start);
    spu.end = SpumuxTime(SpumuxEndHundredths(start, place.endMs * 90));
    spu.image = pending->FinalPicturePath(name);
    spu.xoffset = place.area.left;
    spu.yoffset = place.area.top;
    spu.forced = forced;
    spus.push_back(spu);
    sink.Progress(static_cast<int>(i) + 1, total);
  }
  pending->SetScript(SpumuxXml(spus, frameHeight == kPalFrameHeight));
  return pending;
}
