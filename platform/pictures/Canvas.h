#pragma once
// A drawing surface over QPainter: a bitmap's pixels, or a painter that its owner (a printer, a
// preview) keeps open. Keeps the brush, pen, font and stretch mode as values between calls.
#include "platform/pictures/ImageStretch.h"
#include "platform/ui/Rect.h"

#include <QColor>
#include <QFont>
#include <QString>

class Bitmap;
class Graphic;
class QPainter;

// How areas are filled, with the stored values of the styles.
enum class BrushStyle { bsSolid = 0, bsClear = 1 };

class Canvas {
public:
    // Draws on the bitmap; each call paints with a painter of its own, so the bitmap stays free to copy.
    explicit Canvas(Bitmap& target);
    // Draws through painter, which must stay active while the canvas is used.
    explicit Canvas(QPainter& painter);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QColor BrushColor() const { return brushColor_; }
    void SetBrushColor(const QColor& color) { brushColor_ = color; }
    ::BrushStyle BrushStyle() const { return brushStyle_; }
    void SetBrushStyle(::BrushStyle style) { brushStyle_ = style; }
    QColor PenColor() const { return penColor_; }
    void SetPenColor(const QColor& color) { penColor_ = color; }
    int32_t PenWidth() const { return penWidth_; }
    void SetPenWidth(int32_t width) { penWidth_ = width; }
    QFont& Font() { return font_; }
    const QFont& Font() const { return font_; }
    void SetFont(const QFont& font) { font_ = font; }
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& color) { fontColor_ = color; }

    // The mode that StretchBlt without a mode uses; a new canvas starts with BLACKONWHITE.
    ::StretchMode StretchMode() const { return stretchMode_; }
    // Returns the mode it replaces.
    ::StretchMode SetStretchMode(::StretchMode mode);

    // Fills rect with the brush colour (also when the brush style is clear).
    void FillRect(const Rect& rect);
    // Outlines rect with the pen and fills its inside with the brush unless the brush is clear.
    void Rectangle(const Rect& rect);
    // Writes text with its top-left corner at (x, y); a solid brush fills the text's background.
    void TextOut(int32_t x, int32_t y, const QString& text);
    int32_t TextWidth(const QString& text) const;
    int32_t TextHeight(const QString& text) const;

    // Draws the graphic at (x, y) at its own size.
    void Draw(int32_t x, int32_t y, const Graphic& graphic);
    // Draws the graphic into rect the way its class draws (a bitmap stretches without smoothing).
    void StretchDraw(const Rect& rect, const Graphic& graphic);
    // Stretches the srcRect part of source into dest, in the canvas's stretch mode or the one given.
    void StretchBlt(const Rect& dest, const Bitmap& source, const Rect& srcRect);
    void StretchBlt(const Rect& dest, const Bitmap& source, const Rect& srcRect, ::StretchMode mode);
    // Draws image at (x, y) at its own size, blending its transparent pixels over what is there.
    void DrawImage(int32_t x, int32_t y, const QImage& image);

private:
    template <class Painting>
    void Paint(Painting&& painting);

    Bitmap* bitmap_ = nullptr;
    QPainter* painter_ = nullptr;
    QColor brushColor_ = Qt::white;
    ::BrushStyle brushStyle_ = ::BrushStyle::bsSolid;
    QColor penColor_ = Qt::black;
    int32_t penWidth_ = 1;
    QFont font_;
    QColor fontColor_ = Qt::black;
    ::StretchMode stretchMode_ = ::StretchMode::BLACKONWHITE;
};
