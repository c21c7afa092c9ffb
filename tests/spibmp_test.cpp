// Picture loading through the import plug-ins, over the test plug-ins of tests/spi.
#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureFormats.h"
#include "plugins/LocalMemory.h"
#include "plugins/SPIBmp.h"
#include "spi/testspi.h"
#include "support/SpiFixtures.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The colour encodes the position: pixel (2, 1) is expected as red 200, green 10, blue 20. Swapped
// axes, swapped channels or an upside-down picture therefore show up as a wrong colour.
QRgb TstPixel(int x, int y) { return qRgb(200, y * 10, x * 10); }

// Builds a 3 x 2 BMP in memory through Qt. The test plug-ins refuse these bytes, so the tests use
// it to see when the BMP reader gets its turn.
QByteArray BmpPicture() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The defaulted comparison lets a whole vector of reports be checked with one EXPECT_EQ, order
// included.
struct ProgressReport {
    TProgressStage stage;
    int percent;
    bool redraw;
    bool operator==(const ProgressReport&) const = default;
};

// A plug-in bitmap that records its progress reports.
struct Loader {
    // The handler keeps a pointer to this object, so a Loader has to stay where it was built; a
    // copy would go on reporting into the first one.
    Loader() {
        spi.OnProgress = [this](TSPIBitmap* sender, TProgressStage stage, uint8_t percent, bool redraw,
                                const Rect& rect, const QString& message) {
            EXPECT_EQ(sender, &spi);
            EXPECT_TRUE(message.isEmpty());
            // The rectangle is compared with the size the bitmap has at the moment of the report,
            // not with the size after the load.
            EXPECT_EQ(rect, (Rect{0, 0, spi.Width(), spi.Height()}));
            // Stored before onReport runs, so a report whose hook throws is still in the list
            // afterwards.
            reports.push_back({stage, percent, redraw});
            // The hook may throw. The exception then leaves through OnProgress into the loading
            // code, which is how the tests abort a load midway.
            if (onReport) onReport(stage);
        };
    }
    TSPIBitmap spi;
    std::vector<ProgressReport> reports;
    std::function<void(TProgressStage)> onReport;
};

// A bare loader object whose DIB handler keeps what GetPictureInfo told.
struct InfoLoader {
    InfoLoader() {
        // Raising here closes the way past the plug-ins: a load through this object can succeed
        // only if a plug-in delivers the picture.
        spi.NativeLoadFromStream = [](Stream&) { throw EInvalidGraphic("no native reader"); };
        spi.OnDIB = [this](std::span<const uint8_t> info, std::span<const uint8_t> bits, const TPictureInfoRec& rec,
                           bool& success) {
            // The resulting image is dropped. If the conversion raises, the two lines below are
            // not reached, so lastInfo and success stay as they were.
            DIBToBMPImage(info, bits);
            lastInfo = rec;
            success = true;
        };
    }
    TInSPIAble spi;
    TPictureInfoRec lastInfo;
};

// Turns the outcome of a load into a string. A load that succeeds gives "(loaded)", which differs
// from the messages the tests expect, and an exception of another type passes through and fails
// the test.
QString UnsupportedMessage(const std::function<void()>& load) {
    try {
        load();
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
    return QStringLiteral("(loaded)");
}

class SPIBmp : public ::testing::Test {
protected:
    // Installing has to come before host.Loaded(), because that call does the search. The count is
    // asserted first, so the lookups by path below run only when both plug-ins are there.
    void SetUp() override {
        const QString inPath = InstallSpi(app, "tstin", "tstin.spi");
        const QString hostilePath = InstallSpi(app, "tsthostile", "tsthostile.spi");
        host.Loaded();
        ASSERT_EQ(host.Count(), 2);
        in = static_cast<TInSPI*>(host.Items(host.IndexOf(inPath)));
        hostile = static_cast<TInSPI*>(host.Items(host.IndexOf(hostilePath)));
        // The probe is reached through an export of the loaded library, so the pointer is good
        // only while the host keeps that plug-in loaded.
        probe = reinterpret_cast<TstProbeEntry>(in->GetEntry("GetTstProbe"))();
    }
    // Runs while the host and its plug-ins still exist: the memory blocks the plug-ins handed out
    // must have been freed by the loads themselves, not by unloading.
    void TearDown() override { EXPECT_EQ(LocalBlockCount(), 0u); }

    // Declared before the host because members are built in this order: the host needs app.Path()
    // in its initialiser, and it is destroyed before the folder holding its plug-ins.
    TestFolder app, pictures;
    TestSPIHost host{app.Path()};
    // The host owns both objects; these are plain pointers into its list.
    TInSPI* in = nullptr;
    TInSPI* hostile = nullptr;
    TstProbe* probe = nullptr;
};

}  // namespace

