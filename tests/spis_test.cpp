// Plug-in objects and the plug-in host, over the test plug-ins of tests/spi.
#include "platform/pictures/PictureFormats.h"
#include "plugins/SPIBmp.h"
#include "plugins/SPIs.h"
#include "support/SpiFixtures.h"

#include "platform/text/Registry.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

QString Install(const TestFolder& folder, const QString& variant, const QString& name) {
    return InstallSpi(folder, variant, name);
}

// Asks the dynamic loader without loading anything: with RTLD_NOLOAD, dlopen gives a handle only
// if the library is already in the process. That handle counts as a use, so it is closed again, or
// the check itself would keep the library loaded.
bool IsLoaded(const QString& path) {
    void* handle = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// The host gives file names as canonical paths, while a test folder may be reached through a link.
// The slash is added because canonicalFilePath returns none at the end.
QString Canonical(const TestFolder& folder) { return QFileInfo(folder.Path()).canonicalFilePath() + '/'; }

}  // namespace

TEST(SPIObjects, ApiVersionChoosesTheClass) {
    struct Case {
        const char* variant;
        // The two class tests are function pointers: cls has to accept the object and notCls has
        // to turn it down, so an object of too special a class is noticed as well.
        TSPIClass cls;
        TSPIClass notCls;
        const char* version;
        bool loadsFiles;
    };
    // The version text is compared with its case: "00in" is not taken for "00IN" and gives a plain
    // TSPI that loads no files.
    const Case cases[] = {
        {"tstin", &SPIClassOf<TInSPI>, &SPIClassOf<TAmSPI>, "00IN", true},
        {"tstlower", &SPIClassOf<TSPI>, &SPIClassOf<TLoaderSPI>, "00in", false},
        {"tstam", &SPIClassOf<TAmSPI>, &SPIClassOf<TInSPI>, "00AM", true},
        {"tstxn", &SPIClassOf<TXnSPI>, &SPIClassOf<TLoaderSPI>, "00XN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        // Owned by the loop body, so each library is released before the next variant is opened.
        const std::unique_ptr<TSPI> spi = CreateSPIForFile(SpiPath(c.variant));
        ASSERT_TRUE(spi);
        EXPECT_TRUE(c.cls(spi.get()));
        EXPECT_FALSE(c.notCls(spi.get()));
        EXPECT_EQ(spi->APIVersion(), QString::fromLatin1(c.version));
        EXPECT_EQ(spi->Description(), QStringLiteral("Test plug-in"));
        EXPECT_EQ(spi->FilterPatterns(), QStringList{QStringLiteral("*.tst")});
        EXPECT_EQ(spi->FormatNames(), QStringList{QStringLiteral("Test picture")});
        EXPECT_EQ(spi->LoadsFiles(), c.loadsFiles);
        EXPECT_EQ(spi->FileName(), SpiPath(c.variant));
    }
}

TEST(SPIObjects, MissingRequiredExportRaisesNamingExportAndFile) {
    // The second column is the export the message must name. Where several are absent, as in the
    // first variant, it is the first one found missing.
    const std::pair<const char*, const char*> cases[] = {
        {"tstnopicture", "IsSupported"},  // "00IN" with GetPictureInfo only
        {"tstamnofile", "GetFile"},
        {"tstnopluginfo", "GetPluginInfo"},
    };
    for (const auto& [variant, entry] : cases) {
        SCOPED_TRACE(variant);
        try {
            CreateSPIForFile(SpiPath(variant));
            // Records a failure without throwing, so the handler below doesn't catch it.
            ADD_FAILURE() << "no exception";
        } catch (const ESPIInvalidAPI& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(entry) + "は[" + SpiPath(variant) + "]では使えないSusie Plugin APIです");
        }
        // A constructor that raises must still release the library it had opened.
        EXPECT_FALSE(IsLoaded(SpiPath(variant)));
    }
}

