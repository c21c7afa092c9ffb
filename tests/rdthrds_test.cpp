// The builder end to end: real folders of pictures, a recording window, the cache files on disk.
#include "baselib/ccdll1.h"
#include "platform/pictures/Bitmap.h"
#include "platform/files/FileTime.h"
#include "platform/files/FolderWalk.h"
#include "platform/files/VolumeSerial.h"
#include "platform/pictures/PictureFormats.h"
#include "plugins/SPIBmp.h"
#include "spi/testspi.h"
#include "support/CountedPicture.h"
#include "support/MessageLoop.h"
#include "support/PictureFixtures.h"
#include "support/SpiFixtures.h"
#include "support/TestFolder.h"
#include "thumbs/CacheIndex.h"
#include "thumbs/ThumbPipeline.h"
#include "thumbs/rdthrds.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

namespace {

// Pictures named ".cnt" are BMPs whose loads are counted; ".slw" ones take slowLoadMs to load.
using CountedBitmap = CountedPicture<Bitmap>;
// Both names are references to the static counters of the picture class, so setting them here
// reaches the pictures the builder creates. ".cnt" and ".slw" register the same class, which is
// why loads of ".slw" files count here too.
std::atomic<int>& countedLoads = CountedBitmap::Loads;
std::atomic<int>& slowLoadMs = CountedBitmap::DelayMs;

// Holds for thumbnails of 128 x 128 at three bytes a pixel: 128 * 3 = 384 is already a multiple of
// four, so the BMP rows carry no padding, and 128 * 384 + 54 = 49206. Tests that compute offsets
// with it keep the thumbnail size at 128.
constexpr int ThumbBmpBytes = 49206;  // 54 + 128 rows of 384 bytes

// One thing the window saw, in order of arrival. For WM_THREADSTATUS the value is the code that
// TakeReport returned, not the raw message parameter. Message 0 stands for no window message: it
// marks the builder's direct callbacks, 1 for OnDrawProgress and 2 for OnUpdateShownCount.
struct Event {
    unsigned msg;
    intptr_t value;
    bool operator==(const Event&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Event.
// Without it a failed comparison of event lists would show raw bytes.
void PrintTo(const Event& e, std::ostream* os) { *os << std::hex << e.msg << ":" << std::dec << e.value; }

// Fixture around one builder at a time. Start creates and launches it, Run also pumps messages
// until the ready report, and Stop ends and destroys it. The index is read back after Stop,
// because an idle builder saves it when it is stopped.
class BuilderTest : public ::testing::Test {
protected:
    // Runs once for the suite: the formats and the companion library are process-wide. The builder
    // needs the library for the names of its work files, so a test that closes it has to open it
    // again for the tests after it.
    static void SetUpTestSuite() {
        PictureFormats::Instance().RegisterBuiltIns();
        PictureFormats::Instance().Register("cnt", "counted", CountedBitmap::StaticClass());
        PictureFormats::Instance().Register("slw", "slow", CountedBitmap::StaticClass());
        CompanionLibOpen(QStringLiteral(QUIMBO_BIN_DIR "/QUIMBO1D.DLL"));
    }

    // The counters are static and outlive a test, so they are cleared here. The store and the work
    // folder lie under home, away from the pictures.
    void SetUp() override {
        countedLoads = 0;
        slowLoadMs = 0;
        settings.ExeBaseName = "quimbo";
        settings.DataDir = home.Path() + "DATA.QMB/";
        settings.WorkDir = home.Path() + "wrk/";
        // 0 puts the cache into a subfolder of the picture folder, 1 into the central store under
        // DataDir. ExeBaseName names both the subfolder and the files, giving quimbo/quimbo.000.
        settings.flag_usfir = 0;
        window = RegisterWindow([this](unsigned msg, intptr_t w, intptr_t) { return Handle(msg, w); });
    }

    // The window must outlast the builder: the builder may be blocked in a send to it, and
    // stopping serves that send. The handler also captures this fixture, so it is unregistered
    // before the members go.
    void TearDown() override {
        Stop();
        UnregisterWindow(window);
    }

    // The window procedure. The event is recorded before onThumb runs, so a hook that pumps
    // messages cannot put later events ahead of the one it is handling. Status reports are left
    // alone while handleReports is false or no builder exists.
    intptr_t Handle(unsigned msg, intptr_t w) {
        if (msg == WM_THUMBREADY) {
            events.push_back({msg, w});
            if (onThumb) onThumb(w);
        } else if (msg == WM_THREADSTATUS && builder && handleReports) {
            // The code comes from the builder, not from the message. tsNone means there is nothing
            // to take, for instance because a poll took the report first; such a message leaves no
            // event.
            const TThreadStatus code = builder->TakeReport(w);
            if (code == TThreadStatus::tsNone) return 0;
            events.push_back({msg, intptr_t(code)});
            builder->ReportHandled(code);
            // Set last, so that the wait in Run ends with the final report both recorded and
            // acknowledged.
            if (code == TThreadStatus::tsReady) ready = true;
        }
        return 0;
    }

    // Returns without waiting. The fields and callbacks are set before Resume, since the builder's
    // thread may read them from then on. An earlier builder should be stopped first: make_unique
    // constructs the new one before the assignment destroys the old.
    void Start(bool refresh = false) {
        ready = false;
        events.clear();
        builder = std::make_unique<DReadThread>(otherFolder.isEmpty() ? pics.Path() : otherFolder, window, settings);
        builder->ShowProgress = 1;
        builder->Refresh = refresh ? 1 : 0;
        builder->OnDrawProgress = [this] { events.push_back({0, 1}); };
        builder->OnUpdateShownCount = [this] { events.push_back({0, 2}); };
        builder->Resume();
    }

    // Comes back with the builder alive and idle, so its lists can be read and it accepts
    // commands. What it holds in memory reaches the index file at the next save or at Stop.
    void Run(bool refresh = false) {
        Start(refresh);
        ProcessMessagesUntil([this] { return ready.load(); });
    }

    // Does nothing when there is no builder, so TearDown may call it after a test that already
    // stopped. Tests that want RunError call builder->Stop() themselves, because the reset here
    // destroys the error along with the builder.
    void Stop() {
        if (!builder) return;
        builder->Stop();
        builder.reset();
    }

    // Hands one command to a running builder and waits until it reports tcDone. The path and the
    // list are filled before Command is set, as setting it is what releases the work. Messages are
    // pumped meanwhile because the builder may be sending reports to this thread. With no names,
    // CommandPath is an empty string.
    void Command(TThreadCommand c, const QStringList& names) {
        builder->CommandPath = names.value(0);
        builder->CommandFiles.Clear();
        for (const QString& n : names) builder->CommandFiles.Add(n);
        builder->Command = c;
        ProcessMessagesUntil([this] { return builder->Command == TThreadCommand::tcDone; });
    }

    // The seed sets the width as well as the content: seed 2 gives 42 x 30 pixels, seed 9 gives 49
    // x 30. A rewrite with another seed is therefore a different picture, not just a newer file.
    QString WriteCounted(const QString& name, int seed) {
        return pics.Write(name, EncodeWithQt(RampImage(40 + seed, 30, seed), "BMP"));
    }

    // The data file bears the index name plus 'D', as in quimbo.000 and quimbo.000D, and the
    // decoder is given its size. A damaged index makes this throw.
    CacheIndexData ReadIndex(const QString& indexFile) {
        FileStream f(indexFile, FileMode::OpenRead);
        return DecodeCacheIndex(f, QFileInfo(indexFile + 'D').size());
    }

    QStringList WorkFiles() const { return QDir(settings.WorkDir).entryList(QDir::Files); }

    // Changes the record in memory under the list lock, which the builder's thread shares. It
    // reaches the disk with the next index save. The name must be in the list.
    void SetComment(const QString& name, const QString& text) {
        std::lock_guard lock(builder->ListLock());
        builder->InfoAt(builder->IndexOfName(name))->Info.SetCommentText(text);
    }
    // Returns a string of its own, so the caller holds nothing that the builder could change once
    // the lock is released.
    QString Comment(const QString& name) {
        std::lock_guard lock(builder->ListLock());
        return builder->InfoAt(builder->IndexOfName(name))->Info.CommentText();
    }
    // The long comment of name, written into the cache folder of the builder; its path.
    QString WriteLongComment(const QString& name) {
        // A long comment is a file of its own beside the index, not a field of the record: for
        // a.cnt it is a.cnt.qd1. The builder must still exist, as it supplies the folder.
        const QString path = builder->GetCacheDir() + '/' + name + ".qd1";
        QFile f(path);
        // ADD_FAILURE instead of an ASSERT macro, since those can only be used in functions that
        // return void.
        if (!f.open(QIODevice::WriteOnly) || f.write("long") != 4) ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }
    // Call it between Stop and the next Start. Caches of different thumbnail sizes have index
    // files of their own, so a change of size makes the next builder look for, or create, another
    // one.
    void AtSize(int side) { settings.ThumbWidth = settings.ThumbHeight = side; }

    // Declared before the builder and thus destroyed after it, so the folders still exist while a
    // builder goes away.
    TestFolder home, pics;
    QString otherFolder;  // the folder Start builds in place of pics
    BuilderSettings settings;
    WindowHandle window = 0;
    std::unique_ptr<DReadThread> builder;
    std::vector<Event> events;
    std::atomic<bool> ready{false};
    // False makes the window ignore status reports, so they stay with the builder until somebody
    // polls for them.
    bool handleReports = true;
    // Called inside the handler of WM_THUMBREADY with the number announced, which is -1 for an
    // entry that is not shown. When announcements are sent, the builder waits until this returns.
    std::function<void(intptr_t)> onThumb;
};

// Files written while it stands cannot grow past limit bytes, as on a full disk.
class FileSizeLimit {
public:
    // The limit belongs to the process, so it also covers the builder's threads. By default
    // SIGXFSZ would kill the process at the limit; when it is ignored, the write fails with an
    // error instead. Just the soft limit is lowered, which is what allows the old value to be
    // restored.
    explicit FileSizeLimit(rlim_t limit) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit now = saved_;
        now.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

// An empty result means there was no error. An Exception without a message therefore yields "(no
// text)", so it cannot be taken for success. An exception_ptr can be examined only by throwing it
// again, hence the try block.
QString RunErrorText(const DReadThread& builder) {
    if (!builder.RunError()) return QString();
    try {
        std::rethrow_exception(builder.RunError());
    } catch (const Exception& e) {
        return e.Message().isEmpty() ? QStringLiteral("(no text)") : e.Message();
    } catch (...) {
        return QStringLiteral("(not an Exception)");
    }
}

// Sets the file's time back in whole seconds. Pictures aged by 100 seconds get a clearly different
// time when a test rewrites them, without the test having to sleep.
void Touch(const QString& path, int64_t secondsAgo) {
    utimbuf t{};
    t.actime = t.modtime = time(nullptr) - secondsAgo;
    utime(QFile::encodeName(path).constData(), &t);
}

// Twelve things are laid into the folder and nine become entries: the .lf1 file, the subfolder and
// the FIFO are left out. The text file, the empty file and the cut JPEG do count.
TEST_F(BuilderTest, BuildsTheCacheInTheImageFolderOrTheCentralStore) {
    const QImage photo = RampImage(400, 300);
    pics.Write("base.jpg", EncodeJpeg(photo, JpegKind::Baseline));
    pics.Write("prog.jpg", EncodeJpeg(photo, JpegKind::Progressive));
    pics.Write("gray.jpg", EncodeJpeg(photo, JpegKind::Grayscale));
    pics.Write("cmyk.jpg", EncodeJpeg(photo, JpegKind::Cmyk));
    pics.Write("cut.jpg", EncodeJpeg(photo, JpegKind::Baseline).left(600));
    pics.Write("eight.bmp", EncodeWithQt(photo.convertToFormat(QImage::Format_Indexed8), "BMP"));
    pics.Write("icon.ico", EncodeWithQt(RampImage(32, 32), "ICO"));
    pics.Write("notes.txt", "not a picture\n");
    pics.Write("empty.jpg", QByteArray());
    pics.Write("mine.lf1", "skipped\n");
    QDir(pics.Path()).mkdir("sub");
    // A FIFO with a picture's extension: opening it for reading would block until a writer came,
    // so the walk has to judge by the kind of file and not by its name.
    ASSERT_EQ(mkfifo(QFile::encodeName(pics.FilePath("pipe.jpg")).constData(), 0600), 0);

    for (uint8_t usfir : {0, 1}) {
        SCOPED_TRACE(usfir);
        settings.flag_usfir = usfir;
        Run();
        // Fetched before Stop, which destroys the builder.
        const QString index = builder->IndexFile();
        Stop();
        const QString expected = usfir ? settings.DataDir + "00000000/quimbo.000" : pics.Path() + "quimbo/quimbo.000";
        EXPECT_EQ(index, expected);
        const CacheIndexData data = ReadIndex(index);
        EXPECT_EQ(data.Header.ThumbWidth, 128);
        // The header stores the folder as UTF-8 and without the trailing slash that Path()
        // carries, hence chopped(1).
        EXPECT_EQ(data.Header.FolderPath, pics.Path().chopped(1).toUtf8());
        QStringList names;
        for (const QString& n : data.Names) names << n;
        names.sort();
        EXPECT_EQ(names, (QStringList{"base.jpg", "cmyk.jpg", "cut.jpg", "eight.bmp", "empty.jpg", "gray.jpg", "icon.ico",
                                      "notes.txt", "prog.jpg"}));
        // Every file got a thumbnail: the pictures their own, the rest the shell icon.
        std::vector<int32_t> offsets;
        // Sorted because the order in which thumbnails are appended is not fixed. Nine equal
        // blocks without gaps lie at 0, 49206, 98412 and so on up to 393648, and the data file
        // ends at 9 * 49206 = 442854.
        for (const FileInfoRecord& r : data.Records) offsets.push_back(r.ThumbOffset);
        std::sort(offsets.begin(), offsets.end());
        for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], int32_t(i) * ThumbBmpBytes);
        EXPECT_EQ(QFileInfo(index + 'D').size(), int64_t(names.size()) * ThumbBmpBytes);
        // Names and Records run in parallel, so the position of a name is also the position of its
        // record.
        const auto base = std::find(data.Names.begin(), data.Names.end(), "base.jpg") - data.Names.begin();
        EXPECT_EQ(data.Records[base].ImageWidth, 400);
        EXPECT_EQ(data.Records[base].BitsPerPixel, 24);
        EXPECT_TRUE(WorkFiles().isEmpty());
        // The next round must build from scratch and not find this cache.
        QDir(QFileInfo(index).path()).removeRecursively();
    }
}

// An entry and a shown item are different things here: b.txt stays in the list of entries but
// takes no place in the display, so the two counts differ.
TEST_F(BuilderTest, FilesThatAreNoPicturesGetNoThumbnailWithoutTheIcon) {
    settings.val_nitviw = 0;
    settings.flag_ogph = 1;
    WriteCounted("a.cnt", 1);
    pics.Write("b.txt", "text");
    Run();
    EXPECT_EQ(builder->EntryCount(), 2);
    EXPECT_EQ(builder->ShownCount(), 1);
    EXPECT_EQ(builder->NameAt(0), "a.cnt");
    // The walk promises no order, so the entry number of b.txt is looked up. Entry numbers and
    // display numbers are separate; a hidden entry has the display number -1.
    const int32_t e = builder->EntryNameAt(0) == "b.txt" ? 0 : 1;
    EXPECT_EQ(builder->DisplayIndexOf(e), -1);
    // The hidden entry is announced with -1.
    EXPECT_NE(std::find(events.begin(), events.end(), Event{WM_THUMBREADY, -1}), events.end());
}

// Four runs over one folder: build, adopt, refresh after changes, refresh without changes. The
// load counter shows which pictures were opened in each.
TEST_F(BuilderTest, ASecondRunAdoptsTheCacheAndARefreshRebuildsOnlyWhatChanged) {
    WriteCounted("a.cnt", 1);
    const QString b = WriteCounted("b.cnt", 2);
    const QString c = WriteCounted("c.cnt", 3);
    // Aged so that the later rewrite of b.cnt is sure to get another time, even if the whole test
    // takes less than a second.
    for (const QString& p : {pics.FilePath("a.cnt"), b, c}) Touch(p, 100);
    Run();
    {
        std::lock_guard lock(builder->ListLock());
        FileInfoRecord r;
        // Changes the comment by taking a copy of the record and setting it back, the other route
        // besides writing to Info directly.
        builder->InfoAt(builder->IndexOfName("a.cnt"))->GetInfo(r);
        r.SetCommentText(QStringLiteral("夕焼け"));
        builder->InfoAt(builder->IndexOfName("a.cnt"))->SetInfo(r);
    }
    Stop();
    EXPECT_EQ(countedLoads, 3);
    const CacheIndexData first = ReadIndex(pics.Path() + "quimbo/quimbo.000");

    countedLoads = 0;
    // Without the refresh flag the saved cache is taken as it stands: three items are shown and no
    // picture is opened.
    Run();
    EXPECT_EQ(countedLoads, 0);
    EXPECT_EQ(builder->ShownCount(), 3);
    Stop();

    WriteCounted("b.cnt", 9);  // changed: new time and size
    QFile::remove(c);
    // One load for three files: a.cnt is unchanged and keeps its record, b.cnt is rebuilt, and
    // c.cnt is gone and loses its entry.
    Run(true);
    EXPECT_EQ(countedLoads, 1);
    EXPECT_EQ(builder->EntryCount(), 2);
    Stop();
    const CacheIndexData after = ReadIndex(pics.Path() + "quimbo/quimbo.000");
    ASSERT_EQ(after.Names.size(), 2u);
    // The name must be present, since the position that find returns is used as an index without a
    // check.
    const auto at = [](const CacheIndexData& d, const QString& n) {
        return d.Records[std::find(d.Names.begin(), d.Names.end(), n) - d.Names.begin()];
    };
    EXPECT_EQ(at(after, "a.cnt").ThumbOffset, at(first, "a.cnt").ThumbOffset);
    EXPECT_EQ(at(after, "a.cnt").CommentText(), QStringLiteral("夕焼け"));
    EXPECT_GT(at(after, "b.cnt").ThumbOffset, at(first, "c.cnt").ThumbOffset);  // appended after the old ones
    EXPECT_TRUE(at(after, "b.cnt").CommentText().isEmpty());

    countedLoads = 0;
    Run(true);  // nothing changed: nothing opened, nothing appended
    EXPECT_EQ(countedLoads, 0);
    // Measured while the builder still runs and again after Stop, so saving the index must not
    // touch the thumbnails either.
    const int64_t size = QFileInfo(pics.Path() + "quimbo/quimbo.000D").size();
    Stop();
    EXPECT_EQ(QFileInfo(pics.Path() + "quimbo/quimbo.000D").size(), size);
}

// A refresh stopped half-way has to merge two sets: entries already rebuilt and old ones the walk
// had not reached. Losing the second set would give fewer than 40 names; adding rebuilt entries
// without replacing the old ones would give more.
TEST_F(BuilderTest, AnInterruptedRefreshLosesNoEntryAndKeepsNoNameTwice) {
    for (int i = 0; i < 40; ++i) Touch(WriteCounted(QStringLiteral("p%1.slw").arg(i), i), 100);
    Run();
    for (int i = 0; i < 40; ++i) {
        std::lock_guard lock(builder->ListLock());
        builder->InfoAt(builder->IndexOfName(QStringLiteral("p%1.slw").arg(i)))->Info.SetCommentText(QString::number(i));
    }
    Stop();
    // The seed moves by 20, so p0.slw grows from 40 to 60 pixels wide and every file counts as
    // changed.
    for (int i = 0; i < 40; ++i) WriteCounted(QStringLiteral("p%1.slw").arg(i), i + 20);  // every file changed
    slowLoadMs = 40;
    Start(true);
    // Waits for the first announcement, so at least one picture is done, while the delay of 40 ms
    // a picture keeps the others from finishing before the stop.
    ProcessMessagesUntil([this] { return !events.empty() && events.back().msg == WM_THUMBREADY; });
    Stop();
    const CacheIndexData after = ReadIndex(pics.Path() + "quimbo/quimbo.000");
    QStringList names;
    for (const QString& n : after.Names) names << n;
    EXPECT_EQ(names.size(), 40);
    // A set drops duplicates, so 40 here together with 40 in the list means that no name occurs
    // twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 40);
    int kept = 0;
    for (const FileInfoRecord& r : after.Records) kept += r.CommentText().isEmpty() ? 0 : 1;
    EXPECT_GT(kept, 0);  // the entries the walk did not reach keep their comments
}

// The data file becomes a symbolic link to a file outside the folder. Appending thumbnails through
// it would overwrite or extend that file, so the builder must start a new pair, .001, and leave
// the target's content as it was.
TEST_F(BuilderTest, CacheFilesThatAreLinksAreNeverFollowed) {
    WriteCounted("a.cnt", 1);
    Run();
    Stop();
    const QString data = pics.Path() + "quimbo/quimbo.000D";
    const QString elsewhere = home.Write("precious", "keep me");
    QFile::remove(data);
    ASSERT_TRUE(QFile::link(elsewhere, data));
    Run(true);
    EXPECT_EQ(builder->IndexFile(), pics.Path() + "quimbo/quimbo.001");  // not adopted
    Stop();
    EXPECT_EQ(home.Read("precious"), QByteArray("keep me"));
}

// A tab is legal in a file name but must not get into the index. The second run checks that the
// cache saved without that name is still found under its first number.
TEST_F(BuilderTest, ANameWithATabIsLeftOutAndTheCacheStaysAdoptable) {
    WriteCounted("a.cnt", 1);
    WriteCounted("tab\there.cnt", 2);
    Run();
    EXPECT_EQ(builder->EntryCount(), 1);
    Stop();
    Run();
    EXPECT_EQ(builder->IndexFile(), pics.Path() + "quimbo/quimbo.000");
}

// Index extensions and central folder names are hexadecimal digits and nothing else.
TEST_F(BuilderTest, OnlyPlainHexadecimalNamesAreCacheCandidates) {
    // One valid cache is built and its two files are then renamed for each case, so the name alone
    // decides whether the next run takes it.
    WriteCounted("a.cnt", 1);
    Run();
    Stop();
    const QString dir = pics.Path() + "quimbo/";
    struct Case {
        const char* extension;
        bool candidate;
    };
    // Three hexadecimal digits in either case are accepted. "0x1", " 01" and "+01" are texts that
    // a lenient number parser would read as a number, "0g1" holds a letter that is no digit, and
    // "00" and "0000" have the wrong length.
    for (const Case& c : {Case{"00a", true}, Case{"00A", true}, Case{"fff", true}, Case{"0x1", false},
                          Case{" 01", false}, Case{"+01", false}, Case{"0g1", false}, Case{"00", false},
                          Case{"0000", false}}) {
        SCOPED_TRACE(c.extension);
        const QString index = dir + "quimbo." + c.extension;
        ASSERT_TRUE(QFile::rename(dir + "quimbo.000", index));
        ASSERT_TRUE(QFile::rename(dir + "quimbo.000D", index + 'D'));
        Run();
        // When the renamed pair is not taken, the name quimbo.000 is free again, so the new cache
        // lands there.
        EXPECT_EQ(builder->IndexFile(), c.candidate ? index : dir + "quimbo.000");
        Stop();
        if (!c.candidate) {  // the new cache goes, the one not taken comes back
            QFile::remove(dir + "quimbo.000");
            QFile::remove(dir + "quimbo.000D");
        }
        ASSERT_TRUE(QFile::rename(index, dir + "quimbo.000"));
        ASSERT_TRUE(QFile::rename(index + 'D', dir + "quimbo.000D"));
    }
    settings.flag_usfir = 1;
    QDir(dir).removeRecursively();
    Run();
    Stop();
    QString folder = settings.DataDir + "00000000";
    // The same check for the folders of the central store. "1f" shows that fewer than eight digits
    // are accepted; the others again look like numbers to a lenient parser.
    for (const Case& c : {Case{"1f", true}, Case{"0x1f", false}, Case{" 1f", false}, Case{"-1", false}}) {
        SCOPED_TRACE(c.extension);
        const QString renamed = settings.DataDir + c.extension;
        ASSERT_TRUE(QDir().rename(folder, renamed));
        Run();
        EXPECT_EQ(QFileInfo(builder->IndexFile()).path(), c.candidate ? renamed : settings.DataDir + "00000000");
        Stop();
        // A candidate keeps its new name, and the following cases rename from there: 00000000
        // becomes 1f, then 1f becomes 0x1f and is put back to 1f after the run that created
        // another 00000000.
        if (c.candidate) {
            folder = renamed;
            continue;
        }
        QDir(settings.DataDir + "00000000").removeRecursively();
        ASSERT_TRUE(QDir().rename(renamed, folder));
    }
}

// The volume a test says the folder lies on.
class FakeVolumes : public VolumeService {
public:
    // Installs itself as the volume service for as long as it exists, and the destructor removes
    // it again. It gives one answer for every path, so a test sets serials before each run and
    // stops its builder before this object goes.
    FakeVolumes() { SetVolumeService(this); }
    ~FakeVolumes() override { SetVolumeService(nullptr); }
    std::optional<VolumeSerials> SerialsOf(const QString&) override { return serials; }
    VolumeSerials serials;
};

// The index header carries the serial of the volume. A cache is recognised by the volume's
// identity or, for old headers, by the device number; on adoption the header is brought up to the
// identity.
TEST_F(BuilderTest, ACentralCacheOutlivesRemountsAndOneStoredUnderTheDeviceNumberIsTakenOver) {
    FakeVolumes volumes;
    settings.flag_usfir = 1;
    WriteCounted("a.cnt", 1);
    const QString index = settings.DataDir + "00000000/quimbo.000";
    volumes.serials = {1792, 1792};  // as earlier versions stored it: the device number
    Run();
    SetComment("a.cnt", "keep");
    Stop();
    struct Case {
        VolumeSerials serials;
        bool adopted;
    };
    // Today's identity of that volume; the same mounted again under another device; another volume.
    for (const Case& c : {Case{{0xCAFE, 1792}, true}, Case{{0xCAFE, 1793}, true}, Case{{0xBEEF, 1792}, false}}) {
        SCOPED_TRACE(c.serials.DeviceSerial);
        volumes.serials = c.serials;
        Run();
        EXPECT_EQ(builder->IndexFile() == index, c.adopted);
        if (c.adopted) EXPECT_EQ(Comment("a.cnt"), "keep");
        Stop();
        EXPECT_EQ(ReadIndex(index).Header.VolumeSerial, 0xCAFEu);
    }
}

// The short and long comments of a folder stay one set when the thumbnail size changes and back.
TEST_F(BuilderTest, CommentsAreOneSetAcrossTheCachesOfEverySize) {
    WriteCounted("a.cnt", 1);
    WriteCounted("b.cnt", 2);
    // Reads from the cache folder of the current builder, so it has to be called before Stop. A
    // missing file gives an empty array.
    const auto longComment = [this](const char* name) {
        QFile f(builder->GetCacheDir() + '/' + name + ".qd1");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (uint8_t usfir : {0, 1}) {
        SCOPED_TRACE(usfir);
        settings.flag_usfir = usfir;
        settings.ThumbWidth = settings.ThumbHeight = 128;
        Run();
        SetComment("a.cnt", "typed at 128");
        QFile f(builder->GetCacheDir() + "/a.cnt.qd1");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("long");
        f.close();
        const QString first = builder->IndexFile();
        Stop();

        settings.ThumbWidth = settings.ThumbHeight = 96;
        Run();
        // Size 96 gets an index of its own, yet starts with the comment typed at 128 and a copy of
        // the long comment file.
        EXPECT_NE(builder->IndexFile(), first);
        EXPECT_EQ(Comment("a.cnt"), "typed at 128");
        EXPECT_EQ(longComment("a.cnt"), "long");
        SetComment("a.cnt", "changed at 96");
        SetComment("b.cnt", "typed at 96");
        Stop();

        // Back at 128 the first index is found again with its older comments. The texts typed at
        // 96 were saved later, so they replace "typed at 128" and fill the empty comment of b.cnt.
        settings.ThumbWidth = settings.ThumbHeight = 128;
        Run();
        EXPECT_EQ(builder->IndexFile(), first);
        EXPECT_EQ(Comment("a.cnt"), "changed at 96");
        EXPECT_EQ(Comment("b.cnt"), "typed at 96");
        Stop();
        QDir(pics.Path() + "quimbo").removeRecursively();
        QDir(settings.DataDir).removeRecursively();
    }
}

// The comments of the other sizes are weighed by when each cache was last saved: these set that time.
void SavedSecondsAgo(const QString& indexFile, int64_t seconds) { Touch(indexFile, seconds); }

// Taking in a moved picture saves the index and so makes that cache the newest, although its other
// comments may be old. Neither the moved comment nor the newer ones of the other size may be lost
// by this.
TEST_F(BuilderTest, AMoveIntoTheFolderHidesNoCommentOfAnotherSize) {
    WriteCounted("a.cnt", 1);
    const auto moveIn = [this] {
        WriteCounted("m.cnt", 3);
        MovedEntry m{"m.cnt", {}, {}};
        m.Record.CommentColor = FileInfoRecord::NewCommentColor;
        m.Record.SetCommentText("moved");
        // A builder that is never resumed takes the entries on the calling thread and needs no
        // window. It is a temporary, gone at the end of the statement, so the moved entry must be
        // on disk by then.
        DReadThread(pics.Path(), 0, settings).TakeMovedEntries({m});
    };
    // Into a folder with a cache of this size, older than the other size's.
    AtSize(128);
    Run();
    SetComment("a.cnt", "old");
    const QString at128 = builder->IndexFile();
    Stop();
    // The cache for 128 counts as saved 30 seconds ago with "old", the one for 96 as saved 20
    // seconds ago with "new".
    SavedSecondsAgo(at128, 30);
    AtSize(96);
    Run();
    SetComment("a.cnt", "new");
    const QString at96 = builder->IndexFile();
    Stop();
    SavedSecondsAgo(at96, 20);
    AtSize(128);
    // This saves the 128 cache just now, which makes it newer than the 96 one although it still
    // held "old" for a.cnt. Going by save times alone after the move would bring back "old"; the
    // expected text is "new".
    moveIn();
    Run();
    EXPECT_EQ(Comment("a.cnt"), "new");
    EXPECT_EQ(Comment("m.cnt"), "moved");
    Stop();
    AtSize(96);
    // The refresh at 96 finds m.cnt in the folder for the first time and has to fetch its comment
    // from the 128 cache.
    Run(true);
    EXPECT_EQ(Comment("a.cnt"), "new");
    EXPECT_EQ(Comment("m.cnt"), "moved");
    Stop();

    // Into a folder whose cache of this size the move makes.
    QFile::remove(pics.FilePath("m.cnt"));
    // Now only a cache for 96 exists. The move creates the one for 128, which must take over "at
    // 96" for a.cnt as well as the moved entry.
    QDir(pics.Path() + "quimbo").removeRecursively();
    Run();
    SetComment("a.cnt", "at 96");
    Stop();
    AtSize(128);
    moveIn();
    Run();
    EXPECT_EQ(Comment("a.cnt"), "at 96");
    EXPECT_EQ(Comment("m.cnt"), "moved");
}

// The newest cache is not the best source for every picture: a picture may be known to an older
// cache only.
TEST_F(BuilderTest, APictureARefreshAddsTakesTheCommentItHasAtAnotherSize) {
    WriteCounted("a.cnt", 1);
    AtSize(96);
    Run();
    const QString at96 = builder->IndexFile();
    Stop();
    AtSize(128);
    Run();
    Stop();
    WriteCounted("n.cnt", 2);
    AtSize(96);
    Run(true);
    SetComment("n.cnt", "later");
    Stop();
    SavedSecondsAgo(at96, 10);
    AtSize(128);
    Run();  // saved last, without the new picture
    Stop();
    // The 128 cache was just saved last but has no n.cnt, while the 96 cache is ten seconds older
    // and has it. The picture is new to this size, so its comment has to come from the older
    // cache.
    Run(true);
    EXPECT_EQ(Comment("n.cnt"), "later");
}

// Opening at a new size carries over the comments of the other size, here "at 128", while the
// window may already be editing entries. What was typed during the walk must win over what is
// carried over.
TEST_F(BuilderTest, ACommentTypedWhileTheFolderIsReadIsKept) {
    WriteCounted("a.cnt", 1);
    WriteCounted("b.cnt", 2);
    settings.val_wproc2 = 3;  // the walk waits while the window handles each announcement
    for (uint8_t usfir : {0, 1}) {
        SCOPED_TRACE(usfir);
        settings.flag_usfir = usfir;
        AtSize(128);
        Run();
        SetComment("a.cnt", "at 128");
        SetComment("b.cnt", "at 128");
        Stop();
        AtSize(96);
        // Runs in the window's handler while the builder waits for the answer, so each entry is
        // edited as soon as it is announced. The lock is still needed, as the list is shared with
        // the builder's thread.
        onThumb = [this](intptr_t d) {
            std::lock_guard lock(builder->ListLock());
            CFinfo* info = builder->InfoAt(int32_t(d));
            ASSERT_NE(info, nullptr);
            info->Info.SetCommentText("typed");
            info->Info.CommentColor = 0x123456;
        };
        Run();
        // Dropped before Stop, so that no late announcement changes a record again.
        onThumb = nullptr;
        for (const char* name : {"a.cnt", "b.cnt"}) {
            std::lock_guard lock(builder->ListLock());
            const FileInfoRecord& r = builder->InfoAt(builder->IndexOfName(name))->Info;
            EXPECT_EQ(r.CommentText(), "typed") << name;
            EXPECT_EQ(r.CommentColor, 0x123456) << name;
        }
        Stop();
        QDir(pics.Path() + "quimbo").removeRecursively();
        QDir(settings.DataDir).removeRecursively();
    }
}

// Combines a first build at a new size, which is abandoned when stopped, with long comments that
// such a build copies over. The copies must go along with the abandoned cache; the folder of the
// first size is the one that remains.
TEST_F(BuilderTest, StoppingTheFirstOpenAtANewSizeLeavesNoFolderInTheCentralStore) {
    settings.flag_usfir = 1;
    for (int i = 0; i < 40; ++i) WriteCounted(QStringLiteral("p%1.slw").arg(i), i);
    Run();
    for (int i = 0; i < 40; ++i) WriteLongComment(QStringLiteral("p%1.slw").arg(i));
    Stop();
    AtSize(96);
    slowLoadMs = 30;
    Start();
    ProcessMessagesUntil([this] { return !events.empty() && events.back().msg == WM_THUMBREADY; });
    Stop();
    EXPECT_EQ(QDir(settings.DataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"00000000"});
}

// Runs a tool; its output when it succeeded.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A tool that cannot be started, takes longer than 30 seconds, crashes or exits with a code
    // other than 0 gives no value. The output is trimmed because a device name printed by losetup
    // ends in a line break.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput().trimmed();
}

// A small ext4 image, attached to loop devices that it detaches again, mounted on one folder.
class LoopVolume {
public:
    // Mounting needs root, so for other users ok_ stays false and the test is skipped. The image
    // is 8 << 20 bytes, or 8 MiB, set by resizing the file before mkfs.ext4 formats it.
    LoopVolume(const QString& image, const QString& mountPoint) : image_(image), mountPoint_(mountPoint) {
        QDir().mkpath(mountPoint);
        QFile f(image);
        ok_ = geteuid() == 0 && f.open(QIODevice::WriteOnly) && f.resize(8 << 20) &&
              RunTool("mkfs.ext4", {"-q", "-F", image}).has_value();
    }
    // Unmounts first, as a loop device cannot be released while its file system is mounted, then
    // detaches the device of every attach.
    ~LoopVolume() {
        Unmount();
        for (const QString& d : devices_) RunTool("losetup", {"-d", d});
    }
    bool Ok() const { return ok_; }
    // Attaches the image to a free loop device, while those attached before stay taken, and mounts it.
    bool AttachAndMount() {
        const std::optional<QByteArray> device = RunTool("losetup", {"-f", "--show", image_});
        if (!device) return false;
        // Noted before the mount is tried, so the destructor detaches the device even when the
        // mount fails.
        devices_ << QString::fromUtf8(*device);
        mounted_ = RunTool("mount", {devices_.last(), mountPoint_}).has_value();
        return mounted_;
    }
    // Can be called again without effect, which lets a test unmount early and leave the rest to
    // the destructor.
    void Unmount() {
        if (mounted_) RunTool("umount", {mountPoint_});
        mounted_ = false;
    }

private:
    QString image_, mountPoint_;
    QStringList devices_;
    bool ok_ = false, mounted_ = false;
};

// Returns 0 when the path cannot be examined.
dev_t DeviceOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

TEST_F(BuilderTest, AFolderOnAVolumeMountedFromAnotherLoopDeviceKeepsItsCache) {
    LoopVolume volume(home.FilePath("volume.img"), home.Path() + "mount point");  // the mount table escapes the blank
    if (!volume.Ok() || !volume.AttachAndMount()) GTEST_SKIP() << "no loop device can be mounted here";
    settings.flag_usfir = 1;
    otherFolder = home.Path() + "mount point/pics";
    QDir().mkpath(otherFolder);
    QFile picture(otherFolder + "/a.cnt");
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(EncodeWithQt(RampImage(41, 30, 1), "BMP"));
    picture.close();
    Run();
    const QString index = builder->IndexFile();
    SetComment("a.cnt", "keep");
    // The builder has to be gone before the unmount, since files it holds open would keep the
    // volume busy.
    Stop();
    const dev_t before = DeviceOf(otherFolder);
    volume.Unmount();
    ASSERT_TRUE(volume.AttachAndMount());
    // Checks the premise: with the same device number, the test would prove nothing about
    // recognising the volume.
    ASSERT_NE(DeviceOf(otherFolder), before);
    Run();
    EXPECT_EQ(builder->IndexFile(), index);
    EXPECT_EQ(Comment("a.cnt"), "keep");
    Stop();
    // One folder in the store means that the second run created no cache beside the first.
    EXPECT_EQ(QDir(settings.DataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// A rebuild replaces the thumbnail and the picture's data but must leave the comment and its
// colour alone.
TEST_F(BuilderTest, RebuildCommandsKeepTheCommentFields) {
    WriteCounted("a.cnt", 1);
    WriteCounted("b.cnt", 2);
    Run();
    for (const char* name : {"a.cnt", "b.cnt"}) {
        std::lock_guard lock(builder->ListLock());
        CFinfo* info = builder->InfoAt(builder->IndexOfName(name));
        info->Info.SetCommentText(name);
        info->Info.CommentColor = 0x123456;
    }
    const int32_t oldA = builder->ThumbOffsetAt(builder->IndexOfName("a.cnt"));
    countedLoads = 0;
    // tcRereadFile takes a full path, tcRereadList the names within the folder. Together they load
    // 1 + 2 = 3 pictures, because gone.cnt is not in the list and is passed over.
    Command(TThreadCommand::tcRereadFile, {pics.FilePath("a.cnt")});
    Command(TThreadCommand::tcRereadList, {"a.cnt", "b.cnt", "gone.cnt"});
    EXPECT_EQ(countedLoads, 3);
    for (const char* name : {"a.cnt", "b.cnt"}) {
        std::lock_guard lock(builder->ListLock());
        const CFinfo* info = builder->InfoAt(builder->IndexOfName(name));
        EXPECT_EQ(info->Info.CommentText(), QString(name));
        EXPECT_EQ(info->Info.CommentColor, 0x123456);
    }
    // A rebuilt thumbnail is appended to the data file and not written over the old one, so its
    // offset grows.
    EXPECT_GT(builder->ThumbOffsetAt(builder->IndexOfName("a.cnt")), oldA);
    EXPECT_EQ(builder->EntryCount(), 2);

    events.clear();
    Command(TThreadCommand::tcRereadList, {});  // an empty list: done without a report
    EXPECT_TRUE(events.empty());
}

// wproc1 chooses how status reports travel and wproc2 how thumbnails are announced; the expected
// events are those of a folder with two files.
struct ModeCase {
    int wproc1, wproc2;
    std::vector<Event> expected;  // for two files
};

// The numbers are the TThreadStatus codes as Handle records them. Thumb0 and Thumb1 carry display
// numbers, and Draw and Count are the two direct callbacks.
const Event Open{WM_THREADSTATUS, 6}, Close{WM_THREADSTATUS, 8}, Total{WM_THREADSTATUS, 5},
    Ready{WM_THREADSTATUS, 4}, Thumb0{WM_THUMBREADY, 0}, Thumb1{WM_THUMBREADY, 1}, Progress{WM_THREADSTATUS, 7},
    Shown{WM_THREADSTATUS, 9}, Draw{0, 1}, Count{0, 2};

TEST_F(BuilderTest, ReportsArriveInOrderInEveryMode) {
    WriteCounted("a.cnt", 1);
    WriteCounted("b.cnt", 2);
    // With wproc2 at 3 or 4 each file is announced by WM_THUMBREADY, with 5 by the two callbacks,
    // and with 0 by a pair of status reports. Open, Close, Total and Ready frame them in each
    // case.
    const std::vector<ModeCase> cases = {
        {1, 3, {Open, Thumb0, Thumb1, Close, Total, Ready}},
        {0, 3, {Open, Thumb0, Thumb1, Close, Total, Ready}},
        {2, 3, {Open, Thumb0, Thumb1, Close, Total, Ready}},
        {3, 3, {Open, Thumb0, Thumb1, Close, Total, Ready}},
        {4, 3, {Open, Thumb0, Thumb1, Close, Total, Ready}},
        {5, 3, {Open, Thumb0, Thumb1, Close, Total, Ready}},
        {1, 4, {Open, Thumb0, Thumb1, Close, Total, Ready}},
        {1, 5, {Open, Draw, Count, Draw, Count, Close, Total, Ready}},
        {1, 0, {Open, Progress, Shown, Progress, Shown, Close, Total, Ready}},
        {5, 0, {Open, Progress, Shown, Progress, Shown, Close, Total, Ready}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "wproc1 " << c.wproc1 << " wproc2 " << c.wproc2);
        settings.val_wproc1 = c.wproc1;
        settings.val_wproc2 = c.wproc2;
        Run();
        // A sent ready report can overtake posted announcements, so the queue is emptied before
        // the events are compared.
        ProcessMessages();
        // Sent messages and synchronised calls are served before posted ones, so only reports that
        // travel the same way keep their order among each other.
        const bool sentStatus = c.wproc1 == 0 || c.wproc1 == 1 || c.wproc1 == 4;
        // A wproc2 other than 3, 4 or 5 uses the way of the status reports. For {5, 0} both ways
        // are posted, so the whole sequence is compared. For {1, 4} the status is sent and the
        // thumbnails are posted, so each kind of message is compared by itself.
        const bool sentThumbs = c.wproc2 == 3 || c.wproc2 == 5 || (c.wproc2 != 4 && sentStatus);
        if (sentStatus == sentThumbs) {
            EXPECT_EQ(events, c.expected);
        } else {
            const auto only = [](const std::vector<Event>& all, unsigned msg) {
                std::vector<Event> some;
                std::copy_if(all.begin(), all.end(), std::back_inserter(some), [&](const Event& e) { return e.msg == msg; });
                return some;
            };
            for (unsigned msg : {0u, WM_THUMBREADY, WM_THREADSTATUS}) EXPECT_EQ(only(events, msg), only(c.expected, msg));
        }
        Stop();
        QDir(pics.Path() + "quimbo").removeRecursively();
    }
}

// A first walk that is cut off leaves no cache at all, unlike an interrupted refresh, which has
// earlier entries to preserve and saves them.
TEST_F(BuilderTest, StoppingDuringTheFirstWalkDeletesTheCacheAndLeavesNoWorkFile) {
    for (int i = 0; i < 60; ++i) WriteCounted(QStringLiteral("p%1.slw").arg(i), i);
    slowLoadMs = 30;
    Start();
    ProcessMessagesUntil([this] { return !events.empty() && events.back().msg == WM_THUMBREADY; });
    Stop();
    EXPECT_LT(countedLoads, 60);
    EXPECT_FALSE(QFileInfo::exists(pics.Path() + "quimbo/quimbo.000"));
    EXPECT_FALSE(QFileInfo::exists(pics.Path() + "quimbo/quimbo.000D"));
    EXPECT_TRUE(WorkFiles().isEmpty());
}

// One long scenario: a small cache is built, a refresh with very slow pictures is paused, resumed
// and stopped, another folder is built in between, and a last refresh completes the first.
TEST_F(BuilderTest, PauseStopAndFolderChangeReachDecodesInProgressAndKeepTheCacheValid) {
    for (int i = 0; i < 5; ++i) Touch(WriteCounted(QStringLiteral("a%1.cnt").arg(i), i), 100);
    Run();
    Stop();
    // Pictures that decode until the builder stops.
    constexpr int SlowFiles = 30;
    for (int i = 0; i < SlowFiles; ++i) WriteCounted(QStringLiteral("p%1.slw").arg(i), i);
    // About 17 minutes a picture, far longer than the test may take, so each wait below ends
    // through the builder's reaction and not because a decode finished.
    slowLoadMs = 1000000;
    CountedBitmap::ResetCounts();
    Start(true);
    ProcessMessagesUntil([] { return CountedBitmap::Active > 0; });
    builder->Suspend();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // each decode reaches its next gate
    // GatePasses grows while decodes run past their checkpoints. No growth over 100 ms means that
    // the decodes themselves stand still, not just the walk.
    const int passes = CountedBitmap::GatePasses;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(CountedBitmap::GatePasses, passes);  // a pause holds the decodes too
    builder->Resume();
    // Every worker goes on with a decode of its own; then the stop.
    const int workers = std::min(SlowFiles, ThumbPipeline::DefaultWorkers());
    // Waits until all workers are busy. With 8 workers, 22 of the 30 pictures are still queued,
    // and the load count taken next must not rise during the stop.
    ProcessMessagesUntil([workers] { return CountedBitmap::Active == workers; });
    const int started = CountedBitmap::Loads;
    Stop();  // returns though every decode would take forever
    EXPECT_EQ(CountedBitmap::Active, 0);
    EXPECT_EQ(CountedBitmap::Loads, started);  // and no queued file is started for it
    EXPECT_TRUE(WorkFiles().isEmpty());

    // The interrupted refresh saved a valid cache holding the built entries.
    const CacheIndexData index = ReadIndex(pics.Path() + "quimbo/quimbo.000");
    int built = 0;
    // The slow pictures may be listed without a thumbnail, so just the five that were built before
    // the refresh are counted.
    for (size_t k = 0; k < index.Names.size(); ++k)
        if (index.Names[k].startsWith('a')) built += index.Records[k].ThumbOffset >= 0 ? 1 : 0;
    EXPECT_EQ(built, 5);

    // A folder change: the next builder, of another folder, starts at once and finishes.
    TestFolder other;
    other.Write("b.cnt", EncodeWithQt(RampImage(20, 10, 1), "BMP"));
    otherFolder = other.Path();
    slowLoadMs = 0;
    Run();
    EXPECT_EQ(builder->EntryCount(), 1);
    Stop();
    // Sends the next Start back to the pics folder.
    otherFolder.clear();

    Run(true);  // a refresh builds the rest
    // Five pictures of the first build and 30 slow ones.
    EXPECT_EQ(builder->EntryCount(), 35);
}

TEST_F(BuilderTest, AStopReachesARebuildInProgress) {
    WriteCounted("a.slw", 1);
    Run();
    slowLoadMs = 1000000;
    CountedBitmap::ResetCounts();
    // Command would wait for the end of the rebuild, which is not to come here, so the fields are
    // set directly, again with the path before the command.
    builder->CommandPath = pics.FilePath("a.slw");
    builder->Command = TThreadCommand::tcRereadFile;
    ProcessMessagesUntil([] { return CountedBitmap::Active > 0; });
    Stop();  // returns though the rebuild would take forever
    EXPECT_EQ(CountedBitmap::Active, 0);
    const CacheIndexData index = ReadIndex(pics.Path() + "quimbo/quimbo.000");
    ASSERT_EQ(index.Records.size(), 1u);
    EXPECT_GE(index.Records[0].ThumbOffset, 0);  // the entry keeps its thumbnail
}

// The builder's thread is in a send that nobody answers while this thread enters Stop. If Stop
// merely waited for the thread, each would wait for the other.
TEST_F(BuilderTest, StoppingWhileBlockedInAnUnansweredSendFinishesAndSaves) {
    WriteCounted("a.cnt", 1);
    Start();
    // Nobody handles messages: the builder sits in its first send until the stop serves it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Stop();
    EXPECT_TRUE(WorkFiles().isEmpty());

    Run();  // an idle builder saves its index when stopped
    Stop();
    EXPECT_TRUE(QFileInfo::exists(pics.Path() + "quimbo/quimbo.000"));
}

TEST_F(BuilderTest, BuildsThumbnailsOfPlugInFormats) {
    // Declared before the host and so removed after it: the plug-in file stays in place as long as
    // the host exists.
    TestFolder app;
    InstallSpi(app, "tstin", "tstin.spi");
    InitializeSPIBitmaps();
    TestSPIHost host(app.Path());
    // The plug-in has to be loaded before the run, so that its extension is known when the walk
    // meets pic.tst.
    host.Loaded();
    pics.Write("pic.tst", TstPicture(40, 20));
    Run();
    // Held to the end of the test body and released before TearDown stops the builder.
    std::lock_guard lock(builder->ListLock());
    const CFinfo* info = builder->InfoAt(0);
    ASSERT_NE(info, nullptr);
    EXPECT_GE(info->Info.ThumbOffset, 0);
    EXPECT_EQ(info->Info.ImageWidth, 40);
    EXPECT_EQ(info->Info.ImageHeight, 20);
    FinalizeSPIBitmaps();
}

TEST_F(BuilderTest, AStopReachesASlowPlugInAndWaitsForNoQueuedFile) {
    TestFolder app;
    InstallSpi(app, "tstslow", "tstslow.spi");  // 20 ms a row: 10 s a picture
    InitializeSPIBitmaps();
    TestSPIHost host(app.Path());
    host.Loaded();
    // The plug-in exports a function that returns its own counters, so the test can see calls made
    // inside it. The pointer leads into the loaded library and is of use only while that stays
    // loaded.
    const TstProbe* probe = reinterpret_cast<TstProbeEntry>(static_cast<TInSPI*>(host.Items(0))->GetEntry("GetTstProbe"))();
    for (int i = 0; i < 6; ++i) pics.Write(QStringLiteral("p%1.tst").arg(i), TstPicture(10, 500));
    Start();
    ProcessMessagesUntil([&] { return probe->calls > 0; });  // a picture is being decoded
    const auto start = std::chrono::steady_clock::now();
    Stop();
    // A picture of 500 rows at 20 ms a row takes 10 seconds. Staying below 5 means that the stop
    // interrupted the picture in progress and began none of the others.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // not one picture's load
    FinalizeSPIBitmaps();
}

// A window waits for the ready report whether or not the build worked. The error must therefore be
// kept for RunError while the closing reports still arrive; otherwise Run would never return.
TEST_F(BuilderTest, AFailedRunStillEndsItsInitialPhase) {
    WriteCounted("a.cnt", 1);
    CompanionLibClose();  // no work-file names can be had
    Run();
    // Opened again before the first check, because a failed ASSERT leaves the test at once and the
    // suite shares the library.
    CompanionLibOpen(QStringLiteral(QUIMBO_BIN_DIR "/QUIMBO1D.DLL"));
    EXPECT_EQ(builder->ScanComplete, 1);
    EXPECT_EQ(builder->ShownCount(), 0);
    ASSERT_TRUE(builder->RunError());
    try {
        std::rethrow_exception(builder->RunError());
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "DLL not found");
    }
    Stop();
    EXPECT_FALSE(QFileInfo::exists(pics.Path() + "quimbo/quimbo.000"));
}

TEST_F(BuilderTest, PolledReportsWaitUntilTheWindowHandlesThem) {
    WriteCounted("a.cnt", 1);
    settings.val_wproc1 = 2;
    handleReports = false;  // the window only polls
    Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Nobody takes the report, so the builder holds at its first one instead of overwriting it
    // with the next.
    EXPECT_EQ(builder->StatusCode.load(), TThreadStatus::tsOpenProgress);
    handleReports = true;
    // Both the window's handler and this poll can take a report, and whichever comes second gets
    // tsNone. The wait looks at the builder's own Ready because the poll may take the last report,
    // and then the fixture's flag is never set.
    ProcessMessagesUntil([this] {
        const TThreadStatus code = builder->TakeReport(0);
        if (code != TThreadStatus::tsNone) builder->ReportHandled(code);
        return builder->Ready == 1;
    });
}

TEST_F(BuilderTest, ReadsWhileTheBuilderAppendsReturnTheBytesWritten) {
    for (int i = 0; i < 12; ++i) WriteCounted(QStringLiteral("p%1.cnt").arg(i), i);
    // Both storage settings are tried. With 0 the data file holds the plain bitmap bytes, which is
    // what the comparison with the raw file below relies on.
    for (int32_t cgrp : {0, 2}) {
        SCOPED_TRACE(cgrp);
        settings.val_cgrp = cgrp;
        settings.val_wproc2 = 4;  // posted: the builder appends on while the window reads
        std::vector<std::pair<int32_t, std::vector<uint8_t>>> reads;
        onThumb = [&](intptr_t d) {
            int32_t offset, compression;
            {
                // The lock covers just the copying of the two numbers; the read itself is made
                // without it, so the list is not blocked during file access.
                std::lock_guard lock(builder->ListLock());
                const CFinfo* info = builder->InfoAt(int32_t(d));
                offset = info->Info.ThumbOffset;
                compression = info->Info.Compression;
            }
            // A read may be refused for the moment, and then messages are pumped before the next
            // try. That can deliver another announcement and enter this function again, so the
            // offset, the compression and the buffer are locals and the result is stored only at
            // the end.
            std::vector<uint8_t> bytes;
            while (!builder->TryReadThumbnail(offset, compression, bytes)) ProcessMessages();
            reads.emplace_back(offset, bytes);
        };
        Run();
        // Posted announcements may arrive after the ready report, so the reads are counted.
        ProcessMessagesUntil([&] { return reads.size() == 12; });
        Stop();
        // The hook refers to reads, which ends with this round of the loop.
        onThumb = nullptr;
        for (const auto& [offset, bytes] : reads) {
            // Whichever way the thumbnail is stored, the caller gets a complete BMP of full size.
            ASSERT_EQ(bytes.size(), size_t(ThumbBmpBytes));
            Bitmap b;
            MemoryStream m(bytes);
            b.LoadFromStream(m);
            EXPECT_EQ(b.Width(), 128);
        }
        if (cgrp == 0) {
            QFile f(pics.Path() + "quimbo/quimbo.000D");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray all = f.readAll();
            for (const auto& [offset, bytes] : reads)
                EXPECT_EQ(all.mid(offset, ThumbBmpBytes), QByteArray(reinterpret_cast<const char*>(bytes.data()), ThumbBmpBytes));
        }
        QDir(pics.Path() + "quimbo").removeRecursively();
    }
}

TEST_F(BuilderTest, DamagedCachesFromOutsideAreNotAdopted) {
    WriteCounted("a.cnt", 1);
    Run();
    Stop();
    const QString index = pics.Path() + "quimbo/quimbo.000";
    const QByteArray good = pics.Read("quimbo/quimbo.000");
    const QByteArray data = pics.Read("quimbo/quimbo.000D");
    // Position of the first byte behind the header, with four bytes before the header. Another
    // four lie before the first name, so names + 4 is where "a.cnt" begins; "../cn" has the same
    // five letters' length, and nothing behind it shifts.
    const qsizetype names = 4 + CacheHeader::Size;
    // A damaged cache of this folder (its header matches) is taken back and built anew in its
    // place; one that is not this folder's is left as it was.
    const struct {
        const char* name;
        QByteArray bytes;
        // True when the header still identifies this folder and size, so the builder may reuse the
        // file names. Otherwise the file is left alone and the new cache takes the next number,
        // .001.
        bool ours;
    } cases[] = {
        {"wrong magic", QByteArray(good).replace("QUIMBO_A001", "QUIMBO_B001"), false},
        {"cut", good.left(good.size() - 10), true},
        {"name with a slash", QByteArray(good).replace(names + 4, 5, "../cn"), true},
        {"size 0", QByteArray(good).replace(4 + 16, 4, QByteArray(4, '\0')), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(pics.Path() + "quimbo").removeRecursively();
        QDir().mkpath(pics.Path() + "quimbo");
        pics.Write("quimbo/quimbo.000", c.bytes);
        pics.Write("quimbo/quimbo.000D", data);
        countedLoads = 0;
        Run();
        EXPECT_EQ(countedLoads, 1);  // built anew
        EXPECT_EQ(builder->IndexFile(), pics.Path() + (c.ours ? "quimbo/quimbo.000" : "quimbo/quimbo.001"));
        Stop();
        if (c.ours) {
            // Nothing of the rejected cache is left beside the new pair.
            EXPECT_EQ(QDir(pics.Path() + "quimbo").entryList(QDir::Files), (QStringList{"quimbo.000", "quimbo.000D"}));
            EXPECT_NO_THROW(ReadIndex(pics.Path() + "quimbo/quimbo.000"));
        } else {
            EXPECT_EQ(pics.Read("quimbo/quimbo.000"), c.bytes);
        }
    }
}

// The save must not damage what it replaces: an index cut short would cost every comment,
// including those saved long ago.
TEST_F(BuilderTest, AnIndexThatCannotBeWrittenWholeKeepsTheOldCacheAndIsReported) {
    WriteCounted("a.cnt", 1);
    WriteCounted("b.cnt", 2);
    Run();
    {
        std::lock_guard lock(builder->ListLock());
        builder->InfoAt(0)->Info.SetCommentText(QStringLiteral("残す"));
    }
    Stop();
    const QByteArray index = pics.Read("quimbo/quimbo.000");
    const QByteArray data = pics.Read("quimbo/quimbo.000D");

    Run();
    {
        std::lock_guard lock(builder->ListLock());
        builder->InfoAt(1)->Info.SetCommentText(QStringLiteral("新しい"));
    }
    // The fixture's Stop would destroy the builder and its error, so the builder is stopped
    // through this pointer and released after the check.
    auto* b = builder.get();
    {
        const FileSizeLimit full(rlim_t(index.size() - 1));  // the new index would be cut short
        b->Stop();
    }
    EXPECT_FALSE(RunErrorText(*b).isEmpty());
    builder.reset();
    // The old index is intact to the byte, so the failed save went to another file first; the
    // listing below shows that this file was removed too.
    EXPECT_EQ(pics.Read("quimbo/quimbo.000"), index);
    EXPECT_EQ(pics.Read("quimbo/quimbo.000D"), data);
    EXPECT_EQ(QDir(pics.Path() + "quimbo").entryList(QDir::Files), (QStringList{"quimbo.000", "quimbo.000D"}));
}

TEST_F(BuilderTest, ANewCacheThatCannotBeSavedLeavesNothingAndIsTheRunsError) {
    WriteCounted("a.cnt", 1);
    Run();
    auto* b = builder.get();
    {
        // The limit starts after the build, so the thumbnails are already written and it is the
        // first save of the index that fails. A data file without an index is of no use, so both
        // have to go.
        const FileSizeLimit full(100);
        b->Stop();
    }
    EXPECT_FALSE(RunErrorText(*b).isEmpty());
    EXPECT_TRUE(QDir(pics.Path() + "quimbo").entryList(QDir::Files).isEmpty());
}

// The window draws its cells under the list lock: the builder copies no file while it holds it.
TEST_F(BuilderTest, TheLongCommentsOfAnotherSizeAreCopiedWithTheListFree) {
    settings.flag_usfir = 1;
    WriteCounted("a.cnt", 1);
    Run();
    const QString comment = WriteLongComment("a.cnt");
    Stop();
    // A lease on the comment holds the builder's copy at its open until the test lets it go.
    const auto savedSigio = std::signal(SIGIO, SIG_IGN);
    const int fd = ::open(QFile::encodeName(comment).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A write lease is granted only while nobody else has the file open. From then on, another
    // open of the file blocks until the lease is given up.
    if (fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
        ::close(fd);
        std::signal(SIGIO, savedSigio);
        GTEST_SKIP() << "no lease can be taken here";
    }
    AtSize(96);
    Start();
    // The reported lease type changes once an open is waiting for the release, so this wait ends
    // when the builder is inside its copy.
    ProcessMessagesUntil([fd] { return fcntl(fd, F_GETLEASE) != F_WRLCK; });
    // Succeeds at this moment only if the builder does not hold the list lock while it copies.
    const bool listFree = builder->ListLock().try_lock();
    if (listFree) builder->ListLock().unlock();
    // Lets the copy continue. The check of listFree comes after the build, so a failure cannot
    // leave the builder blocked.
    fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    std::signal(SIGIO, savedSigio);
    ProcessMessagesUntil([this] { return ready.load(); });
    EXPECT_TRUE(listFree);
    QFile copy(builder->GetCacheDir() + "/a.cnt.qd1");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "long");
}

// A cache made in this run is deleted when its first save fails, but here tcSaveIndex has already
// put a good index on disk. From then on a failed save must leave it alone.
TEST_F(BuilderTest, AnIndexSavedBeforeTheCloseOutlivesAFailedSaveAtTheEnd) {
    WriteCounted("a.cnt", 1);
    Run();
    SetComment("a.cnt", "saved");
    Command(TThreadCommand::tcSaveIndex, {});
    // The basis of the test: the explicit save has to succeed before the limit is set.
    ASSERT_FALSE(builder->SaveError());
    const QByteArray index = pics.Read("quimbo/quimbo.000");
    auto* b = builder.get();
    {
        const FileSizeLimit full(rlim_t(index.size() - 1));
        b->Stop();
    }
    EXPECT_FALSE(RunErrorText(*b).isEmpty());
    EXPECT_EQ(pics.Read("quimbo/quimbo.000"), index);
    EXPECT_TRUE(QFileInfo::exists(pics.FilePath("quimbo/quimbo.000D")));
}

// The comment file may leave its old place only once the new cache is saved. If that save fails,
// the file would otherwise belong to no cache.
TEST_F(BuilderTest, ALongCommentStaysWhereItWasWhenTheCacheItMovesToCannotBeSaved) {
    settings.flag_usfir = 1;
    WriteCounted("m.cnt", 1);
    const QString comment = home.Write("from/m.cnt.qd1", "long");
    MovedEntry m{"m.cnt", {}, comment};
    m.Record.SetCommentText("moved");
    {
        const FileSizeLimit full(100);
        // No thread is involved here, so the failure reaches the caller as an exception and not
        // through RunError.
        EXPECT_THROW(DReadThread(pics.Path(), 0, settings).TakeMovedEntries({m}), Exception);
    }
    EXPECT_TRUE(QFileInfo::exists(comment));
    EXPECT_TRUE(QDir(settings.DataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// Makes a file whose name is the raw bytes given, as other systems leave them on a disk.
void WriteRawName(const QString& folder, const QByteArray& name, const QByteArray& bytes) {
    // Goes through the system call because a QString cannot carry bytes that are not valid UTF-8.
    const int fd = ::open((QFile::encodeName(folder) + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// Names that do not read as text, which QDir cannot remove.
void RemoveRawNames(const QString& folder) {
    const QByteArray dir = QFile::encodeName(folder);
    // A folder that cannot be opened gives a null pointer, and the loop then ends at once. A name
    // is removed when decoding and encoding it again does not give the same bytes, which is the
    // case for "bad\xFF\xFE.cnt".
    DIR* d = opendir(dir.constData());
    while (const dirent* e = d ? readdir(d) : nullptr)
        if (QFile::encodeName(QFile::decodeName(e->d_name)) != e->d_name) ::unlink((dir + e->d_name).constData());
    if (d) closedir(d);
}

void MakeFifo(const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); }

// A reader blocked on a FIFO gets its end, so a hung build can still be stopped.
void ReleaseFifos(const QString& folder) {
    // QDir::System is the filter that lists FIFOs.
    for (const QString& name : QDir(folder).entryList(QDir::System)) {
        // With O_NONBLOCK, opening a FIFO for writing fails when nobody reads it instead of
        // waiting. Where a reader is blocked, the open succeeds and the close that follows gives
        // it the end of the file.
        const int fd = ::open(QFile::encodeName(folder + name).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
}

// A BMP whose header claims width x height pixels, with hardly any behind it.
QByteArray HugeBmpHeader(int32_t width, int32_t height) {
    QByteArray b = EncodeWithQt(RampImage(4, 4), "BMP").left(200);
    // Writes a 32-bit number with the lowest byte first, as BMP headers have it: 30000 is 0x7530
    // and becomes 30 75 00 00. The width is at byte 18 and the height at byte 22.
    const auto put = [&b](int at, int32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char(uint32_t(v) >> (8 * i));
    };
    put(18, width);
    put(22, height);
    return b;
}

// Either function may be left empty: before prepares the folder, during interferes once the walk
// has listed its files.
struct HostileCase {
    const char* name;
    std::function<void(TestFolder&)> before;       // laid into the folder before the build
    std::function<void(TestFolder&, const QString&)> during;  // done to the last file the walk lists, mid-build
    int extraEntries;  // entries beyond the plain pictures
    int skippedNames = 0;  // names the walk cannot list, counted for the window
};

// Each ends with the folder ready, a cache that reads back whole, and a builder that still serves
// a command and stops.
TEST_F(BuilderTest, HostileFolderContentsEndWithAValidCacheAndNoHang) {
    const QByteArray jpeg = EncodeJpeg(RampImage(64, 48), JpegKind::Baseline);
    QByteArray hugeJpeg = jpeg;
    // FF C0 starts the frame header of a baseline JPEG. Behind the marker come two bytes of length
    // and one of precision, so the height is at +5 and +6 and the width at +7 and +8.
    const qsizetype sof = hugeJpeg.indexOf("\xFF\xC0");
    hugeJpeg[sof + 5] = hugeJpeg[sof + 6] = hugeJpeg[sof + 7] = hugeJpeg[sof + 8] = char(0xFF);  // 65535 x 65535
    // What is no regular file, such as a FIFO, a device or a circle of links, becomes no entry.
    // Unreadable, empty or oversized files do become entries. Names that cannot be stored are
    // counted as skipped.
    const std::vector<HostileCase> cases = {
        {"fifo", [](TestFolder& f) { MakeFifo(f.FilePath("pipe.cnt")); }, {}, 0},
        {"device", [](TestFolder& f) { QFile::link("/dev/zero", f.FilePath("zero.cnt")); }, {}, 0},
        {"link loop",
         [](TestFolder& f) {
             QFile::link(f.FilePath("loop2.cnt"), f.FilePath("loop1.cnt"));
             QFile::link(f.FilePath("loop1.cnt"), f.FilePath("loop2.cnt"));
         },
         {}, 0},
        {"unreadable", [](TestFolder& f) { QFile(f.Write("locked.cnt", "x")).setPermissions({}); }, {}, 1},
        {"vanishing", {}, [](TestFolder&, const QString& last) { QFile::remove(last); }, 0},
        {"growing", {},
         [](TestFolder&, const QString& last) {
             // The file becomes 1 MiB longer than it was when the walk listed it.
             QFile f(last);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(QByteArray(1 << 20, 'x'));
         },
         0},
        {"swapped for a fifo", {},
         [](TestFolder&, const QString& last) {
             QFile::remove(last);
             MakeFifo(last);
         },
         0},
        {"not UTF-8", [](TestFolder& f) { WriteRawName(f.Path(), "bad\xFF\xFE.cnt", "x"); }, {}, 0, 1},
        {"tab and CR", [](TestFolder& f) {
             f.Write("tab\there.cnt", "x");
             f.Write("cr\rhere.cnt", "x");
         },
         {}, 0, 2},
        {"empty picture", [](TestFolder& f) { f.Write("empty.cnt", QByteArray()); }, {}, 1},
        {"huge sizes", [&](TestFolder& f) {
             // 30000 x 30000 is 900 million pixels. At three bytes a pixel, a single row of 1 <<
             // 30 pixels takes 3221225472 bytes, more than a signed 32-bit number can hold.
             f.Write("huge.cnt", HugeBmpHeader(30000, 30000));
             f.Write("wide.cnt", HugeBmpHeader(1 << 30, 1));
             f.Write("within.cnt", HugeBmpHeader(18000, 18000));  // allowed, but its pixels are not there
             f.Write("huge.jpg", hugeJpeg);
         },
         {}, 4},
    };
    // Without the icon, files that are no pictures get no thumbnail, so the count of offsets below
    // counts real pictures.
    settings.val_nitviw = 0;
    constexpr int Plain = 40;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        for (int i = 0; i < Plain; ++i)
            folder.Write(QStringLiteral("p%1.cnt").arg(i), EncodeWithQt(RampImage(40 + i, 30, i), "BMP"));
        if (c.before) c.before(folder);
        // Lists the folder with the walk's own function to learn which file comes last, as that
        // one is the least likely to have been read when the first announcement arrives.
        const std::vector<FolderEntry> walk = ListFolderFiles(folder.Path());
        const QString last = folder.FilePath(walk.back().Name);
        bool done = false;
        // Interferes at the first announcement and not again, whatever follows.
        onThumb = [&](intptr_t) {
            if (c.during && !done) c.during(folder, last);
            done = true;
        };
        ready = false;
        events.clear();
        builder = std::make_unique<DReadThread>(folder.Path(), window, settings);
        builder->Resume();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        ProcessMessagesUntil([&] { return ready || std::chrono::steady_clock::now() > deadline; });
        // Done before the ASSERT, because TearDown would otherwise wait for a worker that is stuck
        // on a FIFO.
        if (!ready) ReleaseFifos(folder.Path());
        ASSERT_TRUE(ready) << "the build hung";
        EXPECT_EQ(builder->EntryCount(), Plain + c.extraEntries);
        EXPECT_EQ(builder->SkippedNameCount(), c.skippedNames);
        Command(TThreadCommand::tcRereadFile, {folder.FilePath("p0.cnt")});
        const QString index = builder->IndexFile();
        Stop();
        onThumb = nullptr;
        const CacheIndexData data = ReadIndex(index);
        EXPECT_EQ(int(data.Names.size()), Plain + c.extraEntries);
        int built = 0;
        for (const FileInfoRecord& r : data.Records) built += r.ThumbOffset >= 0 ? 1 : 0;
        // One less than the plain pictures, as the file that is removed, extended or swapped
        // during the build may lose its thumbnail.
        EXPECT_GE(built, Plain - 1);
        // The test folder's own clean-up could not delete these names.
        RemoveRawNames(folder.Path());
    }
}

// What a build killed mid-way leaves: work files, a data file without its index, a save cut short.
TEST_F(BuilderTest, LeftoversOfAKilledBuildAreTakenBack) {
    WriteCounted("a.cnt", 1);
    for (uint8_t usfir : {0, 1}) {
        SCOPED_TRACE(usfir);
        settings.flag_usfir = usfir;
        const QString place = usfir ? settings.DataDir + "00000000/" : pics.Path() + "quimbo/";
        QDir().mkpath(place);
        QDir().mkpath(settings.WorkDir);
        // An empty data file without an index, as when the process dies before its first save.
        QFile(place + "quimbo.000D").open(QIODevice::WriteOnly);
        QFile(place + "quimbo.000.x1Y2z3").open(QIODevice::WriteOnly);  // an index save cut short
        home.Write("wrk/qmb-Ab12Cd", QByteArray());
        home.Write("wrk/qmb-Zz9yX8", QByteArray());
        Run();
        // The leftovers are cleared and their number is used again; were they respected as a cache
        // in use, this would be quimbo.001.
        EXPECT_EQ(builder->IndexFile(), place + "quimbo.000");
        Stop();
        EXPECT_TRUE(WorkFiles().isEmpty());
        EXPECT_EQ(QDir(place).entryList(QDir::Files), (QStringList{"quimbo.000", "quimbo.000D"}));
        // The count equals usfir: no folder in the store for a cache in the picture folder, one
        // for the central cache.
        EXPECT_EQ(QDir(settings.DataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), usfir);
        QDir(place).removeRecursively();
    }
}

// On disk this looks just like a leftover, a data file without an index. The lock held by its
// writer is what tells the two apart, so the builder moves on to .001.
TEST_F(BuilderTest, ADataFileInUseByAnotherBuildIsNoLeftover) {
    WriteCounted("a.cnt", 1);
    QDir().mkpath(pics.Path() + "quimbo");
    FileStream other(pics.Path() + "quimbo/quimbo.000D", FileMode::Create);
    ASSERT_TRUE(other.TryLock());
    Run();
    EXPECT_EQ(builder->IndexFile(), pics.Path() + "quimbo/quimbo.001");
}

// A folder the builder can read but not write while this stands: read-only permissions, or for
// root (whom permissions do not stop) a read-only bind mount seen by this thread and the threads it
// starts only.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& dir) : dir_(QFile::encodeName(dir)) {
        if (geteuid() != 0) {
            QFile(dir).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
            ok_ = true;
            return;
        }
        // The mount namespace is made private to this thread first, so the mounts do not spread to
        // the rest of the system. The folder is then bound onto itself, giving a mount that can be
        // made read-only by itself. Threads inherit the namespace when they start, so the builder
        // must be created after this object.
        ok_ = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              mount(dir_.constData(), dir_.constData(), nullptr, MS_BIND, nullptr) == 0;
        // Kept apart from ok_, because the bind mount has to be undone even when the change to
        // read-only fails.
        mounted_ = ok_;
        ok_ = ok_ && mount(nullptr, dir_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder() {
        if (mounted_) umount(dir_.constData());
        // Gives the write permission back, without which the folder's content could not be
        // deleted.
        if (geteuid() != 0) QFile(QFile::decodeName(dir_)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool Ok() const { return ok_; }

private:
    QByteArray dir_;
    bool ok_ = false;
    bool mounted_ = false;
};

TEST_F(BuilderTest, AnInFolderCacheThatCannotBeWrittenMakesWayForTheCentralStore) {
    WriteCounted("a.cnt", 1);
    Run();
    Stop();
    const QByteArray index = pics.Read("quimbo/quimbo.000");
    const ReadOnlyFolder readOnly(pics.Path() + "quimbo");
    if (!readOnly.Ok()) GTEST_SKIP() << "no read-only folder can be made here";
    // The first run creates the central cache and the second one adopts it. In both, the unusable
    // cache in the folder must be passed over without counting as an error.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Run();
        EXPECT_EQ(builder->IndexFile(), settings.DataDir + "00000000/quimbo.000");  // made, then adopted
        EXPECT_EQ(builder->EntryCount(), 1);
        auto* b = builder.get();
        b->Stop();
        EXPECT_TRUE(RunErrorText(*b).isEmpty()) << qPrintable(RunErrorText(*b));
        builder.reset();
    }
    EXPECT_EQ(pics.Read("quimbo/quimbo.000"), index);
}

// Garbage where the thumbnails should be: the index is adopted with every comment, thumbnails that
// do not read have none, and the next refresh builds them again.
TEST_F(BuilderTest, ThumbnailsThatDoNotReadAreBuiltAgainByTheNextRefresh) {
    for (int32_t cgrp : {0, 2}) {
        SCOPED_TRACE(cgrp);
        settings.val_cgrp = cgrp;
        WriteCounted("a.cnt", 1);
        WriteCounted("b.cnt", 2);
        Run();
        for (const char* name : {"a.cnt", "b.cnt"}) {
            std::lock_guard lock(builder->ListLock());
            builder->InfoAt(builder->IndexOfName(name))->Info.SetCommentText(name);
        }
        // Which picture was stored first depends on the run, so it is found by its offset of 0.
        const QString first = builder->ThumbOffsetAt(builder->IndexOfName("a.cnt")) == 0 ? "a.cnt" : "b.cnt";
        const QString second = first == "a.cnt" ? "b.cnt" : "a.cnt";
        Stop();
        const QByteArray data = pics.Read("quimbo/quimbo.000D");
        // The first thumbnail's first bytes still read, the rest is garbage; the second one is
        // garbage from its first byte, and the file is cut short.
        QByteArray garbage(data.size() - 100, char(0x5A));
        garbage.replace(0, 20, data.left(20));
        pics.Write("quimbo/quimbo.000D", garbage);

        Run();
        EXPECT_EQ(builder->IndexFile(), pics.Path() + "quimbo/quimbo.000");
        int32_t offsetA, compressionA;
        {
            std::lock_guard lock(builder->ListLock());
            const FileInfoRecord& a = builder->InfoAt(builder->IndexOfName(first))->Info;
            offsetA = a.ThumbOffset;
            compressionA = a.Compression;
        }
        // Adoption finds the second thumbnail unreadable and sets its offset to -1. The first
        // passes because its beginning is right, so its damage shows only when it is read in full.
        ASSERT_EQ(offsetA, 0);
        EXPECT_EQ(builder->ThumbOffsetAt(builder->IndexOfName(second)), -1);
        std::vector<uint8_t> bytes;
        EXPECT_THROW(builder->TryReadThumbnail(offsetA, compressionA, bytes), EReadError);
        // The failed read itself has withdrawn the thumbnail, which is how the next refresh knows
        // that it must build this one too.
        EXPECT_EQ(builder->ThumbOffsetAt(builder->IndexOfName(first)), -1);
        Stop();

        countedLoads = 0;
        Run(true);
        EXPECT_EQ(countedLoads, 2);
        for (const char* name : {"a.cnt", "b.cnt"}) {
            int32_t offset, compression;
            {
                std::lock_guard lock(builder->ListLock());
                const FileInfoRecord& r = builder->InfoAt(builder->IndexOfName(name))->Info;
                EXPECT_EQ(r.CommentText(), QString(name));
                offset = r.ThumbOffset;
                compression = r.Compression;
            }
            // New thumbnails are appended behind the garbage, so their offsets start at its size
            // or later.
            ASSERT_GE(offset, garbage.size());
            ProcessMessagesUntil([&] { return builder->TryReadThumbnail(offset, compression, bytes); });
        }
        Stop();
        QDir(pics.Path() + "quimbo").removeRecursively();
    }
}

// A window that reads thumbnails without a pause never keeps the builder from its appends, and the
// builder's fields stay readable throughout.
TEST_F(BuilderTest, AWindowReadingWithoutPauseNeverStarvesTheBuilder) {
    for (int i = 0; i < 30; ++i) WriteCounted(QStringLiteral("p%1.cnt").arg(i), i);
    settings.val_wproc2 = 4;  // posted: the builder appends on while the window reads
    Start();
    // The read loop needs a thumbnail to read, so it starts when the first entry has one.
    ProcessMessagesUntil([this] { return builder->ThumbOffsetAt(0) >= 0 || ready; });
    std::vector<uint8_t> bytes;
    int reads = 0;
    // If the builder got no turn, the loop would never end; the deadline turns that into a failed
    // check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        // Reads the thumbnail at offset 0 over and over, stored uncompressed. Reads that are
        // refused for the moment are not counted.
        reads += builder->TryReadThumbnail(0, 0, bytes) ? 1 : 0;
        EXPECT_FALSE(builder->IndexFile().isEmpty());
        // The builder's status reports still need this thread to serve them, so the loop pumps
        // messages between the reads.
        ProcessMessages();
    }
    EXPECT_TRUE(ready) << "the builder got no turn in " << reads << " reads";
    EXPECT_GT(reads, 0);
}

}  // namespace