// No plug-in is chosen, so the loader takes the host's. Each plug-in tried gives its own starting
// and ending report, so this single pair shows that the first one tried took the picture. Only the
// ending report asks for a redraw.
TEST_F(SPIBmp, TestPictureDecodesThroughThePluginWithProgress) {
    Loader loader;
    loader.spi.LoadFromFile(pictures.Write("pic.tst", TstPicture(3, 2)));
    ASSERT_EQ(loader.spi.Image().size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(loader.spi.Image().pixel(x, y), TstPixel(x, y));
    using S = TProgressStage;
    EXPECT_EQ(loader.reports, (std::vector<ProgressReport>{{S::psStarting, 0, false},
                                                           {S::psRunning, 1, false},
                                                           {S::psRunning, 50, false},
                                                           {S::psRunning, 99, false},
                                                           {S::psEnding, 100, true}}));
}

// IsSupported gets a head of 2048 bytes, filled up with zeros when the data is shorter.
// GetPictureInfo and GetPicture must get the real length, or they would take the padding for
// picture data.
TEST_F(SPIBmp, ShortDataIsPaddedForIsSupportedOnly) {
    const QByteArray data = TstPicture(2, 2);
    Loader loader;
    loader.spi.LoadFromFile(pictures.Write("small.tst", data));
    QByteArray expected = data;
    // The sum holds for data below 2048 bytes, which the 2 x 2 picture has to stay under.
    expected.append(QByteArray(2048 - data.size(), 0));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(probe->head), 2048), expected);
    EXPECT_EQ(probe->infoLength.load(), data.size());
    EXPECT_EQ(probe->pictureLength.load(), data.size());
}

TEST_F(SPIBmp, RetryFromByte128) {
    // The 128 leading bytes make the attempt from byte 0 fail. The second attempt starts behind
    // them, so GetPicture is told the full length less 128.
    const QByteArray data = QByteArray(128, 'j') + TstPicture(20, 20);
    Loader loader;
    MemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
    loader.spi.LoadFromStreamWithName(stream, QStringLiteral("x.tst"));
    EXPECT_EQ(loader.spi.Image().pixel(19, 19), TstPixel(19, 19));
    EXPECT_EQ(probe->pictureLength.load(), data.size() - 128);

    Loader once;
    // The same bytes without the second attempt: the load ends with the general message for
    // unsupported pictures. The stream is not rewound here, since a load starts from the first
    // byte by itself.
    once.spi.RetryAt128 = false;
    EXPECT_EQ(UnsupportedMessage([&] { once.spi.LoadFromStreamWithName(stream, QStringLiteral("x.tst")); }),
              QStringLiteral("この形式の画像には対応していません"));
}