TEST(SPIObjects, WrapperForMissingExportRaises) {
    // Created as a plain TSPI, which doesn't ask for the exports of an import plug-in. The gap
    // shows only when a wrapper is called, and the wrapper has to raise instead of calling a null
    // pointer.
    const auto spi = TSPI::Create<TSPI>(SpiPath("tstnopicture"));
    char head[2048] = {};
    EXPECT_THROW(spi->IsSupported(QString(), head), ESPIInvalidAPI);
    SpiHandle info = 0, bits = 0;
    EXPECT_THROW(spi->GetPicture(head, 1, 1, info, bits, nullptr, 0), ESPIInvalidAPI);
}

// The same missing file has two outcomes: CreateSPIForFile answers with null, which lets a search
// pass over the file, while Create raises.
TEST(SPIObjects, FileThatIsNotALibraryGivesNothing) {
    TestFolder dir;
    EXPECT_EQ(CreateSPIForFile(dir.Write("text.spi", "not a library")), nullptr);
    EXPECT_EQ(CreateSPIForFile(dir.FilePath("missing.spi")), nullptr);
    EXPECT_THROW(TSPI::Create<TSPI>(dir.FilePath("missing.spi")), ESPIFOpenErrorSPI);
}

TEST(SPIObjects, FreeingTheObjectUnloadsTheLibrary) {
    TestFolder dir;
    // A copy under a path of its own, so no other object in the process can hold this library and
    // blur the check after the reset.
    const QString path = Install(dir, "tstin", "own.spi");
    auto spi = CreateSPIForFile(path);
    ASSERT_TRUE(spi);
    EXPECT_TRUE(IsLoaded(path));
    spi.reset();
    EXPECT_FALSE(IsLoaded(path));
}

// The plug-in goes on answering for further formats, so reading them has to stop at
// MaxFormatEntries, for patterns and names alike.
TEST(SPIObjects, EndlessPluginInfoIsBounded) {
    const auto spi = CreateSPIForFile(SpiPath("tstendless"));
    ASSERT_TRUE(spi);
    EXPECT_EQ(spi->FilterPatterns().size(), MaxFormatEntries);
    EXPECT_EQ(spi->FormatNames().size(), MaxFormatEntries);
}

namespace {

using TestHost = TestSPIHost;

class SPIHost : public ::testing::Test {
protected:
    // Comes before the hosts of the tests, so that their searches find the plug-in bitmap class to
    // register formats with.
    void SetUp() override {
        InitializeSPIBitmaps();
    }
    // The registry value and the format table outlive a test, so both are put back here. The hosts
    // are local to the test bodies and already gone by then.
    void TearDown() override {
        SetSusiePath(std::nullopt);
        FinalizeSPIBitmaps();
        TSPIs::SetDefaultGraphicClass(nullptr);
    }
    // The description of the extension's plug-in format in the picture-format table, if it has one.
    static std::optional<QString> Registered(const QString& extension) {
        const std::optional<PictureFormat> format = PictureFormats::Instance().Find(extension);
        // A format of another class counts as not registered: "bmp", which belongs to Bitmap,
        // would give nullopt here.
        if (!format || format->Class != &TSPIBitmap::StaticClass()) return std::nullopt;
        return format->Description;
    }

    // Keeps the order of the host's list, so comparing the result checks the loading order too.
    static QStringList Names(const TSPIs& host) {
        QStringList names;
        for (int i = 0; i < host.Count(); ++i) names << QFileInfo(host.Items(i)->FileName()).fileName();
        return names;
    }

    // Writes the Susie folder as the outside viewer keeps it; nullopt removes the value.
    static void SetSusiePath(const std::optional<RegValue>& value) {
        Registry registry;
        if (value)
            registry.WriteValue(QStringLiteral("Software\\Takechin\\Susie\\Plug-in"), "Path", *value);
        else if (registry.KeyExists(SusiePluginKey))
            registry.DeleteValue(SusiePluginKey, "Path");
        registry.Close();
    }
    static void SetSusiePath(const QString& path) { SetSusiePath(RegValue::String(path)); }
};

}  // namespace

