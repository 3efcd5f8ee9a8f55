// Draws the built-in frame pictures: an evening harbour (sky, hills, sea, quay, a boat, lights)
// at 720 x 576 and 720 x 480, written as PNG files into the folder given on the command line.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdint>
#include <cstdio>

namespace {

// A fixed linear congruential sequence, so the pictures come out the same on every run.
class TSequence {
public:
  // Returns a value from 0 up to but not including 1. The unsigned multiplication wraps modulo
  // 2^64 by design, and the shift by 11 keeps the upper 53 bits, which a double holds exactly; the
  // largest result is therefore (2^53 - 1) / 2^53.
  double Next() {
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(m_state >> 11) / static_cast<double>(1ull << 53);
  }

private:
  // Each new object starts from this same state, so stars, houses, waves and glints all replay the
  // same numbers. Adding or removing a Next call changes everything drawn later from that object.
  std::uint64_t m_state = 20240601;
};

void DrawSky(QPainter &painter, double width, double horizon) {
  QLinearGradient sky(0, 0, 0, horizon);
  sky.setColorAt(0.0, QColor(18, 28, 70));
  sky.setColorAt(0.55, QColor(88, 72, 130));
  sky.setColorAt(0.85, QColor(225, 130, 90));
  sky.setColorAt(1.0, QColor(250, 190, 110));
  painter.fillRect(QRectF(0, 0, width, horizon), sky);

  TSequence stars;
  painter.setPen(Qt::NoPen);
  // Each draw has its own statement, which fixes the order in which the numbers are used. Stars
  // stay in the upper 45 percent of the sky, and their shade runs from 170 to 254.
  for (int i = 0; i < 70; ++i) {
    const double x = stars.Next() * width;
    const double y = stars.Next() * horizon * 0.45;
    const int shade = 170 + static_cast<int>(stars.Next() * 85);
    painter.setBrush(QColor(shade, shade, 255));
    painter.drawEllipse(QPointF(x, y), 0.9, 0.9);
  }
  // The glow reaches zero opacity exactly at the radius of the ellipse it fills, so no rim shows.
  // For a height of 576 the horizon is at 316.8, the glow's radius about 51 and the moon's about
  // 16.
  QRadialGradient moonGlow(QPointF(width * 0.8, horizon * 0.22), horizon * 0.16);
  moonGlow.setColorAt(0.0, QColor(255, 250, 220, 160));
  moonGlow.setColorAt(1.0, QColor(255, 250, 220, 0));
  painter.setBrush(moonGlow);
  painter.drawEllipse(QPointF(width * 0.8, horizon * 0.22), horizon * 0.16, horizon * 0.16);
  painter.setBrush(QColor(250, 246, 225));
  painter.drawEllipse(QPointF(width * 0.8, horizon * 0.22), horizon * 0.05, horizon * 0.05);
}

// Both outlines are closed along the horizon, where the sea begins. The darker near hill is
// painted second, so it covers the left part of the far range.
void DrawHills(QPainter &painter, double width, double horizon) {
  QPainterPath far;
  far.moveTo(0, horizon);
  far.cubicTo(width * 0.15, horizon * 0.62, width * 0.3, horizon * 0.7, width * 0.45, horizon * 0.8);
  far.cubicTo(width * 0.6, horizon * 0.9, width * 0.75, horizon * 0.66, width, horizon * 0.74);
  far.lineTo(width, horizon);
  far.closeSubpath();
  painter.fillPath(far, QColor(70, 60, 105));

  QPainterPath near;
  near.moveTo(0, horizon);
  near.cubicTo(width * 0.08, horizon * 0.78, width * 0.2, horizon * 0.8, width * 0.32, horizon * 0.92);
  near.lineTo(width * 0.32, horizon);
  near.closeSubpath();
  painter.fillPath(near, QColor(40, 38, 70));
}

void DrawTown(QPainter &painter, double width, double horizon, double height) {
  TSequence houses;
  // The quay fills the strip from here down to the horizon, and the houses stand on its top edge.
  // For a height of 576 that edge is at 296.64.
  const double quayTop = horizon - height * 0.035;
  painter.fillRect(QRectF(0, quayTop, width * 0.62, height * 0.035), QColor(60, 52, 60));
  double x = width * 0.02;
  while (x < width * 0.58) {
    // At a width of 720 a house takes between 25.2 and 50.4 pixels. The wall is drawn 2 pixels
    // narrower, which together with the step at the loop's end leaves a gap between neighbours.
    const double houseWidth = width * (0.035 + houses.Next() * 0.035);
    const double houseHeight = height * (0.04 + houses.Next() * 0.05);
    // The tone lies between 150 and 209, so even the blue part, 60 lower, stays a valid colour
    // value.
    const int tone = 150 + static_cast<int>(houses.Next() * 60);
    painter.fillRect(QRectF(x, quayTop - houseHeight, houseWidth - 2, houseHeight), QColor(tone, tone - 30, tone - 60));
    QPainterPath roof;
    roof.moveTo(x - 1, quayTop - houseHeight);
    roof.lineTo(x + houseWidth / 2 - 1, quayTop - houseHeight - height * 0.018);
    roof.lineTo(x + houseWidth - 1, quayTop - houseHeight);
    roof.closeSubpath();
    painter.fillPath(roof, QColor(150, 70, 50));
    // Gives one to three windows, since Next never reaches 1.
    const int windows = 1 + static_cast<int>(houses.Next() * 3);
    for (int i = 0; i < windows; ++i) {
      // The margins keep a window of 4 by 5 pixels inside the wall: its right edge stays at least
      // 1 pixel from the wall's edge and its bottom at least 3 above the quay. They rely on houses
      // being wider than 10 and higher than 12 pixels, which holds for both picture sizes.
      const double wx = x + 3 + houses.Next() * (houseWidth - 10);
      const double wy = quayTop - houseHeight + 4 + houses.Next() * (houseHeight - 12);
      painter.fillRect(QRectF(wx, wy, 4, 5), QColor(255, 215, 120));
    }
    x += houseWidth + width * 0.004;
  }
  // The lighthouse at the end of the breakwater.
  painter.fillRect(QRectF(width * 0.62, quayTop + height * 0.01, width * 0.2, height * 0.012), QColor(80, 70, 75));
  // The tower's foot, at quayTop plus 0.01 of the height, rests on the top edge of the breakwater.
  painter.fillRect(QRectF(width * 0.8, quayTop - height * 0.09, width * 0.016, height * 0.1), QColor(235, 235, 230));
  painter.fillRect(QRectF(width * 0.8, quayTop - height * 0.06, width * 0.016, height * 0.012), QColor(200, 40, 40));
  QRadialGradient beam(QPointF(width * 0.808, quayTop - height * 0.095), width * 0.05);
  beam.setColorAt(0.0, QColor(255, 245, 200, 255));
  beam.setColorAt(1.0, QColor(255, 245, 200, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(beam);
  painter.drawEllipse(QPointF(width * 0.808, quayTop - height * 0.095), width * 0.05, width * 0.05);
}

void DrawSea(QPainter &painter, double width, double horizon, double height) {
  QLinearGradient sea(0, horizon, 0, height);
  sea.setColorAt(0.0, QColor(150, 110, 120));
  sea.setColorAt(0.25, QColor(40, 60, 110));
  sea.setColorAt(1.0, QColor(8, 20, 48));
  painter.fillRect(QRectF(0, horizon, width, height - horizon), sea);
  TSequence waves;
  for (int i = 0; i < 260; ++i) {
    const double y = horizon + 3 + waves.Next() * (height - horizon - 3);
    // Depth is near 0 at the horizon and 1 at the bottom edge. It gives perspective: strokes grow
    // from about 6 to at most 46 pixels long and from 1 to 2 thick, while their opacity falls from
    // nearly 120 to 60.
    const double depth = (y - horizon) / (height - horizon);
    const double x = waves.Next() * width;
    const double length = 6 + depth * 40 * waves.Next();
    painter.setPen(QPen(QColor(190, 200, 235, 60 + static_cast<int>(60 * (1 - depth))), 1 + depth));
    painter.drawLine(QPointF(x, y), QPointF(x + length, y));
  }
  // Reflections of the lights and of the moon.
  TSequence glints;
  for (int i = 0; i < 40; ++i) {
    // Glints stay between 4 and 59 percent of the width, below the row of houses.
    const double x = width * 0.04 + glints.Next() * width * 0.55;
    const double y = horizon + 4 + glints.Next() * height * 0.12;
    painter.setPen(QPen(QColor(255, 210, 120, 140), 2));
    painter.drawLine(QPointF(x, y), QPointF(x + 5, y));
  }
  // The moon's reflection sits at 0.8 of the width, straight under the moon, and widens towards
  // the viewer: half a stroke is 4 pixels at the top and 31.2 at the last step.
  for (int i = 0; i < 18; ++i) {
    const double y = horizon + 6 + i * (height - horizon) * 0.035;
    const double half = 4 + i * 1.6;
    painter.setPen(QPen(QColor(255, 245, 210, 120), 2));
    painter.drawLine(QPointF(width * 0.8 - half, y), QPointF(width * 0.8 + half, y));
  }
}

// The boat is placed from the picture's size alone, not from the horizon. Heights are measured
// upwards from waterY, which is 449.28 for a height of 576.
void DrawBoat(QPainter &painter, double width, double height) {
  const double baseX = width * 0.3;
  const double waterY = height * 0.78;
  const double hullLength = width * 0.26;
  QPainterPath hull;
  hull.moveTo(baseX, waterY - height * 0.04);
  hull.lineTo(baseX + hullLength, waterY - height * 0.05);
  hull.lineTo(baseX + hullLength * 0.9, waterY);
  hull.lineTo(baseX + hullLength * 0.08, waterY);
  hull.closeSubpath();
  painter.fillPath(hull, QColor(235, 235, 240));
  painter.fillRect(QRectF(baseX + 4, waterY - height * 0.02, hullLength - 12, height * 0.008), QColor(30, 90, 170));
  painter.fillRect(QRectF(baseX + hullLength * 0.35, waterY - height * 0.075, hullLength * 0.3, height * 0.035),
                   QColor(210, 205, 195));
  // The four windows must fit the cabin, which spans 0.35 to 0.65 of the hull. At a width of 720
  // the last one ends about 115 pixels from the stern end at baseX, and the cabin at about 122.
  for (int i = 0; i < 4; ++i) {
    painter.fillRect(QRectF(baseX + hullLength * (0.38 + i * 0.065), waterY - height * 0.065, 7, 6),
                     QColor(255, 220, 130));
  }
  const double mastX = baseX + hullLength * 0.5;
  painter.setPen(QPen(QColor(60, 50, 45), 2));
  painter.drawLine(QPointF(mastX, waterY - height * 0.075), QPointF(mastX, waterY - height * 0.23));
  painter.setPen(QPen(QColor(90, 80, 70), 1));
  painter.drawLine(QPointF(mastX, waterY - height * 0.23), QPointF(baseX + 2, waterY - height * 0.04));
  painter.drawLine(QPointF(mastX, waterY - height * 0.23), QPointF(baseX + hullLength - 2, waterY - height * 0.05));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 60, 40));
  painter.drawEllipse(QPointF(mastX, waterY - height * 0.232), 2.5, 2.5);
  QPainterPath shadow;
  // The centre lies below the waterline by exactly the ellipse's vertical radius, so the shadow
  // touches the hull's bottom without darkening it.
  shadow.addEllipse(QPointF(baseX + hullLength / 2, waterY + height * 0.012), hullLength * 0.5, height * 0.012);
  painter.fillPath(shadow, QColor(5, 10, 30, 110));
}

// Paints from back to front, each step covering parts of the earlier ones, so the order of the
// calls matters. The shared horizon at 55 percent of the height makes sky, hills, sea and quay
// meet.
QImage DrawHarbour(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const double horizon = height * 0.55;
  DrawSky(painter, width, horizon);
  DrawHills(painter, width, horizon);
  DrawSea(painter, width, horizon, height);
  DrawTown(painter, width, horizon, height);
  DrawBoat(painter, width, height);
  // Painting is finished before the image is handed back, so no painter is still active on it.
  painter.end();
  return picture;
}

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  // The count is checked after the application object is built, because Qt removes the options it
  // knows, such as -platform, from the arguments.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_frame_pictures OUTPUT-FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const struct {
    const char *name;
    int height;
  } pictures[] = {{"PreviewPal720x576", 576}, {"PreviewNtsc720x480", 480}};
  for (const auto &picture : pictures) {
    const QString path = folder + "/" + picture.name + ".png";
    // The first failed save ends the run with code 1, leaving a picture already written in place;
    // wrong usage gives 2.
    if (!DrawHarbour(720, picture.height).save(path, "PNG")) {
      std::fprintf(stderr, "Cannot write \"%s\"\n", path.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
