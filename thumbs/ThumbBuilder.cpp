#include "thumbs/ThumbBuilder.h"

#include "baselib/BitmapStretch.h"
#include "platform/pictures/Canvas.h"
#include "platform/text/Errors.h"
#include "platform/pictures/Icon.h"
#include "platform/pictures/Picture.h"
#include "platform/files/ShellIcons.h"
#include "thumbs/CompressedThumb.h"
#include "thumbs/FitThumbRect.h"

namespace {

constexpr int LargeShellIcon = 32;

// What was loaded: a picture from the table, or the shell icon standing in for one.
struct LoadedPicture {
    std::unique_ptr<Picture> picture;
    QImage shellIcon;

    int32_t Width() const { return picture ? picture->Width() : shellIcon.width(); }
    int32_t Height() const { return picture ? picture->Height() : shellIcon.height(); }
    bool IsIcon() const { return !picture || dynamic_cast<const Icon*>(picture->Graphic()); }
};

bool Load(const QString& path, const ThumbJob& job, LoadedPicture& out) {
    try {
        auto picture = std::make_unique<Picture>();
        picture->LoadFromFile(path);
        if (picture->Graphic() && !picture->Graphic()->Empty()) {
            out.picture = std::move(picture);
            return true;
        }
    } catch (const std::exception&) {
    }
    if (job.val_nitviw != 1) return false;
    out.shellIcon = ShellIconImage(path, LargeShellIcon).convertToFormat(QImage::Format_RGB888);
    return !out.shellIcon.isNull();
}

void MeasureDepth(const LoadedPicture& loaded, BuiltThumb& result) {
    // A picture that is not a bitmap would take the depth of a device bitmap, which is the display's.
    result.Planes = 1;
    result.BitsPerPixel = DisplayBitsPerPixel;
    if (const auto* bitmap = loaded.picture ? dynamic_cast<const Bitmap*>(loaded.picture->Graphic()) : nullptr)
        GetBitmapColorDepth(*bitmap, result.Planes, result.BitsPerPixel);
}

void Draw(const LoadedPicture& loaded, const ThumbJob& job, Bitmap& thumb) {
    const Rect fit = FitThumbRect(loaded.Width(), loaded.Height(), job.Width, job.Height);
    Canvas& canvas = thumb.Canvas();
    if (!loaded.picture) {
        canvas.DrawImage(0, 0, loaded.shellIcon);
    } else if (loaded.IsIcon()) {
        canvas.Draw(0, 0, *loaded.picture->Graphic());
    } else {
        const Bitmap source = loaded.picture->Graphic()->ToBitmap();
        canvas.StretchBlt(fit, source, {0, 0, source.Width(), source.Height()}, StretchMode::COLORONCOLOR);
    }
}

}  // namespace

Bitmap BlankThumb(const ThumbJob& job) {
    Bitmap thumb(job.Width, job.Height);
    thumb.SetPixelFormat(PixelFormat::pf24bit);
    thumb.Canvas().SetBrushColor(Qt::white);
    thumb.Canvas().FillRect({0, 0, job.Width, job.Height});
    return thumb;
}

BuiltThumb BuildThumbnail(const QString& path, const ThumbJob& job) {
    BuiltThumb result;
    result.Thumb = BlankThumb(job);
    LoadedPicture loaded;
    if (!Load(path, job, loaded)) return result;
    result.Loaded = true;
    try {
        MeasureDepth(loaded, result);
        result.ImageWidth = loaded.Width();
        result.ImageHeight = loaded.Height();
        Draw(loaded, job, result.Thumb);
        result.Stored = StoredThumb(result.Thumb, job.val_cgrp);
        result.Built = true;
    } catch (const std::exception&) {
        result.Thumb = BlankThumb(job);
    }
    return result;
}

std::vector<uint8_t> StoredThumb(const Bitmap& thumb, int32_t val_cgrp) {
    MemoryStream image;
    thumb.SaveToStream(image);
    const int32_t level = ThumbCompressionFor(val_cgrp);
    if (level == 0) return image.Bytes();
    MemoryStream block;
    CompressBitmap(std::move(image.Bytes()), block, level);
    return block.Bytes();
}
