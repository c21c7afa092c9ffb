#include "thumbs/ThumbBuilder.h"

#include "baselib/BitmapStretch.h"
#include "platform/files/ShellIcons.h"
#include "platform/pictures/Canvas.h"
#include "platform/pictures/Icon.h"
#include "platform/pictures/JPEGImage.h"
#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureFormats.h"
#include "platform/text/Errors.h"
#include "thumbs/CompressedThumb.h"
#include "thumbs/FitThumbRect.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace {

constexpr int LargeShellIcon = 32;
constexpr int64_t OtherWorkPerFileByte = 4;  // a picture that is no JPEG: its cost from its file size

// The share of a decode budget that one load holds.
class BudgetShare {
public:
    explicit BudgetShare(DecodeBudget* budget) : budget_(budget) {}
    ~BudgetShare() {
        if (bytes_ > 0) budget_->Release(bytes_);
    }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    // The share grows to bytes: what it held goes back first, so that two growing shares cannot wait
    // for each other.
    void Take(int64_t bytes) {
        if (budget_ == nullptr || bytes <= bytes_) return;
        if (bytes_ > 0) budget_->Release(std::exchange(bytes_, 0));
        budget_->Acquire(bytes);
        bytes_ = bytes;
    }
    // An estimate refuses nothing: it takes at most the whole budget.
    void TakeEstimate(int64_t bytes) {
        if (budget_ != nullptr) Take(std::min(bytes, budget_->Whole()));
    }

private:
    DecodeBudget* budget_;
    int64_t bytes_ = 0;
};

// What was loaded: a picture from the table, or the shell icon standing in for one.
struct LoadedPicture {
    std::unique_ptr<Picture> picture;
    QImage shellIcon;

    int32_t Width() const { return picture ? picture->Width() : shellIcon.width(); }
    int32_t Height() const { return picture ? picture->Height() : shellIcon.height(); }
    bool IsIcon() const { return !picture || dynamic_cast<const Icon*>(picture->Graphic()); }
};

// A JPEG keeps the pixels that the stretch into its fitted rectangle takes, which draws the same
// thumbnail as the whole picture does.
std::unique_ptr<Picture> LoadSampledJpeg(const QString& path, const GraphicClass& cls, const ThumbJob& job,
                                         BudgetShare& share) {
    std::unique_ptr<Graphic> graphic = cls.Create();
    auto* jpeg = dynamic_cast<JPEGImage*>(graphic.get());
    if (jpeg == nullptr) return nullptr;
    jpeg->SetSampling(
        [&](int32_t width, int32_t height) {
            const Rect fit = FitThumbRect(width, height, job.Width, job.Height);
            return QSize(std::max(0, fit.Width()), std::max(0, fit.Height()));
        },
        [&](int64_t bytes) { share.Take(bytes); });
    graphic->LoadFromFile(path);
    auto picture = std::make_unique<Picture>();
    picture->SetGraphic(std::move(graphic));
    return picture;
}

std::unique_ptr<Picture> LoadPicture(const QString& path, const ThumbJob& job, BudgetShare& share) {
    const QString ext = PictureExtension(path);
    const auto format = ext.isEmpty() ? std::nullopt : PictureFormats::Instance().Find(ext);
    if (format && format->Class->InheritsFrom(JPEGImage::StaticClass()))
        if (auto picture = LoadSampledJpeg(path, *format->Class, job, share)) return picture;
    share.TakeEstimate(std::max<int64_t>(1, QFileInfo(path).size()) * OtherWorkPerFileByte);
    auto picture = std::make_unique<Picture>();
    picture->LoadFromFile(path);
    return picture;
}

bool Load(const QString& path, const ThumbJob& job, BudgetShare& share, LoadedPicture& out) {
    try {
        auto picture = LoadPicture(path, job, share);
        if (picture->Graphic() && !picture->Graphic()->Empty()) {
            out.picture = std::move(picture);
            return true;
        }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
    }
    if (job.val_nitviw != 1) return false;
    out.shellIcon = ShellIconImage(path, LargeShellIcon);  // drawn with its transparency over white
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

BuiltThumb DrawThumbnail(const QString& path, const ThumbJob& job, DecodeBudget* budget) {
    BuiltThumb result;
    result.Thumb = BlankThumb(job);
    BudgetShare share(budget);  // held until the full-size picture of a format that has one is gone
    LoadedPicture loaded;
    if (!Load(path, job, share, loaded)) return result;
    result.Loaded = true;
    try {
        MeasureDepth(loaded, result);
        result.ImageWidth = loaded.Width();
        result.ImageHeight = loaded.Height();
        Draw(loaded, job, result.Thumb);
        result.Built = true;
    } catch (const std::exception&) {
        result.Thumb = BlankThumb(job);
    }
    return result;
}

BuiltThumb BuildThumbnail(const QString& path, const ThumbJob& job, DecodeBudget* budget) {
    BuiltThumb result = DrawThumbnail(path, job, budget);
    if (!result.Built) return result;
    try {
        result.Stored = StoredThumb(result.Thumb, job.val_cgrp);
    } catch (const std::exception&) {
        result.Thumb = BlankThumb(job);
        result.Built = false;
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