TEST_F(SPIBmp, NativeReaderOrder) {
    const QByteArray bmp = BmpPicture();
    Loader loader;
    // The count is taken at the start and compared once at the end, so it covers all the loads of
    // this test.
    const int32_t before = probe->calls;
    loader.spi.LoadFromFile(pictures.Write("bitmap.tst", bmp));  // plug-ins refuse it, the BMP reader takes it
    EXPECT_EQ(loader.spi.Image().size(), QSize(3, 2));
    EXPECT_EQ(loader.reports.size(), 4u);  // starting and ending for each of the two plug-ins

    // With the extension bmp, in either case, the BMP reader goes first and takes the file. No
    // plug-in is tried, hence no progress report.
    for (const QString& name : {QStringLiteral("PHOTO.BMP"), QStringLiteral("photo.bmp")}) {
        Loader native;
        native.spi.LoadFromFile(pictures.Write(name, bmp));
        EXPECT_TRUE(native.reports.empty());
    }
    // A stream without a name is treated like a BMP name: the BMP reader comes first.
    Loader unnamed;
    MemoryStream stream(std::vector<uint8_t>(bmp.begin(), bmp.end()));
    unnamed.spi.LoadFromStream(stream);
    EXPECT_TRUE(unnamed.reports.empty());

    // A test picture named BMP goes to the BMP reader first, then to the plug-ins.
    Loader tst;
    tst.spi.LoadFromFile(pictures.Write("pic.bmp", TstPicture(2, 2)));
    EXPECT_EQ(tst.spi.Image().size(), QSize(2, 2));
    // One more call in the whole test, from the last load. The BMP data offered to the plug-ins
    // under the name bitmap.tst was turned down before GetPicture.
    EXPECT_EQ(probe->calls, before + 1);
}

TEST_F(SPIBmp, PictureNoLoaderTakesRaises) {
    Loader loader;
    // At 5000 bytes, 4872 remain behind byte 128, so both attempts have a full 2048-byte head and
    // none is refused for being short.
    const QString path = pictures.Write("noise.tst", QByteArray(5000, 'x'));
    EXPECT_EQ(UnsupportedMessage([&] { loader.spi.LoadFromFile(path); }),
              QStringLiteral("この形式の画像には対応していません"));
    // A file that can't be opened raises its own exception type and must not be reported as an
    // unsupported picture.
    EXPECT_THROW(loader.spi.LoadFromFile(pictures.FilePath("missing.tst")), EFOpenError);
}

TEST_F(SPIBmp, OnlyTheChosenPluginIsTried) {
    Loader loader;
    // Setting InSPI narrows the load to that plug-in. The file is a good test picture, yet the
    // load fails, and the unchanged call count shows that the other plug-in was not asked.
    loader.spi.InSPI = hostile;
    const QString path = pictures.Write("pic.tst", TstPicture(2, 2));
    const int32_t before = probe->calls;
    EXPECT_THROW(loader.spi.LoadFromFile(path), EInvalidGraphic);
    EXPECT_EQ(probe->calls, before);
    // The same bitmap object loads normally after the failed attempt.
    loader.spi.InSPI = in;
    loader.spi.LoadFromFile(path);
    EXPECT_EQ(loader.spi.Image().size(), QSize(2, 2));
}

TEST_F(SPIBmp, StreamIsReadFromItsFirstByte) {
    const QString path = pictures.Write("pic.tst", TstPicture(4, 4));
    FileStream file(path, FileMode::OpenRead);
    // Leaves the position at the end, where a load that didn't rewind would find no bytes.
    file.Seek(0, SeekOrigin::End);
    Loader loader;
    loader.spi.LoadFromStreamWithName(file, path);
    EXPECT_EQ(loader.spi.Image().size(), QSize(4, 4));
}

TEST_F(SPIBmp, AbortInProgressFailsTheAttemptOtherFailuresReachTheCaller) {
    const QString path = pictures.Write("pic.tst", TstPicture(8, 8));
    Loader abort;
    // EAbort from a progress handler counts as a failed attempt of that plug-in. The loader goes
    // on to its other ways of reading, and when none works the caller sees the general message,
    // not the EAbort.
    abort.onReport = [](TProgressStage stage) {
        if (stage == TProgressStage::psRunning) throw EAbort("stop");
    };
    EXPECT_EQ(UnsupportedMessage([&] { abort.spi.LoadFromFile(path); }),
              QStringLiteral("この形式の画像には対応していません"));
    // The ending report comes even when the attempt was broken off, so a progress display can rely
    // on it to close.
    EXPECT_EQ(abort.reports.back().stage, TProgressStage::psEnding);

    Loader failing;
    // Any other exception type has to come out of the load unchanged: a write error in the handler
    // says nothing about the picture format.
    failing.onReport = [](TProgressStage stage) {
        if (stage == TProgressStage::psRunning) throw EWriteError();
    };
    EXPECT_THROW(failing.spi.LoadFromFile(path), EWriteError);
    EXPECT_EQ(failing.reports.back().stage, TProgressStage::psEnding);
}

