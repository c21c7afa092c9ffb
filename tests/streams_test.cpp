#include "platform/text/Errors.h"
#include "platform/files/Streams.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

TEST(Streams, MemoryReadPastEndRaisesReadError) {
    MemoryStream m({1, 2, 3});
    uint8_t b[4];
    EXPECT_THROW(m.ReadBuffer(b, 4), EReadError);
    try {
        m.SetPosition(0);
        m.ReadBuffer(b, 4);
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ｽﾄﾘｰﾑからの読み込みに失敗しました"));
    }
}

TEST(Streams, FileRoundTripAndCopy) {
    TestFolder dir;
    {
        FileStream f(dir.FilePath("a.bin"), FileMode::Create);
        f.WriteInt32(-2);
        MemoryStream m({9, 8, 7});
        m.SetPosition(0);
        f.CopyFrom(m, 3);
    }
    FileStream f(dir.FilePath("a.bin"), FileMode::OpenRead);
    EXPECT_EQ(f.Size(), 7);
    EXPECT_EQ(f.ReadInt32(), -2);
    MemoryStream out;
    out.CopyFrom(f, 3);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_THROW(out.CopyFrom(f, 1), EReadError);
}

TEST(Streams, OpeningAMissingFileRaises) {
    TestFolder dir;
    EXPECT_THROW(FileStream(dir.FilePath("none"), FileMode::OpenRead), EFOpenError);
}
