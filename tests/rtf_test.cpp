// The RTF writer and reader: formatted Japanese text round-trips, files of other writers read,
// and files that are not RTF load as text.
#include "platform/text/Rtf.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace {

// One stretch of text with a single format, flattened to plain values so that whole documents
// compare with one EXPECT_EQ. Fill turns lists of these into a document and Read turns a document
// back into them.
struct TextRun {
    QString text;
    QString family;
    double points;
    bool bold, italic, underline, strike;
    QColor colour;  // invalid: the automatic colour
    // Compares the point size exactly, with no tolerance. RTF stores sizes in half points, so 10.5
    // is kept as \fs21 and comes back unchanged.
    bool operator==(const TextRun&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as TextRun.
void PrintTo(const TextRun& r, std::ostream* os) {
    *os << r.text.toStdString() << " / " << r.family.toStdString() << " " << r.points << (r.bold ? " b" : "")
        << (r.italic ? " i" : "") << (r.underline ? " ul" : "") << (r.strike ? " s" : "") << " "
        << r.colour.name().toStdString();
}

QTextCharFormat FormatOf(const TextRun& r) {
    QTextCharFormat f;
    f.setFontFamilies({r.family});
    f.setFontPointSize(r.points);
    f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(r.italic);
    f.setFontUnderline(r.underline);
    f.setFontStrikeOut(r.strike);
    // An automatic colour leaves the foreground unset rather than black; Read then sees
    // Qt::NoBrush and gives back an invalid QColor.
    if (r.colour.isValid()) f.setForeground(r.colour);
    return f;
}

// Paragraphs of runs; each inner list is one paragraph.
void Fill(QTextDocument& doc, const std::vector<std::vector<TextRun>>& paragraphs) {
    QTextCursor cursor(&doc);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        // A new QTextDocument already holds one empty block, so only the second and later
        // paragraphs insert one. An empty inner list therefore leaves an empty block.
        if (p > 0) cursor.insertBlock();
        for (const TextRun& r : paragraphs[p]) cursor.insertText(r.text, FormatOf(r));
    }
}

// Qt joins neighbouring text of equal format into one fragment, so expected runs that stand next
// to each other must differ in format.
std::vector<std::vector<TextRun>> Read(const QTextDocument& doc) {
    std::vector<std::vector<TextRun>> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Added before the fragments are walked, so a paragraph without text still yields an empty
        // list.
        out.emplace_back();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // value(0) gives an empty string when the format names no family.
            const QStringList families = f.fontFamilies().toStringList();
            out.back().push_back({it.fragment().text(), families.value(0), f.fontPointSize(), f.fontWeight() >= QFont::Bold,
                                  f.fontItalic(), f.fontUnderline(), f.fontStrikeOut(),
                                  f.foreground().style() == Qt::NoBrush ? QColor() : f.foreground().color()});
        }
    }
    return out;
}

TEST(Rtf, FormattedJapaneseTextRoundTrips) {
    // Covers braces and backslashes, which are RTF syntax, as well as half-width katakana, an
    // empty paragraph, a half-point size, a tab and 𠀋, which takes two UTF-16 units.
    const std::vector<std::vector<TextRun>> written = {
        {{"日本語の{太字}", "IPAGothic", 12, true, false, false, false, QColor(200, 0, 0)},
         {" と\\普通ｶﾀｶﾅ", "IPAPGothic", 9, false, true, true, false, QColor()}},
        {},
        {{"取消線 ☺ 𠀋", "IPAGothic", 10.5, false, false, false, true, QColor(0, 0, 255)},
         {"\tタブ", "IPAPGothic", 20, true, true, false, false, QColor(0, 128, 0)}},
    };
    QTextDocument doc;
    Fill(doc, written);
    const QByteArray rtf = DocumentToRtf(doc);
    EXPECT_TRUE(IsRtf(rtf));
    // The cast matters where char is signed: a byte such as 0x93 would be negative there and pass
    // the comparison.
    for (const char c : rtf) EXPECT_LT(uchar(c), 0x80) << "the file is 7-bit";
    QTextDocument back;
    LoadRtfOrText(back, rtf);
    EXPECT_EQ(Read(back), written);
    // Writing the reloaded document must give the same bytes, so a load and save adds or loses
    // nothing.
    EXPECT_EQ(DocumentToRtf(back), rtf);
}

TEST(Rtf, ReadsFilesOfOtherWriters) {
    // Code page 932 bytes, a skipped destination, \plain, \uN with its fallback and a missing colour entry.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}"
        "{\\f1\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Writer 1.0;}"
        "{\\stylesheet{\\s0 Normal;}}\\viewkind4\\pard\\f0\\fs24\\cf1\\b \\'93\\'fa\\'96\\'7b\\b0\\cf0\\f1\\fs20  A\\uc2\\u9731??"
        "\\par\\plain B\\cf7 C}";
    QTextDocument doc;
    LoadRtfOrText(doc, rtf);
    const auto runs = Read(doc);
    // ASSERT rather than EXPECT, because the lines below index into these lists.
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 2u);
    EXPECT_EQ(runs[0][0], (TextRun{"日本", "ＭＳ 明朝", 12, true, false, false, false, QColor(255, 0, 0)}));
    EXPECT_EQ(runs[0][1], (TextRun{" A☃", "Arial", 10, false, false, false, false, QColor()}));
    // \cf7 points past the two entries of the colour table; the text after it must still arrive.
    EXPECT_EQ(doc.toPlainText(), "日本 A☃\nBC");
}

