#pragma once
// A picture container: loads a file with the picture class that the picture-format table
// registers for the file's extension, and owns the picture.
#include "platform/pictures/Graphic.h"

#include <QString>
#include <memory>

class Picture {
public:
    Picture();
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The extension is the text after the last "." of the file's name. An extension that no class
    // loads raises EInvalidGraphic "この形式の画像には対応していません"; a failed load keeps the
    // picture held before.
    void LoadFromFile(const QString& fileName);

    ::Graphic* Graphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<::Graphic> graphic) { graphic_ = std::move(graphic); }
    // The picture when it is a bitmap (or of a class derived from the bitmap), else nullptr.
    ::Bitmap* Bitmap() const;
    int32_t Width() const { return graphic_ ? graphic_->Width() : 0; }
    int32_t Height() const { return graphic_ ? graphic_->Height() : 0; }

private:
    std::unique_ptr<::Graphic> graphic_;
};

// The extension of a file name without its dot: the text after the last "." that follows the last
// "/"; empty when there is none.
QString PictureExtension(const QString& fileName);
