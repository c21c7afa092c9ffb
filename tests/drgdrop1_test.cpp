/*
 * Drives a drop target through enter, over, drop and leave, first by direct calls and then through
 * Qt events sent to its widget. Entering decides whether the data has an accepted format; while it
 * is held, over and drop reach the handlers, and a drop or leave lets it go. The effect starts
 * from the modifier keys, and the handler may change it. Separate tests cover the key table and
 * the extraction of file names.
 */
#include "shell/drgdrop1.h"
#include "support/RecordingMessages.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

const QString UriList = QStringLiteral("text/uri-list");

// The caller owns the returned object; the tests hold it in a unique_ptr that outlives the calls.
QMimeData* FileList(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

TEST(DropTarget, EffectFollowsTheKeysAndAPlainDragNeverMoves) {
    // Shift alone moves and Ctrl with Shift links; the other combinations here copy.
    const struct {
        Qt::KeyboardModifiers keys;
        DropEffect effect;
    } cases[] = {
        {Qt::NoModifier, DropEffect::Copy},
        {Qt::ControlModifier, DropEffect::Copy},
        {Qt::ControlModifier | Qt::ShiftModifier, DropEffect::Link},
        {Qt::ShiftModifier, DropEffect::Move},
        {Qt::AltModifier, DropEffect::Copy},
    };
    for (const auto& c : cases) EXPECT_EQ(DropEffectForKeys(c.keys), c.effect) << int(c.keys);
}

TEST(DropTarget, DroppedNamesKeepTheirOrderAndLeaveOutWhatIsNoLocalFileName) {
    QMimeData data;
    // The name part alone has MaxDroppedNameBytes letters, so with /tmp/ the path is 5 bytes over
    // that number.
    const QString longName = QStringLiteral("/tmp/") + QString(MaxDroppedNameBytes, u'a');
    // Of six entries three remain: the web address, the overlong path and the name with a line
    // break are left out without disturbing the order.
    data.setUrls({QUrl::fromLocalFile("/tmp/b.jpg"), QUrl("https://example.invalid/x.jpg"), QUrl::fromLocalFile("/tmp/a b.jpg"),
                  QUrl::fromLocalFile(longName), QUrl::fromLocalFile(QStringLiteral("/tmp/x\ny")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/写真"))});
    EXPECT_EQ(DroppedFileNames(data), (QStringList{"/tmp/b.jpg", "/tmp/a b.jpg", QStringLiteral("/tmp/写真")}));
    // A path given as plain text is not a URL list and yields nothing.
    QMimeData text;
    text.setText("/tmp/b.jpg");
    EXPECT_TRUE(DroppedFileNames(text).isEmpty());
}

struct Calls {
    int enter = 0, over = 0, drop = 0;
};

class DropTargetStages : public ::testing::Test {
protected:
    DropTargetStages() {
        target = new ZVdroptarget1(&widget, {UriList});
        target->OnDragEnter = [this](const QMimeData&, Qt::KeyboardModifiers, DropEffect&, const QPoint&) { ++calls.enter; };
        target->OnDragOver = [this](const QMimeData&, Qt::KeyboardModifiers, DropEffect&, const QPoint&) { ++calls.over; };
        target->OnDrop = [this](const QMimeData& data, Qt::KeyboardModifiers, DropEffect& effect, const QPoint&) {
            ++calls.drop;
            dropped = DroppedFileNames(data);
            // Link differs from the Copy that a drop without keys would give, so a returned Link
            // proves the handler's choice was used.
            effect = DropEffect::Link;
        };
    }

    QWidget widget;
    ZVdroptarget1* target;
    Calls calls;
    QStringList dropped;
};

TEST_F(DropTargetStages, DataWithoutAnAcceptedFormatIsRefusedSilently) {
    QMimeData text;
    text.setText("x");
    EXPECT_EQ(target->DragEnter(text, Qt::NoModifier, {}), DropEffect::None);
    EXPECT_EQ(target->DragOver(text, Qt::ControlModifier, {}), DropEffect::None);
    EXPECT_EQ(target->Drop(text, Qt::NoModifier, {}), DropEffect::None);
    // None of the handlers may run for refused data; a single call would make the sum nonzero.
    EXPECT_EQ(calls.enter + calls.over + calls.drop, 0);
    EXPECT_FALSE(target->HoldsData());
}

TEST_F(DropTargetStages, AnAcceptedDragReachesEachEventAndIsLetGoAfterTheDrop) {
    std::unique_ptr<QMimeData> files(FileList({"/tmp/a", "/tmp/b"}));
    EXPECT_EQ(target->DragEnter(*files, Qt::NoModifier, {}), DropEffect::Copy);
    EXPECT_TRUE(target->HoldsData());
    EXPECT_EQ(target->DragOver(*files, Qt::ControlModifier | Qt::ShiftModifier, {}), DropEffect::Link);
    EXPECT_EQ(target->Drop(*files, Qt::NoModifier, {}), DropEffect::Link);  // as the handler chose
    EXPECT_EQ(dropped, (QStringList{"/tmp/a", "/tmp/b"}));
    EXPECT_FALSE(target->HoldsData());
    // The same accepted files are refused now because no new enter followed the drop.
    EXPECT_EQ(target->DragOver(*files, Qt::NoModifier, {}), DropEffect::None);
    // The refused over did not reach its handler, so each count is still 1.
    EXPECT_EQ((std::vector<int>{calls.enter, calls.over, calls.drop}), (std::vector<int>{1, 1, 1}));

    // A second enter decides again; leaving lets the data go.
    QMimeData text;
    text.setText("x");
    target->DragEnter(*files, Qt::NoModifier, {});
    EXPECT_EQ(target->DragEnter(text, Qt::NoModifier, {}), DropEffect::None);
    EXPECT_FALSE(target->HoldsData());
    target->DragEnter(*files, Qt::NoModifier, {});
    target->DragLeave();
    EXPECT_FALSE(target->HoldsData());
}

TEST_F(DropTargetStages, AFailingHandlerIsShownAndTheDropRefusedInsteadOfUnwindingIntoTheWindowSystem) {
    RecordingMessages messages;
    target->OnDrop = [](const QMimeData&, Qt::KeyboardModifiers, DropEffect&, const QPoint&) {
        throw std::runtime_error("drop failed");
    };
    std::unique_ptr<QMimeData> files(FileList({"/tmp/a"}));
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction | Qt::LinkAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    // The drop follows an accepted enter, so the handler is reached and throws; the exception must
    // end in one message box and not leave sendEvent.
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction | Qt::LinkAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    EXPECT_FALSE(drop.isAccepted());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "drop failed");
    EXPECT_FALSE(target->HoldsData());
}

TEST_F(DropTargetStages, AnEffectTheSourceDoesNotAllowIsRefused) {
    std::unique_ptr<QMimeData> files(FileList({"/tmp/a"}));
    // Without keys the target wants Copy, which a source offering only Move does not allow.
    QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
