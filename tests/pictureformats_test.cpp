/*
 * Checks how a file extension leads to a picture class and how Picture loads a file through that
 * class. A GraphicClass carries a name, a factory and a link to its parent class, and the tests
 * compare classes by address. The registration rules are tried on a local PictureFormats table,
 * while Picture itself looks in the shared Instance(), so a test that registers there has to
 * withdraw its class again.
 */
#include "platform/pictures/Bitmap.h"
#include "platform/text/Errors.h"
#include "platform/pictures/Icon.h"
#include "platform/pictures/JPEGImage.h"
#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureFormats.h"
#include "platform/files/Streams.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// A plug-in picture class and one derived from it, as the plug-in host registers them.
class PlugInPicture : public Bitmap {
public:
    // A function-local static gives the class one address, which the table comparisons and the
    // parent link of DerivedPlugIn rely on.
    static const GraphicClass& StaticClass() {
        static const GraphicClass cls{"PlugInPicture",
                                      []() -> std::unique_ptr<Graphic> { return std::make_unique<PlugInPicture>(); },
                                      &Bitmap::StaticClass()};
        return cls;
    }
    const GraphicClass& ClassType() const override { return StaticClass(); }
};

// Needs no factory, as it is only looked up and never created. The parent link is what makes it go
// when PlugInPicture is withdrawn; OtherPlugIn has no parent and stays.
const GraphicClass DerivedPlugIn{"DerivedPlugIn", nullptr, &PlugInPicture::StaticClass()};
const GraphicClass OtherPlugIn{"OtherPlugIn", nullptr, nullptr};

TEST(PictureFormatsTest, BuiltInsAndNothingElse) {
    const PictureFormats& table = PictureFormats::Instance();
    EXPECT_EQ(table.Find("bmp")->Class, &Bitmap::StaticClass());
    // Lookups ignore case and accept a leading dot.
    EXPECT_EQ(table.Find(".ICO")->Class, &Icon::StaticClass());
    EXPECT_EQ(table.Find("Jpg")->Class, &JPEGImage::StaticClass());
    EXPECT_EQ(table.Find("jpeg")->Class, &JPEGImage::StaticClass());
    for (const char* ext : {"gif", "wmf", "emf", "png", ""}) EXPECT_FALSE(table.Find(ext)) << ext;
}

TEST(PictureFormatsTest, LatestRegistrationWinsAndUnregisteringByClassRevealsTheEarlierOne) {
    PictureFormats table;
    // Registered first, so that the later jpg entry hides the built-in one without replacing it.
    table.RegisterBuiltIns();
    table.Register(".JPG", "plug-in jpeg", PlugInPicture::StaticClass());
    table.Register("png", "plug-in png", OtherPlugIn);
    table.Register("png", "derived png", DerivedPlugIn);
    table.Register("tif", "derived tif", DerivedPlugIn);
    EXPECT_EQ(table.Find("jpg")->Class, &PlugInPicture::StaticClass());
    EXPECT_EQ(table.Find("jpg")->Description, QStringLiteral("plug-in jpeg"));
    EXPECT_EQ(table.Find("PNG")->Class, &DerivedPlugIn);

    table.UnregisterClass(PlugInPicture::StaticClass());  // also withdraws the derived class
    EXPECT_EQ(table.Find("jpg")->Class, &JPEGImage::StaticClass());
    // Withdrawing the derived class uncovers the earlier png entry; tif had no other entry and is
    // gone.
    EXPECT_EQ(table.Find("png")->Class, &OtherPlugIn);
    EXPECT_FALSE(table.Find("tif"));
    EXPECT_EQ(table.Find("bmp")->Class, &Bitmap::StaticClass());  // a base class stays
}

TEST(PictureTest, UnknownExtensionsAreRefusedWithTheUnsupportedText) {
    TestFolder dir;
    // None of these files exists, so the refusal must come from the name before anything is
    // opened. In the last one the dot belongs to the folder, which must not count as an extension.
    for (const char* name : {"a.gif", "b.txt", "noextension", "dir.jpg/file"}) {
        try {
            Picture p;
            p.LoadFromFile(dir.FilePath(name));
            ADD_FAILURE() << name;
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("この形式の画像には対応していません")) << name;
        }
    }
}

TEST(PictureTest, BitmapFileGivesABitmapGraphic) {
    TestFolder dir;
    Bitmap b(3, 2);
    MemoryStream m;
    b.SaveToStream(m);
    dir.Write("PHOTO.BMP", QByteArray(reinterpret_cast<const char*>(m.Bytes().data()), qsizetype(m.Bytes().size())));
    dir.Write("zero.bmp", QByteArray());
    Picture p;
    p.LoadFromFile(dir.FilePath("PHOTO.BMP"));
    ASSERT_NE(p.Bitmap(), nullptr);
    EXPECT_EQ(p.Width(), 3);
    EXPECT_EQ(p.Height(), 2);
    // A known extension is not enough: a file of zero bytes is refused with the same exception
    // type.
    EXPECT_THROW(p.LoadFromFile(dir.FilePath("zero.bmp")), EInvalidGraphic);
}

TEST(PictureTest, PlugInClassRegisteredInTheProgramTableIsUsed) {
    TestFolder dir;
    Bitmap b(5, 4);
    MemoryStream m;
    b.SaveToStream(m);
    dir.Write("x.pic", QByteArray(reinterpret_cast<const char*>(m.Bytes().data()), qsizetype(m.Bytes().size())));
    PictureFormats::Instance().Register("pic", "test", PlugInPicture::StaticClass());
    Picture p;
    p.LoadFromFile(dir.FilePath("x.pic"));
    // The factory must have made the plug-in class itself; Bitmap() still answers, because that
    // class derives from Bitmap.
    EXPECT_NE(dynamic_cast<PlugInPicture*>(p.Graphic()), nullptr);
    EXPECT_NE(p.Bitmap(), nullptr);
    // The shared table outlives this test, so a forgotten entry would reach the tests that run
    // later.
    PictureFormats::Instance().UnregisterClass(PlugInPicture::StaticClass());
    EXPECT_FALSE(PictureFormats::Instance().Find("pic"));
    EXPECT_TRUE(PictureFormats::Instance().Find("bmp"));
}

}  // namespace