TEST_F(SPIHost, SearchesSusieFolderThenProgramFolderInNameOrder) {
    TestFolder susie, app;
    // The files are created against their name order, so a host that took them as they were made
    // would fail. The Susie folder comes first as a whole: z.spi stands before a.spi.
    Install(susie, "tstpng", "z.spi");
    Install(susie, "tstjpg", "m.spi");
    Install(app, "tstgifpng", "b.spi");
    Install(app, "tstxn", "a.spi");
    SetSusiePath(susie.Path());
    TestHost host(app.Path());
    host.Loaded();
    EXPECT_EQ(Names(host), (QStringList{"m.spi", "z.spi", "a.spi", "b.spi"}));
    EXPECT_EQ(host.Items(0)->FileName(), Canonical(susie) + "m.spi");
    EXPECT_EQ(TSPIs::GlobalSPIs(), &host);
}

TEST_F(SPIHost, SameFolderTwiceLoadsEachPluginOnce) {
    TestFolder app;
    Install(app, "tstin", "one.spi");
    Install(app, "tstjpg", "two.spi");
    // Three spellings of one folder: as it is, without the last slash, and with "./" behind it.
    // The host has to see that the Susie folder and the program folder are the same.
    for (const QString& path : {app.Path(), app.Path().chopped(1), app.Path() + "./"}) {
        SCOPED_TRACE(path.toStdString());
        SetSusiePath(path);
        // The table keeps its entries after a host is gone. Without this, those of the round
        // before would satisfy the checks below.
        FinalizeSPIBitmaps();
        TestHost host(app.Path());
        host.Loaded();
        EXPECT_EQ(Names(host), (QStringList{"one.spi", "two.spi"}));
        EXPECT_EQ(Registered("tst"), "Test picture");
        EXPECT_EQ(Registered("jpg"), "JPEG");
    }
}

// Equal content and equal file names don't make one plug-in: the paths differ, so both are loaded.
// The folder is also given as an expandable string, which must work like a plain one.
TEST_F(SPIHost, CopiesInTwoFoldersLoadTwice) {
    TestFolder susie, app;
    Install(susie, "tstin", "same.spi");
    Install(app, "tstin", "same.spi");
    SetSusiePath(RegValue::ExpandString(susie.Path()));
    TestHost host(app.Path());
    host.Loaded();
    EXPECT_EQ(host.Count(), 2);
}

TEST_F(SPIHost, SkipsHiddenFilesFoldersAndFilesThatAreNotLibrariesAndIgnoresCase) {
    TestFolder app;
    Install(app, "tstin", ".hidden.spi");
    Install(app, "tstin", "folder.spi/inner.spi");
    Install(app, "tstin", ".hiddenfolder/x.spi");
    Install(app, "tstjpg", "upper.SPI");
    app.Write("text.spi", "not a library");
    app.Write("empty.spi", "");
    Install(app, "tstpng", "z.spi");
    TestHost host(app.Path());
    host.Loaded();
    EXPECT_EQ(Names(host), (QStringList{"upper.SPI", "z.spi"}));
    EXPECT_FALSE(IsLoaded(Canonical(app) + ".hidden.spi"));
}

TEST_F(SPIHost, MissingEmptyOrOddRegistryValueLeavesSusieFolderOut) {
    TestFolder app, susie;
    Install(app, "tstin", "a.spi");
    Install(susie, "tstjpg", "b.spi");
    // No value, an empty text, a folder that doesn't exist and two wrong types. The binary value
    // holds the path of a real plug-in folder, so it is the type that must rule it out.
    const std::optional<RegValue> values[] = {std::nullopt, RegValue::String(QString()),
                                              RegValue::String(app.FilePath("missing")), RegValue::DWord(7),
                                              RegValue::Binary(susie.Path().toUtf8())};
    for (const std::optional<RegValue>& value : values) {
        SetSusiePath(value);
        TestHost host(app.Path());
        host.Loaded();
        EXPECT_EQ(Names(host), QStringList{"a.spi"});
    }
}