TEST(Rtf, ReadsWhatWordProcessorsWrite) {
    const struct {
        const char* what;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"named characters",
         "{\\rtf1\\ansi \\lquote a\\rquote  \\ldblquote b\\rdblquote  c\\emdash d\\endash e\\bullet  f\\emspace g}",
         "‘a’ “b” c—d–e• f\u2003g"},
        {"tab and line", "{\\rtf1 a\\tab b\\line c}", "a\tb\nc"},
        {"table rows and cells",
         "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\pard\\intbl A1\\cell B1\\cell\\row"
         "\\trowd\\cellx1000\\cellx2000\\pard\\intbl {A2\\cell }{B2\\cell }{\\trowd\\cellx1000\\row }\\pard last\\par}",
         "A1\tB1\nA2\tB2\nlast\n"},
        {"document code page 1252", "{\\rtf1\\ansi\\ansicpg1252 \\'93q\\'94 it\\'92s \\'80 5}",
         "“q” it’s € 5"},
        {"Western font in a Japanese document",
         "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72;}"
         "{\\f1\\fswiss\\fcharset0 Arial;}}\\f0 \\'93\\'fa\\f1 \\'b7\\'e9\\f0 \\'b7}",
         "日·éｷ"},
        {"font code page and Cyrillic charset",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 \\'cc;}{\\f1\\fcharset0\\cpg1253 G;}}\\f0 \\'c0\\f1 \\'e1}",
         "Аα"},
        {"no code page: Western", "{\\rtf1 \\'85}", "…"},
        {"unknown code page: Western", "{\\rtf1\\ansicpg99999 \\'93x\\'94}", "“x”"},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        LoadRtfOrText(doc, c.rtf);
        // toPlainText gives \n both for a block end and for a line separator, so \line and \par
        // look alike here.
        EXPECT_EQ(doc.toPlainText(), c.text) << c.what;
    }
    // The font table's names read in their own character sets.
    QTextDocument doc;
    // Picks the Cyrillic case by position, so a case inserted before it shifts this index. Byte CC
    // in charset 204 is the Cyrillic letter М.
    LoadRtfOrText(doc, cases[5].rtf);
    EXPECT_EQ(Read(doc)[0][0].family, "М");
}

TEST(Rtf, OtherFilesLoadAsText) {
    const struct {
        QByteArray data;
        QString text;
    } cases[] = {
        {"plain {text}\r\nline 2", "plain {text}\nline 2"},
        {QString("日本語のテキスト").toUtf8(), "日本語のテキスト"},
        {"\x93\xfa\x96\x7b", "日本"},  // not UTF-8: code page 932
        {"", ""},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        LoadRtfOrText(doc, c.data);
        EXPECT_EQ(doc.toPlainText(), c.text);
        // Empty data must also count as not RTF.
        EXPECT_FALSE(IsRtf(c.data));
    }
}

TEST(Rtf, DamagedFilesReadWithoutFailing) {
    const QByteArray cases[] = {
        "{\\rtf1 unclosed {\\b group",
        "{\\rtf1 \\'zz\\'4 bad hex}",
        "{\\rtf1 \\u-99999999999999 \\fs-5 x}",
        "{\\rtf1}}}} trailing",
        "{\\rtf1 " + QByteArray(5000, '{') + "deep" + QByteArray(5000, '}') + " after}",
    };
    for (const QByteArray& data : cases) {
        QTextDocument doc;
        LoadRtfOrText(doc, data);
        // The deeply nested case holds 10,000 braces, so braces leaking into the text would break
        // this bound.
        EXPECT_LT(doc.toPlainText().size(), 100);
    }
}

// A long comment of one paragraph in many formatted runs, read into a laid-out editor: the layout
// is made once, so the load ends in moments (it took minutes when every run laid the line out again).
TEST(Rtf, AParagraphOfManyRunsLoadsWithoutLayingItOutForEachRun) {
    constexpr int Runs = 100000;
    QByteArray rtf = "{\\rtf1 ";
    // Bold and italic alternate so that neighbouring runs cannot merge; each adds one character to
    // the same paragraph.
    for (int i = 0; i < Runs; ++i) rtf += i % 2 ? "{\\b a}" : "{\\i b}";
    rtf += "}";
    // A widget, so a QApplication must exist before this test runs.
    QTextEdit editor;
    editor.resize(400, 300);
    editor.document()->documentLayout();  // the editor's layout follows every change
    QElapsedTimer timer;
    timer.start();
    LoadRtfOrText(*editor.document(), rtf);
    EXPECT_LT(timer.elapsed(), 60000);  // a bound only for a hang
    // One character per run and no paragraph break, so the length equals the number of runs if
    // none is lost.
    EXPECT_EQ(editor.document()->toPlainText().size(), Runs);
}

}  // namespace