TEST_F(SPIBmp, HostileOutputIsRefusedWithoutLeaks) {
    // Refused means EInvalidGraphic with a message of its own, Unsupported means EInvalidGraphic
    // with the general message, and Loads means a 2 x 2 picture.
    enum class Expect { Refused, Unsupported, Loads };
    const std::pair<int, Expect> cases[] = {
        {0, Expect::Loads},         // a sound 2 x 2 picture
        {1, Expect::Refused},       // negative width
        {2, Expect::Refused},       // huge height
        {3, Expect::Refused},       // colour table beyond its block
        {4, Expect::Refused},       // rows shorter than the header claims
        {5, Expect::Refused},       // zero rows handle
        {6, Expect::Refused},       // zero header handle
        {7, Expect::Loads},         // info text without a terminator
        {8, Expect::Unsupported},   // GetPicture fails after handing out blocks
        {9, Expect::Refused},       // width times depth overflows 32 bits
        {10, Expect::Refused},      // colour count overflows
        {11, Expect::Loads},        // GetPictureInfo fails with a text block
        {12, Expect::Refused},      // zero bits per pixel
        {13, Expect::Refused},      // header block shorter than a header
    };
    for (const auto& [fault, expect] : cases) {
        SCOPED_TRACE(fault);
        QByteArray data("BADP");
        // The byte behind "BADP" selects the fault. It is appended as a single char so that fault
        // 0 also adds a byte and the data is 5 bytes long in every case.
        data.append(char(fault));
        Loader loader;
        loader.spi.InSPI = hostile;
        MemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
        try {
            loader.spi.LoadFromStreamWithName(stream, QStringLiteral("x.bad"));
            // Reached only when nothing was raised. Both branches check the expectation, so
            // neither an unexpected load nor an unexpected refusal goes by unnoticed.
            EXPECT_EQ(expect, Expect::Loads);
            EXPECT_EQ(loader.spi.Image().size(), QSize(2, 2));
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(expect, Expect::Loads);
            EXPECT_EQ(e.Message() == QStringLiteral("この形式の画像には対応していません"), expect == Expect::Unsupported);
        }
        // Checked inside the loop, with the loader still alive: a block left behind is charged to
        // the fault that caused it, and freeing can't wait for the loader's destructor.
        EXPECT_EQ(LocalBlockCount(), 0u);
    }
}