TEST_F(SPIHost, SecondHostRaisesAndLeavesTheFirstAlone) {
    TestFolder app;
    Install(app, "tstin", "a.spi");
    TestHost host(app.Path());
    host.Loaded();
    try {
        // The constructor raises while another host exists. The failed object must not clear the
        // global pointer or unload what the first host holds.
        TestHost second;
        ADD_FAILURE() << "no exception";
    } catch (const ESPIDupCreateSPIs& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TSPIs は複数生成できません"));
    }
    EXPECT_EQ(TSPIs::GlobalSPIs(), &host);
    EXPECT_EQ(host.Count(), 1);
    EXPECT_TRUE(IsLoaded(host.Items(0)->FileName()));
}

TEST_F(SPIHost, GlobalHostIsClearedWithTheHost) {
    {
        TestHost host;
        EXPECT_EQ(TSPIs::GlobalSPIs(), &host);
    }
    EXPECT_EQ(TSPIs::GlobalSPIs(), nullptr);
    QObject owner;
    auto* owned = new TestHost;
    // The parent now deletes the host, so it is not freed here. It goes with owner at the end of
    // the test, which also clears the global pointer before the next test makes a host.
    owned->setParent(&owner);
    EXPECT_EQ(TSPIs::GlobalSPIs(), owned);
}

TEST_F(SPIHost, BadPluginEndsSearchAndKeepsTheEarlierOnes) {
    TestFolder app;
    Install(app, "tstin", "a.spi");
    Install(app, "tstnopicture", "b.spi");
    Install(app, "tstjpg", "c.spi");
    TestHost host(app.Path());
    // A plug-in without a required export is an error for the caller, unlike a file that is no
    // library, which is skipped. The search stops at b.spi, so a.spi stays registered and c.spi is
    // not opened.
    EXPECT_THROW(host.Loaded(), ESPIInvalidAPI);
    EXPECT_EQ(Names(host), QStringList{"a.spi"});
    EXPECT_EQ(Registered("tst"), "Test picture");
    EXPECT_EQ(Registered("jpg"), std::nullopt);
    EXPECT_FALSE(IsLoaded(Canonical(app) + "c.spi"));
}

TEST_F(SPIHost, MainWindowHandlerKeepsGifOut) {
    TestFolder app;
    Install(app, "tstgifpng", "a.spi");
    Install(app, "tstpnggif", "b.spi");
    TestHost host(app.Path());
    std::vector<QString> offered;
    // The class comes by reference, and setting it to null refuses this one extension. The plug-in
    // stays loaded and its other extensions are still offered.
    host.OnPictureRegister = [&](QObject* sender, TInSPI* spi, const QString& ext, const QString&, TGraphicClass& cls) {
        EXPECT_EQ(sender, &host);
        EXPECT_TRUE(spi);
        offered.push_back(ext);
        if (ext.toUpper() == QStringLiteral("GIF")) cls = nullptr;
    };
    host.Loaded();
    // Each plug-in offers its extensions in its own order, a.spi first. The refused "gif" is
    // offered again by b.spi, so a refusal holds for one offer.
    EXPECT_EQ(offered, (std::vector<QString>{"png", "gif", "gif", "png"}));
    EXPECT_EQ(Registered("png"), "PNG and GIF");
    EXPECT_EQ(PictureFormats::Instance().Find("gif"), std::nullopt);

    // At the end the plug-in formats leave the table; the built-in ones stay.
    FinalizeSPIBitmaps();
    EXPECT_EQ(PictureFormats::Instance().Find("png"), std::nullopt);
    EXPECT_EQ(PictureFormats::Instance().Find("bmp")->Class, &Bitmap::StaticClass());
}

