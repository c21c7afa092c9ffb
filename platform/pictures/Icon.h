#pragma once
// An icon picture: one image of an icon file, drawn at its own size with its transparency.
#include "platform/pictures/Graphic.h"

#include <QImage>

class Icon : public Graphic {
public:
    static const GraphicClass& StaticClass();
    const GraphicClass& ClassType() const override { return StaticClass(); }

    // Reads an icon file image from the stream's position and takes its entry nearest to 32 x 32.
    void LoadFromStream(Stream& stream) override;

    int32_t Width() const override { return image_.width(); }
    int32_t Height() const override { return image_.height(); }
    // Draws at the top-left corner of rect at the icon's own size: icons are never stretched.
    void Draw(Canvas& canvas, const Rect& rect) const override;

    const QImage& Image() const { return image_; }
    // Takes image (with its transparency) as the icon, as for a file's shell icon.
    void SetImage(const QImage& image);

private:
    QImage image_;
};
