#pragma once
// The picture-format table: file extensions (lower case, no dot) and the picture classes that load
// them. An extension registered more than once uses its latest registration. Safe to read and
// change from several threads.
#include "platform/pictures/Graphic.h"

#include <QString>
#include <optional>
#include <shared_mutex>
#include <vector>

struct PictureFormat {
    QString Extension;
    QString Description;
    const GraphicClass* Class = nullptr;
};

class PictureFormats {
public:
    // The program's table, holding the built-in formats: "bmp", "ico", "jpg" and "jpeg".
    static PictureFormats& Instance();

    PictureFormats() = default;
    PictureFormats(const PictureFormats&) = delete;
    PictureFormats& operator=(const PictureFormats&) = delete;

    // extension may carry a leading dot and any letter case.
    void Register(const QString& extension, const QString& description, const GraphicClass& cls);
    // Withdraws every registration of cls and of the classes derived from it; an extension that was
    // registered before them again uses its earlier registration.
    void UnregisterClass(const GraphicClass& cls);
    // The registration that loads the extension; none when no class does.
    std::optional<PictureFormat> Find(const QString& extension) const;
    // Registers the built-in formats into this table.
    void RegisterBuiltIns();

private:
    mutable std::shared_mutex mutex_;
    std::vector<PictureFormat> formats_;  // in registration order
};
