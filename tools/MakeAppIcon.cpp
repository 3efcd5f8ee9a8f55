// Draws the program's icon (a quill writing a subtitle onto a dark film frame) at 48, 128 and
// 256 pixels, written as quillcraft-<size>.png into the folder given on the command line.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// The frame: a rounded square with a night-blue gradient and a row of sprocket holes at the top.
void DrawFrame(QPainter &painter, double side) {
  const QRectF frame(side * 0.04, side * 0.04, side * 0.92, side * 0.92);
  QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
  fill.setColorAt(0.0, QColor(44, 62, 120));
  fill.setColorAt(1.0, QColor(14, 20, 48));
  QPainterPath outline;
  outline.addRoundedRect(frame, side * 0.16, side * 0.16);
  painter.fillPath(outline, fill);
  painter.setPen(QPen(QColor(8, 10, 24), side * 0.02));
  painter.drawPath(outline);

  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(200, 210, 240, 150));
  const double hole = side * 0.065;
  for (int i = 0; i < 5; ++i) {
    const double x = side * (0.2 + i * 0.15) - hole / 2;
    painter.drawRoundedRect(QRectF(x, side * 0.1, hole, hole * 0.8), hole * 0.2, hole * 0.2);
  }
}

// Two subtitle lines near the bottom: yellow bars with a black outline, the second one shorter.
void DrawSubtitleLines(QPainter &painter, double side) {
  const double barHeight = side * 0.085;
  const QRectF lines[] = {
      QRectF(side * 0.17, side * 0.62, side * 0.66, barHeight),
      QRectF(side * 0.27, side * 0.75, side * 0.46, barHeight),
  };
  for (const QRectF &line : lines) {
    QPainterPath bar;
    bar.addRoundedRect(line, barHeight / 2, barHeight / 2);
    painter.setPen(QPen(QColor(0, 0, 0), side * 0.025));
    painter.setBrush(QColor(255, 230, 20));
    painter.drawPath(bar);
  }
}

// The quill: a curved feather from the top right down to a nib touching the first line.
void DrawQuill(QPainter &painter, double side) {
  const QPointF nib(side * 0.36, side * 0.6);
  const QPointF top(side * 0.84, side * 0.14);

  QPainterPath feather;
  feather.moveTo(nib);
  feather.cubicTo(QPointF(side * 0.42, side * 0.36), QPointF(side * 0.6, side * 0.16), top);
  feather.cubicTo(QPointF(side * 0.8, side * 0.34), QPointF(side * 0.62, side * 0.5), nib);
  feather.closeSubpath();
  QLinearGradient vane(nib, top);
  vane.setColorAt(0.0, QColor(235, 235, 245));
  vane.setColorAt(1.0, QColor(255, 255, 255));
  painter.setPen(QPen(QColor(30, 30, 50), side * 0.018));
  painter.setBrush(vane);
  painter.drawPath(feather);

  painter.setPen(QPen(QColor(120, 110, 150), side * 0.014, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(nib, QPointF(side * 0.74, side * 0.25));

  QPainterPath tip;
  tip.moveTo(nib);
  tip.lineTo(QPointF(side * 0.39, side * 0.52));
  tip.lineTo(QPointF(side * 0.43, side * 0.55));
  tip.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(30, 30, 50));
  painter.drawPath(tip);
}

QImage DrawIcon(int side) {
  QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing, true);
  DrawFrame(painter, side);
  DrawSubtitleLines(painter, side);
  DrawQuill(painter, side);
  painter.end();
  return icon;
}

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_app_icon OUTPUT-FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int side : {48, 128, 256}) {
    const QString path = folder + "/quillcraft-" + QString::number(side) + ".png";
    if (!DrawIcon(side).save(path, "PNG")) {
      std::fprintf(stderr, "Cannot write \"%s\"\n", path.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
