/*
 * Paints the program's icons with QPainter calls, without image files. A paint function draws one
 * picture into the rectangle it is given; PaintedIconEngine wraps such a function so that QIcon
 * can ask for it by size, mode and pixel ratio, with pixmap() going through scaledPixmap() to
 * paint(). The PNG writer runs the application's paint function on a QImage, so the file shows the
 * same picture as the icon.
 */
#include "gui/app_icons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <functional>

namespace qm::gui {

namespace {

using PaintFunction = std::function<void(QPainter&, const QRectF&, QIcon::Mode)>;

class PaintedIconEngine : public QIconEngine {
 public:
  explicit PaintedIconEngine(PaintFunction paint) : paint_(std::move(paint)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // The paint functions change pen and brush without putting them back, so the caller's painter
    // is saved around them.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paint_(*painter, QRectF(rect), mode);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // Device pixels here, logical ones for the painter: 16x16 at scale 2 makes a 32x32 pixmap
    // still painted as a 16x16 rectangle. A new pixmap's content is undefined, hence the fill.
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QIconEngine* clone() const override { return new PaintedIconEngine(paint_); }

 private:
  PaintFunction paint_;
};

// Disabled turns a colour into its gray at about half opacity: the tile's (43, 89, 195) becomes
// gray 89 with alpha 128. Other modes keep the colour.
QColor modeColor(QColor color, QIcon::Mode mode) {
  if (mode != QIcon::Disabled) return color;
  const int gray = qGray(color.rgb());
  return QColor(gray, gray, gray, 128);
}

void paintApplication(QPainter& p, const QRectF& r, QIcon::Mode mode) {
  const qreal s = qMin(r.width(), r.height());
  // The largest centred square, so the picture is not stretched: a 32x16 rectangle gives s = 16
  // and a box from x = 8 to 24.
  const QRectF box(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
  // A rounded tile with a quill drawn across a text line.
  p.setPen(Qt::NoPen);
  p.setBrush(modeColor(QColor(0x2b, 0x59, 0xc3), mode));
  p.drawRoundedRect(box.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04), s * 0.2, s * 0.2);
  QPainterPath quill;
  quill.moveTo(box.left() + s * 0.26, box.top() + s * 0.78);
  quill.cubicTo(box.left() + s * 0.36, box.top() + s * 0.46, box.left() + s * 0.56, box.top() + s * 0.24,
                box.left() + s * 0.80, box.top() + s * 0.18);
  quill.cubicTo(box.left() + s * 0.74, box.top() + s * 0.44, box.left() + s * 0.54, box.top() + s * 0.62,
                box.left() + s * 0.26, box.top() + s * 0.78);
  p.setBrush(modeColor(QColor(0xff, 0xff, 0xff), mode));
  p.drawPath(quill);
  p.setPen(QPen(modeColor(QColor(0xff, 0xc1, 0x07), mode), s * 0.07, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(box.left() + s * 0.22, box.top() + s * 0.84), QPointF(box.left() + s * 0.80, box.top() + s * 0.84));
}

void paintFolder(QPainter& p, const QRectF& r, QIcon::Mode mode) {
  const qreal s = qMin(r.width(), r.height());
  const QRectF box(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
  const QColor fill = modeColor(QColor(0xe8, 0xb4, 0x3a), mode);
  // The outline grows with the icon, 4 wide at 64, but stays at least 1 below 16.
  p.setPen(QPen(fill.darker(140), qMax<qreal>(1.0, s / 16)));
  p.setBrush(fill);
  QPainterPath path;
  path.moveTo(box.left() + s * 0.08, box.top() + s * 0.25);
  path.lineTo(box.left() + s * 0.40, box.top() + s * 0.25);
  path.lineTo(box.left() + s * 0.48, box.top() + s * 0.34);
  path.lineTo(box.left() + s * 0.92, box.top() + s * 0.34);
  path.lineTo(box.left() + s * 0.92, box.top() + s * 0.82);
  path.lineTo(box.left() + s * 0.08, box.top() + s * 0.82);
  path.closeSubpath();
  p.drawPath(path);
}

}  // namespace

QIcon AppIcons::application() { return QIcon(new PaintedIconEngine(paintApplication)); }

QIcon AppIcons::folder() { return QIcon(new PaintedIconEngine(paintFolder)); }

bool AppIcons::writeApplicationPng(const QString& fileName, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  paintApplication(painter, QRectF(0, 0, size, size), QIcon::Normal);
  // Painting must have ended before the image is saved.
  painter.end();
  return image.save(fileName, "PNG");
}

}  // namespace qm::gui