TEST_F(SPIBmp, CallsIntoOnePluginAreSerialised) {
    // Shared by the threads and only read; each load has its own stream and its own loader.
    const QByteArray data = TstPicture(4, 4);
    const int32_t before = probe->calls;
    std::vector<std::thread> threads;
    std::atomic<int> loaded{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                Loader loader;
                MemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
                loader.spi.LoadFromStreamWithName(stream, QStringLiteral("p.tst"));
                // The threads just count; the sum is checked after the join. 4 threads with 5
                // loads each must give 20.
                if (loader.spi.Image().size() == QSize(4, 4)) ++loaded;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(loaded.load(), 20);
    EXPECT_EQ(probe->calls, before + 20);
    // The plug-in itself counts calls that find another one running, so zero means that no two
    // GetPicture calls met.
    EXPECT_EQ(probe->overlaps.load(), 0);
}

// A link to a loaded plug-in loads the same module under a second name: both objects share its lock.
TEST_F(SPIBmp, CallsThroughALinkedPluginAreSerialisedWithTheOriginal) {
    TestFolder other;
    ASSERT_TRUE(QFile::link(in->FileName(), other.FilePath("link.spi")));
    host.Search(other.Path() + "*.spi");
    ASSERT_EQ(host.Count(), 3);
    // A search appends to the list, so the third entry is the linked plug-in behind the two from
    // SetUp.
    auto* linked = static_cast<TInSPI*>(host.Items(2));
    // Equal probe addresses prove that both objects hold one module. Without that, the overlap
    // count below would say nothing about the link.
    ASSERT_EQ(reinterpret_cast<TstProbeEntry>(linked->GetEntry("GetTstProbe"))(), probe);
    const QByteArray data = TstPicture(4, 4);
    std::vector<std::thread> threads;
    // Two threads for each object, so calls compete within one object as well as between the two.
    for (TInSPI* spi : {in, linked, in, linked})
        threads.emplace_back([&data, spi] {
            for (int i = 0; i < 5; ++i) {
                Loader loader;
                // Fixes which of the two objects this thread calls through.
                loader.spi.InSPI = spi;
                MemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
                loader.spi.LoadFromStreamWithName(stream, QStringLiteral("p.tst"));
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(probe->overlaps.load(), 0);
}

// The record handed to the DIB handler carries what GetPictureInfo told. If that call fails, the
// picture still loads and the record is the default one, without the text the plug-in left behind.
TEST_F(SPIBmp, PictureInfoReachesTheDIBHandler) {
    const std::pair<QByteArray, TPictureInfoRec> cases[] = {
        {TstPicture(3, 2), {0, 0, 3, 2, 0, 0, 24, QString(), true}},
        {QByteArray("BADP\x07"), {0, 0, 0, 0, 0, 0, 0, QStringLiteral("ABCDEFGH"), true}},  // text without NUL
        {QByteArray("BADP\x0b"), {}},  // GetPictureInfo fails, leaving a text block
    };
    for (const auto& [data, expected] : cases) {
        InfoLoader loader;
        MemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
        // Nothing chooses a plug-in here, so the one that refuses the data is passed over and the
        // other takes it.
        loader.spi.LoadFromStreamWithName(stream, QStringLiteral("x.any"));
        EXPECT_EQ(loader.lastInfo.Width, expected.Width);
        EXPECT_EQ(loader.lastInfo.Height, expected.Height);
        EXPECT_EQ(loader.lastInfo.ColorDepth, expected.ColorDepth);
        EXPECT_EQ(loader.lastInfo.Info, expected.Info);
        EXPECT_EQ(loader.lastInfo.Valid, expected.Valid);
        // The name given for the load must not remain in the object once the load is over.
        EXPECT_TRUE(loader.spi.Ext.isEmpty());
        EXPECT_TRUE(loader.spi.FileName.isEmpty());
    }
}

TEST_F(SPIBmp, PictureContainerReachesThePluginsThroughTheTable) {
    // The host from SetUp did its search before this call. A further copy of the plug-in is
    // therefore loaded afterwards, so that its extension enters the table.
    InitializeSPIBitmaps();
    TestFolder other;
    InstallSpi(other, "tstin", "again.spi");
    host.Search(other.Path() + "*.spi");  // registers "tst" with the plug-in bitmap class
    Picture picture;
    // The upper-case extension must find the entry registered as "tst".
    picture.LoadFromFile(pictures.Write("pic.TST", TstPicture(3, 2)));
    ASSERT_TRUE(picture.Bitmap());
    EXPECT_EQ(picture.Graphic()->ClassType().Name, std::string("TSPIBitmap"));
    EXPECT_EQ(picture.Bitmap()->Image().pixel(2, 1), TstPixel(2, 1));
    // The table leads to the plug-in bitmap class by extension alone. The data is a BMP, so that
    // class has to fall back on its BMP reader.
    picture.LoadFromFile(pictures.Write("bitmap.tst", BmpPicture()));
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(UnsupportedMessage([&] { picture.LoadFromFile(pictures.Write("noise.tst", QByteArray(10, 'n'))); }),
              QStringLiteral("この形式の画像には対応していません"));
    // The format table is shared by the whole process, so the entry is taken out again and its
    // absence checked, or later tests would find it.
    FinalizeSPIBitmaps();
    TSPIs::SetDefaultGraphicClass(nullptr);
    EXPECT_EQ(PictureFormats::Instance().Find("tst"), std::nullopt);
}

TEST_F(SPIBmp, AssignCopiesThePluginChoice) {
    TSPIBitmap source, target;
    // Both settings differ from those of a new bitmap, so the checks below can't pass without a
    // copy.
    source.RetryAt128 = false;
    source.InSPI = in;
    source.LoadFromFile(pictures.Write("pic.tst", TstPicture(2, 3)));
    target.Assign(source);
    EXPECT_FALSE(target.RetryAt128);
    EXPECT_EQ(target.InSPI, in);
    EXPECT_EQ(target.Image().size(), QSize(2, 3));
    const QByteArray data = TstPicture(4, 1);
    MemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
    // The loading handler must belong to the target: it is called directly, and the new width of 4
    // has to appear in the target itself.
    target.OnLoadFromStreamWithName()(stream, QStringLiteral("x.tst"));
    EXPECT_EQ(target.Width(), 4);
}

TEST(SPIBmpDIB, PaletteAndDepths) {
    // A 4-bit picture without a colour count gets 16 colours; a 24-bit one has none.
    std::vector<uint8_t> info4(40 + 64, 0);
    // A negative height marks a picture stored with its top row first.
    const int32_t width = 5, height = -2;
    const uint16_t planes = 1, bits4 = 4, bits24 = 24;
    std::memcpy(&info4[4], &width, 4);
    std::memcpy(&info4[8], &height, 4);
    std::memcpy(&info4[12], &planes, 2);
    std::memcpy(&info4[14], &bits4, 2);
    info4[0] = 40;
    // A colour entry is 4 bytes, blue, green, red and a spare one, so the red of entry 3 is at 40
    // + 12 + 2 = 54 and holds 48.
    for (int i = 0; i < 16; ++i) info4[40 + 4 * i + 2] = uint8_t(i * 16);  // red of entry i
    // Five 4-bit pixels fill 20 bits and each row is padded to 4 bytes. The first row holds the
    // indices 0, 1, 2, 3, 4, the second holds 15 five times.
    const std::vector<uint8_t> rows4 = {0x01, 0x23, 0x40, 0, 0xFF, 0xFF, 0xF0, 0};
    TSPIBitmap bitmap;
    bool success = false;
    bitmap.DIBToBitmap(info4, rows4, {}, success);
    EXPECT_TRUE(success);
    EXPECT_TRUE(bitmap.IsPaletteBased());
    EXPECT_EQ(bitmap.Image().size(), QSize(5, 2));
    EXPECT_EQ(qRed(bitmap.Image().pixel(3, 0)), 3 * 16);  // top-down: the first row is the top
    EXPECT_EQ(qRed(bitmap.Image().pixel(0, 1)), 15 * 16);

    // Keeps the 40 header bytes and drops the colour table. The same bitmap object is used again,
    // so it also has to give up its palette state.
    std::vector<uint8_t> info24(info4.begin(), info4.begin() + 40);
    std::memcpy(&info24[14], &bits24, 2);
    // Five pixels of 3 bytes are 15, padded to 16 a row.
    std::vector<uint8_t> rows24(16 * 2, 0x40);
    bitmap.DIBToBitmap(info24, rows24, {}, success);
    EXPECT_FALSE(bitmap.IsPaletteBased());
    EXPECT_EQ(bitmap.Image().pixel(4, 1), qRgb(0x40, 0x40, 0x40));
    // One byte less than the 32 that two rows need, so the conversion must raise instead of
    // reading past the end.
    rows24.resize(31);
    EXPECT_THROW(bitmap.DIBToBitmap(info24, rows24, {}, success), EInvalidGraphic);
}

// No load is running here, and the answer 0 tells the plug-in to carry on. 12345 is no address of
// anything, so the callback must answer without following it.
TEST(SPIBmpProgress, CallbackWithoutLoaderLetsThePluginGoOn) {
    EXPECT_EQ(SusieProgress(1, 2, 0), 0);
    EXPECT_EQ(SusieProgress(1, 2, 12345), 0);
}

TEST(SPIBmpText, StringFromBufferStopsAtNulOrSize) {
    // The size covers the bytes behind the NUL too, yet the text ends at the NUL. In the next line
    // no NUL lies within the 3 bytes, and the size ends the text.
    EXPECT_EQ(StringFromBuffer("ab\0cd", 5), QStringLiteral("ab"));
    EXPECT_EQ(StringFromBuffer("abcd", 3), QStringLiteral("abc"));
    // The size counts bytes, not characters: two characters of 3 bytes each in UTF-8.
    EXPECT_EQ(StringFromBuffer("日本", 6), QStringLiteral("日本"));
}

namespace {

// Builds a 40-byte header followed by an empty colour table. The colour count and the table length
// are separate, so a count of 0 can go with a full table: 16 entries give 40 + 64 = 104 bytes.
std::vector<uint8_t> InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t colours, size_t tableEntries) {
    std::vector<uint8_t> info(40 + 4 * tableEntries, 0);
    const uint32_t size = 40;
    const uint16_t planes = 1;
    std::memcpy(&info[0], &size, 4);
    std::memcpy(&info[4], &width, 4);
    std::memcpy(&info[8], &height, 4);
    std::memcpy(&info[12], &planes, 2);
    std::memcpy(&info[14], &bits, 2);
    std::memcpy(&info[32], &colours, 4);
    return info;
}

// Copies the bytes because the offset need not be a multiple of 4; the file size of a BMP stands
// at offset 2. The caller has to make sure that 4 bytes are there.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t v;
    std::memcpy(&v, &bytes[offset], 4);
    return v;
}

}  // namespace

TEST(SPIBmpImage, FileHeaderAndColourTable) {
    struct Case {
        int32_t width, height;
        uint16_t bits;
        uint32_t colours;
        size_t table;      // colour entries the BMP image gets
        uint32_t rowSize;  // bytes a row
    };
    // Rows are rounded up to 4 bytes: 33 pixels of 1 bit need 5 bytes and take 8. A colour count
    // of 0 means the full table up to 8 bits, such as 256 entries, and no table above that.
    const Case cases[] = {
        {3, 2, 24, 0, 0, 12}, {3, -2, 24, 0, 0, 12}, {5, 2, 4, 0, 16, 4},  {5, 2, 8, 0, 256, 8},
        {33, 1, 1, 0, 2, 8},  {5, 2, 8, 3, 3, 8},    {2, 2, 32, 0, 0, 8}, {2, 2, 16, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        const auto info = InfoHeader(c.width, c.height, c.bits, c.colours, c.table);
        const uint32_t imageSize = c.rowSize * uint32_t(std::abs(c.height));
        // The 7 surplus bytes must not reach the image, whose length is worked out from the
        // header.
        const std::vector<uint8_t> bits(imageSize + 7, 0xAB);
        const auto image = DIBToBMPImage(info, bits);
        // File header, info header and table: for 5 x 2 at 8 bits without a colour count this is
        // 14 + 40 + 1024 = 1078, and with 16 bytes of rows the image has 1094.
        const uint32_t offset = 14 + 40 + 4 * uint32_t(c.table);
        // Asserted, not just expected, because the checks below index into the image.
        ASSERT_EQ(image.size(), offset + imageSize);
        EXPECT_EQ(image[0], 'B');
        EXPECT_EQ(image[1], 'M');
        EXPECT_EQ(U32(image, 2), image.size());
        EXPECT_EQ(U32(image, 6), 0u);
        EXPECT_EQ(U32(image, 10), offset);
        // The info header and table are taken over byte for byte, a negative height included.
        EXPECT_TRUE(std::equal(info.begin(), info.end(), image.begin() + 14));
    }
}
