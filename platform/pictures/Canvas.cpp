/*
 * Draws shapes, text and pictures either into a bitmap's pixels or through a painter opened
 * elsewhere; the constructor decides which for the canvas's whole life. Shapes, text and DrawImage
 * go through Paint, which supplies the right painter, while StretchBlt tells the two targets apart
 * itself. Colours, font and stretch mode live in the canvas and are applied anew by the calls that
 * use them.
 */
#include "platform/pictures/Canvas.h"

#include "platform/pictures/Bitmap.h"

#include <QFontMetrics>
#include <QPainter>

Canvas::Canvas(Bitmap& target) : bitmap_(&target) {}

Canvas::Canvas(QPainter& painter) : painter_(&painter) {}

template <class Painting>
void Canvas::Paint(Painting&& painting) {
    if (painter_ != nullptr) {
        // The painter belongs to someone else, so the pen, font and background set by a call must
        // not outlast it.
        painter_->save();
        painting(*painter_);
        painter_->restore();
        return;
    }
    QImage& image = bitmap_->PaintImage();
    // A bitmap without pixels cannot carry a painter, so drawing on it does nothing.
    if (image.isNull()) return;
    QPainter painter(&image);
    painting(painter);
}

::StretchMode Canvas::SetStretchMode(::StretchMode mode) {
    const ::StretchMode previous = stretchMode_;
    stretchMode_ = mode;
    return previous;
}

void Canvas::FillRect(const Rect& rect) {
    Paint([&](QPainter& p) { p.fillRect(rect.ToQRect(), brushColor_); });
}

void Canvas::Rectangle(const Rect& rect) {
    Paint([&](QPainter& p) {
        // The fill comes first so that the outline stays on top. On a bitmap, a rect from 0 to 10
        // with pen width 1 gets its side lines in columns 0 and 9.
        if (brushStyle_ == ::BrushStyle::bsSolid) p.fillRect(rect.ToQRect(), brushColor_);
        p.setPen(QPen(penColor_, penWidth_));
        p.setBrush(Qt::NoBrush);
        // The outline lies inside the edges, as the right and bottom edges are exclusive.
        p.drawRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1);
    });
}

void Canvas::TextOut(int32_t x, int32_t y, const QString& text) {
    Paint([&](QPainter& p) {
        p.setFont(font_);
        p.setPen(fontColor_);
        if (brushStyle_ == ::BrushStyle::bsSolid) {
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(brushColor_);
        }
        // drawText places the baseline, so the ascent is added: with y 10 and ascent 12 the
        // baseline is at 22.
        p.drawText(QPoint(x, y + QFontMetrics(font_, p.device()).ascent()), text);
    });
}

// Measures for the device that TextOut would draw on, through Image(), so that measuring neither
// detaches nor converts the bitmap.
int32_t Canvas::TextWidth(const QString& text) const {
    if (painter_ != nullptr) return QFontMetrics(font_, painter_->device()).horizontalAdvance(text);
    if (bitmap_->Image().isNull()) return QFontMetrics(font_).horizontalAdvance(text);
    return QFontMetrics(font_, &bitmap_->Image()).horizontalAdvance(text);
}

int32_t Canvas::TextHeight(const QString& text) const {
    Q_UNUSED(text);
    if (painter_ != nullptr) return QFontMetrics(font_, painter_->device()).height();
    if (bitmap_->Image().isNull()) return QFontMetrics(font_).height();
    return QFontMetrics(font_, &bitmap_->Image()).height();
}

void Canvas::Draw(int32_t x, int32_t y, const Graphic& graphic) {
    graphic.Draw(*this, {x, y, x + graphic.Width(), y + graphic.Height()});
}

void Canvas::StretchDraw(const Rect& rect, const Graphic& graphic) { graphic.Draw(*this, rect); }

void Canvas::StretchBlt(const Rect& dest, const Bitmap& source, const Rect& srcRect) {
    StretchBlt(dest, source, srcRect, stretchMode_);
}

void Canvas::StretchBlt(const Rect& dest, const Bitmap& source, const Rect& srcRect, ::StretchMode mode) {
    const QImage pixels = source.Image();  // held before the target detaches, so a bitmap can stretch onto itself
    if (painter_ == nullptr) {
        QImage& image = bitmap_->PaintImage();
        StretchImage(image, QPoint(0, 0), dest, pixels, srcRect, mode);
        return;
    }
    // Every mode copies a picture that keeps its size pixel for pixel.
    const QRect from = srcRect.ToQRect();
    // A source rect reaching outside the picture is left to StretchImage, which repeats the edge
    // there.
    if (dest.Width() == from.width() && dest.Height() == from.height() && pixels.rect().contains(from)) {
        if (!from.isEmpty()) painter_->drawImage(QPoint(dest.Left, dest.Top), pixels, from);
        return;
    }
    // Only the part of dest that the painter can show is computed.
    const QRect shown = painter_->worldTransform().inverted().mapRect(QRectF(painter_->window())).toAlignedRect();
    // With a window 800 wide and a scale of 2, shown is 400 wide, so a dest from 0 to 1000 is
    // computed only up to 400.
    const QRect part = shown.intersected(dest.ToQRect());
    if (part.isEmpty()) return;
    QImage piece(part.size(), QImage::Format_RGB888);
    // The whole dest is still passed, so the scale stays that of the full picture; the origin only
    // says where the piece lies in it.
    StretchImage(piece, part.topLeft(), dest, pixels, srcRect, mode);
    painter_->drawImage(part.topLeft(), piece);
}

void Canvas::DrawImage(int32_t x, int32_t y, const QImage& image) {
    Paint([&](QPainter& p) { p.drawImage(QPoint(x, y), image); });
}
