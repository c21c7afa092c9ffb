/*
 * Maps extensions to graphic classes in a list that only grows at its end, so the order of
 * registration decides which entry wins. Register and Find bring extensions to the same form
 * before they store or compare them. Changes take the mutex exclusively, while lookups share it.
 */
#include "platform/pictures/PictureFormats.h"

#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Icon.h"
#include "platform/pictures/JPEGImage.h"

#include <algorithm>
#include <mutex>

namespace {
QString NormalExtension(const QString& extension) {
    return (extension.startsWith('.') ? extension.mid(1) : extension).toLower();
}
}  // namespace

PictureFormats& PictureFormats::Instance() {
    // Initialising a function's static is thread-safe, and the built-ins go in before the pointer
    // is set, so no caller sees a half-filled table.
    static PictureFormats* table = [] {
        auto* t = new PictureFormats;  // lives to the end: pictures may still load during shut-down
        t->RegisterBuiltIns();
        return t;
    }();
    return *table;
}

void PictureFormats::RegisterBuiltIns() {
    Register(QStringLiteral("bmp"), QStringLiteral("ビットマップ"), Bitmap::StaticClass());
    Register(QStringLiteral("ico"), QStringLiteral("アイコン"), Icon::StaticClass());
    Register(QStringLiteral("jpg"), QStringLiteral("JPEG 画像"), JPEGImage::StaticClass());
    Register(QStringLiteral("jpeg"), QStringLiteral("JPEG 画像"), JPEGImage::StaticClass());
}

void PictureFormats::Register(const QString& extension, const QString& description, const GraphicClass& cls) {
    std::unique_lock lock(mutex_);
    // Only the address of cls is stored, so the class must outlive its entry.
    formats_.push_back({NormalExtension(extension), description, &cls});
}

void PictureFormats::UnregisterClass(const GraphicClass& cls) {
    std::unique_lock lock(mutex_);
    std::erase_if(formats_, [&](const PictureFormat& f) { return f.Class->InheritsFrom(cls); });
}

std::optional<PictureFormat> PictureFormats::Find(const QString& extension) const {
    const QString ext = NormalExtension(extension);
    std::shared_lock lock(mutex_);
    // Searched from the back, so that the latest registration of an extension is met first.
    const auto found = std::find_if(formats_.rbegin(), formats_.rend(), [&](const PictureFormat& f) { return f.Extension == ext; });
    if (found == formats_.rend()) return std::nullopt;
    // Returns a copy, which stays valid after the lock is released even if the entry is then
    // erased.
    return *found;
}