TEST_F(SPIHost, ExtensionIsTheTextAfterThePiecesFirstDot) {
    TestFolder app;
    Install(app, "tstodd", "odd.spi");
    Install(app, "tstxn", "xn.spi");  // not an import plug-in: registers nothing
    TestHost host(app.Path());
    std::vector<QString> offered;
    host.OnPictureRegister = [&](QObject*, TInSPI*, const QString& ext, const QString&, TGraphicClass& cls) {
        // The handler sees the plug-in bitmap class already filled in, so leaving the argument
        // alone accepts the extension.
        EXPECT_EQ(cls, &TSPIBitmap::StaticClass());
        offered.push_back(ext);
    };
    host.Loaded();
    // The text is cut at the first dot, so a double extension stays whole as "tar.gz" and doesn't
    // become "gz". The entries of xn.spi are not offered at all.
    EXPECT_EQ(offered, (std::vector<QString>{"x", "tar.gz"}));
    EXPECT_EQ(Registered("x"), "Odd");
    EXPECT_EQ(Registered("tar.gz"), "Odd");
}

TEST_F(SPIHost, CollectPluginsPutsFittingOnesFirstLastLoadedInFront) {
    TestFolder app;
    Install(app, "tstpng", "a.spi");
    Install(app, "tstjpg", "b.spi");
    Install(app, "tstjpgjpeg", "c.spi");
    Install(app, "tstjpg", "d.spi");
    Install(app, "tstxn", "e.spi");
    TestHost host(app.Path());
    host.Loaded();
    ASSERT_EQ(host.Count(), 5);
    TSPI* const xn = host.Items(4);
    // The list starts with an entry of the caller's, to show where new ones go: fitting plug-ins
    // in front of it, the rest behind.
    std::vector<TSPI*> list{xn};
    host.CollectPlugins({&SPIClassOf<TInSPI>}, QStringLiteral("/pictures/PHOTO.JPG"), list);
    const auto item = [&](int i) { return host.Items(i); };
    // Items 1 and 3 fit and are put in front one after the other, so the later one leads. Items 0
    // and 2 follow behind xn in loading order.
    EXPECT_EQ(list, (std::vector<TSPI*>{item(3), item(1), xn, item(0), item(2)}));

    list.clear();
    // The dot belongs to the folder, so the file has no extension. Nothing fits and the loading
    // order remains.
    host.CollectPlugins({&SPIClassOf<TInSPI>}, QStringLiteral("/pictures.jpg/photo"), list);
    EXPECT_EQ(list, (std::vector<TSPI*>{item(0), item(1), item(2), item(3)}));
    list.clear();
    // The class TSPI also covers the import plug-ins, and xn fits both classes given, yet it is
    // listed once.
    host.CollectPlugins({&SPIClassOf<TXnSPI>, &SPIClassOf<TSPI>}, QStringLiteral("a.png"), list);
    EXPECT_EQ(list, (std::vector<TSPI*>{item(0), item(1), item(2), item(3), xn}));
}

TEST_F(SPIHost, CurrentFolderOnlyWhenAsked) {
    TestFolder current;
    Install(current, "tstin", "cur.spi");
    // The current folder belongs to the whole process, so it is kept here and put back at the end,
    // after the host is gone.
    const QString before = QDir::currentPath();
    QDir::setCurrent(current.Path());
    {
        TestHost host;
        host.Loaded();
        EXPECT_EQ(host.Count(), 0);
        host.SearchOptions |= SearchOptionBit(TSPISearchOption::spsCurrentDir);
        // Loaded can be called again on the same host; the first call found nothing, so the single
        // name comes from the option.
        host.Loaded();
        EXPECT_EQ(Names(host), QStringList{"cur.spi"});
    }
    QDir::setCurrent(before);
}

