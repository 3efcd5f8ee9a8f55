// The About window's pictures, drawn in code: the program picture and the donate picture.
#include "gui/AboutPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap ProgramPicture() {
  QPixmap picture(78, 99);
  picture.fill(QColor(24, 32, 56));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);

  // A film strip with its sprocket holes along both edges.
  painter.fillRect(QRect(6, 8, 66, 60), QColor(10, 10, 14));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(220, 220, 210));
  for (int y = 12; y < 66; y += 9) {
    painter.drawRoundedRect(QRectF(8, y, 5, 5), 1, 1);
    painter.drawRoundedRect(QRectF(65, y, 5, 5), 1, 1);
  }
  // The frame: a dusk sky with a subtitle bar at its foot.
  QLinearGradient sky(0, 12, 0, 62);
  sky.setColorAt(0, QColor(70, 110, 190));
  sky.setColorAt(1, QColor(240, 160, 90));
  painter.fillRect(QRect(16, 12, 46, 52), sky);
  painter.setBrush(QColor(255, 255, 255));
  painter.drawRect(QRectF(22, 53, 34, 3));
  painter.setBrush(QColor(255, 255, 255, 200));
  painter.drawRect(QRectF(26, 58, 26, 3));

  // The quill, crossing the strip from the lower left to the upper right.
  QPainterPath feather;
  feather.moveTo(18, 78);
  feather.cubicTo(30, 50, 50, 22, 70, 6);
  feather.cubicTo(62, 30, 46, 56, 18, 78);
  QLinearGradient vane(18, 78, 70, 6);
  vane.setColorAt(0, QColor(250, 245, 225));
  vane.setColorAt(1, QColor(205, 190, 150));
  painter.setBrush(vane);
  painter.setPen(QPen(QColor(120, 100, 60), 1));
  painter.drawPath(feather);
  painter.setPen(QPen(QColor(90, 70, 40), 1.5));
  painter.drawLine(QPointF(12, 88), QPointF(66, 12));

  // Lowest rows: the program's name; the About window shows only the upper 81 rows.
  painter.setPen(QColor(235, 225, 200));
  QFont nameFont = painter.font();
  nameFont.setPixelSize(10);
  nameFont.setBold(true);
  painter.setFont(nameFont);
  painter.drawText(QRect(0, 84, 78, 14), Qt::AlignCenter, QStringLiteral("Quillcraft"));
  return picture;
}

QPixmap DonatePicture() {
  QPixmap picture(62, 30);
  picture.fill(QColor(240, 240, 240));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 2, 0, 28);
  face.setColorAt(0, QColor(255, 214, 110));
  face.setColorAt(1, QColor(240, 160, 40));
  painter.setBrush(face);
  painter.setPen(QPen(QColor(160, 100, 20), 1));
  painter.drawRoundedRect(QRectF(1.5, 2.5, 59, 25), 11, 11);
  QFont labelFont = painter.font();
  labelFont.setPixelSize(12);
  labelFont.setBold(true);
  labelFont.setItalic(true);
  painter.setFont(labelFont);
  painter.setPen(QColor(30, 40, 90));
  painter.drawText(QRect(0, 2, 62, 26), Qt::AlignCenter, QStringLiteral("Donate"));
  return picture;
}
