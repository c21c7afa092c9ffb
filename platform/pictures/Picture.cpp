/*
 * Picks a graphic class by the file name's extension, has a new graphic load the file, and keeps
 * it.
 */
#include "platform/pictures/Picture.h"

#include "platform/pictures/Bitmap.h"
#include "platform/text/Errors.h"
#include "platform/pictures/PictureFormats.h"

Picture::Picture() = default;

Picture::~Picture() = default;

QString PictureExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf('.');
    // A dot before the last slash belongs to a folder: in "a.b/c" the dot is at 1 and the slash at
    // 3, so the result is empty.
    if (dot < 0 || dot < fileName.lastIndexOf('/')) return QString();
    return fileName.mid(dot + 1);
}

void Picture::LoadFromFile(const QString& fileName) {
    const QString ext = PictureExtension(fileName);
    const auto format = ext.isEmpty() ? std::nullopt : PictureFormats::Instance().Find(ext);
    if (!format) throw EInvalidGraphic(MsgUnsupportedPicture);
    // Loaded into a local first, so that a throw leaves graphic_ as it was.
    std::unique_ptr<::Graphic> graphic = format->Class->Create();
    graphic->LoadFromFile(fileName);
    graphic_ = std::move(graphic);
}

::Bitmap* Picture::Bitmap() const { return dynamic_cast<::Bitmap*>(graphic_.get()); }