// A relative Susie folder would be found from the current folder: it is left out.
TEST_F(SPIHost, RelativeSusieFolderIsNotSearched) {
    TestFolder current;
    Install(current, "tstin", "sub/a.spi");
    Install(current, "tstjpg", "b.spi");
    const QString before = QDir::currentPath();
    QDir::setCurrent(current.Path());
    // Each of these leads to a folder with a loadable plug-in when taken from the current folder,
    // so an empty host shows that the path was turned down for being relative.
    for (const QString& path : {QStringLiteral("sub"), QStringLiteral("."), QStringLiteral("./")}) {
        SCOPED_TRACE(path.toStdString());
        SetSusiePath(path);
        TestHost host;
        host.Loaded();
        EXPECT_EQ(host.Count(), 0);
    }
    QDir::setCurrent(before);
}

TEST_F(SPIHost, MaskWithFolderSearchesThatFolderOnly) {
    TestFolder app, other;
    Install(app, "tstin", "a.spi");
    Install(other, "tstjpg", "b.spi");
    Install(other, "tstpng", "c.dll");
    TestHost host(app.Path());
    // The folder in the mask replaces the usual ones, so a.spi in the program folder is not found.
    // The next search adds to the list and keeps what is there.
    host.Search(other.Path() + "*.spi");
    EXPECT_EQ(Names(host), QStringList{"b.spi"});
    host.Search(other.Path() + "*.dll");
    EXPECT_EQ(Names(host), (QStringList{"b.spi", "c.dll"}));
}

TEST_F(SPIHost, SearchEventsDecideWhatIsLoaded) {
    TestFolder app;
    const QString a = Install(app, "tstin", "a.spi");
    const QString b = Install(app, "tstjpg", "b.spi");
    const QString c = Install(app, "tstpng", "c.spi");
    const QString d = Install(app, "tstgifpng", "d.spi");
    TestHost host(app.Path());
    // The four plug-ins drop out at four different points. a.spi goes here, before it is loaded.
    host.OnSearching = [&](QObject*, const QString& fileName, bool& accept) { accept = fileName != a; };
    // Called with the library already loaded. b.spi is refused through the flag and c.spi by an
    // exception, and in both cases the host has to release the library.
    host.OnSearch = [&](QObject*, TSPI* spi, bool& accept) {
        EXPECT_TRUE(IsLoaded(spi->FileName()));
        if (spi->FileName() == c) throw Exception("refused");
        accept = spi->FileName() != b;
    };
    // An exception here refuses the whole plug-in, not just the extension: d.spi also offers "png"
    // and still must not stay in the list.
    host.OnPictureRegister = [&](QObject*, TInSPI*, const QString& ext, const QString&, TGraphicClass&) {
        if (ext == QStringLiteral("gif")) throw Exception("refused");
    };
    // The handlers' exceptions are taken as refusals and don't leave this call.
    host.Loaded();
    EXPECT_EQ(host.Count(), 0);
    for (const QString& path : {a, b, c, d}) EXPECT_FALSE(IsLoaded(path)) << path.toStdString();
}

TEST_F(SPIHost, ListOperations) {
    TestFolder app;
    Install(app, "tstin", "a.spi");
    Install(app, "tstjpg", "b.spi");
    TestHost host(app.Path());
    host.Loaded();
    // The lookup ignores case, so B.SPI finds b.spi. A path that isn't in the list gives -1.
    EXPECT_EQ(host.IndexOf((Canonical(app) + "B.SPI")), 1);
    EXPECT_EQ(host.IndexOf(Canonical(app) + "c.spi"), -1);
    EXPECT_THROW(host.Items(2), std::out_of_range);
    // Kept as a string of its own, because the object it comes from is deleted in the next line.
    const QString first = host.Items(0)->FileName();
    host.Delete(0);
    EXPECT_FALSE(IsLoaded(first));
    EXPECT_EQ(Names(host), QStringList{"b.spi"});
    // The host takes over the object, which the deletion before had unloaded and which is created
    // anew from the same file.
    host.Insert(0, CreateSPIForFile(first));
    EXPECT_EQ(Names(host), (QStringList{"a.spi", "b.spi"}));
    host.Clear();
    EXPECT_EQ(host.Count(), 0);
}
