/*
 * Converts a QTextDocument to RTF and fills one from RTF or plain text. Writing builds the body
 * first, because that is what fills the font and colour tables which must stand before it. Reading
 * is a single pass over the bytes with a stack of group states: undecoded bytes gather in bytes_,
 * decoded text of one format gathers in text_, and the cursor receives finished runs. Each buffer
 * has to be emptied before the state that explains it is lost, which is why so many methods of the
 * reader begin with a flush.
 */
#include "platform/text/Rtf.h"

#include "platform/text/Convert.h"

#include <QColor>
#include <QFont>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int DefaultHalfPoints = 24;     // \fs when a file names no size: 12 points
constexpr int JapaneseCodePage = 932;
constexpr int WesternCodePage = 1252;     // \ansi, and what a file that names none is in
constexpr int MaxGroupDepth = 1000;       // deeper groups are read as skipped text
constexpr int MaxControlWordLength = 32;  // longer words are not control words of any writer
// Ten digits can hold every 32-bit number, and their value cannot overflow the long long it is
// summed in.
constexpr int MaxParameterDigits = 10;
constexpr double ScreenDpi = 96, PointsPerInch = 72;

// ---- writing ----

// RTF text: 7-bit characters as they are (the three special ones escaped), all others as \uN with
// a "?" for readers that do not know \u.
QByteArray EscapeText(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The space ends the control word. Without it a following "le" would turn the word
            // into \table; the reader swallows the space again.
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u == QChar::ObjectReplacementCharacter) {
            continue;  // embedded objects are not kept
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int16_t(u)) + '?';
        }
    }
    return out;
}

// The item's place in the table, appended when it is not there yet.
template <class T>
int IndexIn(QList<T>& list, const T& item) {
    // The index is what \f and \cf refer to, so entries are only ever appended, never moved or
    // removed.
    qsizetype i = list.indexOf(item);
    if (i < 0) {
        list.append(item);
        i = list.size() - 1;
    }
    return int(i);
}

// A font sized in pixels has no point size and is converted at 96 dots an inch: 16 pixels are 12
// points, written as 24.
int HalfPoints(const QFont& font) {
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * PointsPerInch / ScreenDpi;
    return points > 0 ? int(std::lround(points * 2)) : DefaultHalfPoints;
}

// The control words that set a run's formatting.
QByteArray RunControls(const QTextCharFormat& format, const QFont& font, QList<QString>& fonts, QList<QColor>& colours) {
    QByteArray out = "\\f" + QByteArray::number(IndexIn(fonts, font.family())) + "\\fs" + QByteArray::number(HalfPoints(font));
    // Colours count from 1 because entry 0 of the written table is the automatic colour. A run
    // without a foreground brush gets no \cf and stays automatic.
    if (format.foreground().style() != Qt::NoBrush)
        out += "\\cf" + QByteArray::number(IndexIn(colours, format.foreground().color().toRgb()) + 1);
    // Only the words that switch something on are needed: DocumentToRtf puts each run in its own
    // group, whose end restores the formatting.
    if (font.bold()) out += "\\b";
    if (font.italic()) out += "\\i";
    if (font.underline()) out += "\\ul";
    if (font.strikeOut()) out += "\\strike";
    return out;
}

// ---- reading ----

// The RTF character sets (\fcharset) with their Windows code pages: the code pages read.
constexpr std::pair<int, int> CharsetCodePages[] = {
    {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936}, {136, 950},
    {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251},
    {222, 874},  {238, 1250}, {254, 437},  {255, 850},
};

// The code page of a character set, 0 for one that follows the document.
int CharsetCodePage(int charset) {
    for (const auto& [set, codePage] : CharsetCodePages)
        if (set == charset) return codePage;
    return 0;
}

bool IsKnownCodePage(int codePage) {
    return std::any_of(std::begin(CharsetCodePages), std::end(CharsetCodePages),
                       [codePage](const auto& entry) { return entry.second == codePage; });
}

// Bytes of Windows code pages as text, one converter a code page kept open for the whole file.
// A byte that does not convert becomes U+FFFD; a code page of no character set reads as the
// Western one, so that a file naming many cannot make a converter for each.
class CodePageDecoder {
public:
    CodePageDecoder() = default;
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    ~CodePageDecoder() {
        for (const auto& entry : converters_) iconv_close(entry.second);
    }

    QString Decode(int codePage, const QByteArray& bytes) {
        // There are three steps down: a code page outside the table reads as 1252, so does one
        // that iconv lacks, and without a converter for 1252 the bytes are read as Latin-1.
        iconv_t cd = Converter(IsKnownCodePage(codePage) ? codePage : WesternCodePage);
        if (cd == NoConverter) cd = Converter(WesternCodePage);
        if (cd == NoConverter) return QString::fromLatin1(bytes);
        // The converter is shared by all calls, so any state left by the previous text is reset
        // first.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Room for the longest UTF-8 character, four bytes, for every input byte, and a little
        // more for the final flush.
        QByteArray out(bytes.size() * 4 + 8, '\0');
        char* in = const_cast<char*>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        char* dst = out.data();
        size_t outLeft = size_t(out.size());
        const QByteArray replacement = QString(QChar::ReplacementCharacter).toUtf8();
        while (inLeft > 0) {
            // iconv stops with in at the first byte it cannot convert. That one byte is replaced
            // and the conversion goes on behind it: the bytes 41 81 in code page 932 give "A" and
            // then U+FFFD, since 81 is only half a character.
            if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1)) break;
            // Ends the loop when the output has no room left, instead of writing past it.
            if (outLeft < size_t(replacement.size())) break;
            memcpy(dst, replacement.constData(), size_t(replacement.size()));
            dst += replacement.size();
            outLeft -= size_t(replacement.size());
            ++in;
            --inLeft;
        }
        iconv(cd, nullptr, nullptr, &dst, &outLeft);  // a character that code pages like 1258 hold back
        out.resize(dst - out.data());
        return QString::fromUtf8(out);
    }

private:
    inline static const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

    iconv_t Converter(int codePage) {
        // A failed iconv_open is remembered too, so it is not tried again for each piece of text.
        const auto it = converters_.find(codePage);
        if (it != converters_.end()) return it->second;
        // Two code pages go by names in iconv; the others are "CP" and the number, such as
        // "CP932".
        const QByteArray name = codePage == 10000 ? QByteArray("MACINTOSH")
                                : codePage == 1361 ? QByteArray("JOHAB")
                                                   : "CP" + QByteArray::number(codePage);
        const iconv_t cd = iconv_open("UTF-8", name.constData());
        converters_.emplace(codePage, cd);
        return cd;
    }

    std::map<int, iconv_t> converters_;  // NoConverter for a code page iconv does not know
};

// The characters that RTF writes as control words of their own.
std::optional<char16_t> NamedCharacter(const QByteArray& word) {
    static const std::pair<const char*, char16_t> Named[] = {
        {"lquote", u'\u2018'},  {"rquote", u'\u2019'},  {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'},
        {"emdash", u'\u2014'},  {"endash", u'\u2013'},  {"bullet", u'\u2022'},    {"emspace", u'\u2003'},
        {"enspace", u'\u2002'}, {"qmspace", u'\u2005'}, {"zwbo", u'\u200B'},      {"zwnbo", u'\uFEFF'},
        {"zwj", u'\u200D'},     {"zwnj", u'\u200C'},    {"ltrmark", u'\u200E'},   {"rtlmark", u'\u200F'},
    };
    for (const auto& [name, c] : Named)
        if (word == name) return c;
    return std::nullopt;
}

// Where the text of the current group goes: into the document, into one of the two tables, or
// nowhere.
enum class Destination { Body, FontTable, ColorTable, Skip };

// What a brace saves and its partner restores. A new group starts with the values of the group
// around it.
struct GroupState {
    Destination dest = Destination::Body;
    int font = -1;  // -1: the default font
    int halfPoints = DefaultHalfPoints;
    int colour = 0;  // 0: the automatic colour
    bool bold = false, italic = false, underline = false, strike = false;
    int skipAfterUnicode = 1;  // \uc
};

bool SameFormat(const GroupState& a, const GroupState& b) {
    return a.font == b.font && a.halfPoints == b.halfPoints && a.colour == b.colour && a.bold == b.bold &&
           a.italic == b.italic && a.underline == b.underline && a.strike == b.strike;
}

// Groups whose text is not part of the document.
bool IsSkippedDestination(const QByteArray& word) {
    // Without this list the contents of such groups would appear as text, for example the
    // hexadecimal digits of a picture.
    static const char* const Skipped[] = {"stylesheet", "info",    "pict",   "header",    "headerl", "headerr",
                                          "footer",     "footerl", "footerr", "footnote", "object",  "fldinst",
                                          "listtable",  "listoverridetable", "rsidtbl", "generator", "themedata",
                                          "latentstyles", "datastore", "xmlnstbl", "colorschememapping"};
    for (const char* s : Skipped)
        if (word == s) return true;
    return false;
}

// Reads one RTF file into one document. An object is good for a single Read(), since position,
// tables and state are never set back.
class RtfReader {
public:
    // data is held by reference and must outlive the reader.
    RtfReader(QTextDocument& document, const QByteArray& data) : cursor_(&document), data_(data) {}

    void Read() {
        while (pos_ < data_.size()) {
            const char c = data_[pos_++];
            switch (c) {
            case '{': OpenGroup(); break;
            case '}':
                CloseGroup();
                // The brace that closes the outermost group ends the document; whatever follows it
                // is not read.
                if (stack_.empty() && extraDepth_ == 0) {
                    FlushText();
                    return;
                }
                break;
            case '\\': ReadControl(); break;
            // Line breaks in the file only lay out the source. Paragraphs come from \par, or from
            // a backslash before the line break.
            case '\r':
            case '\n': break;
            default:
                if (uchar(c) >= 0x80) AddByte(uchar(c));
                else AddChar(QChar::fromLatin1(c));
                break;
            }
        }
        FlushText();
    }

private:
    struct Font {
        QString name;
        int codePage = 0;  // 0: the document's
    };

    void OpenGroup() {
        // The waiting bytes belong to the state before the brace, whose font decides their code
        // page.
        FlushBytes();
        // Groups past the limit are only counted, which bounds the stack. CloseGroup takes them
        // off the count before it pops anything, so braces still pair up.
        if (stack_.size() >= MaxGroupDepth) {
            ++extraDepth_;
            return;
        }
        stack_.push_back(state_);
    }

    void CloseGroup() {
        FlushBytes();
        if (extraDepth_ > 0) {
            --extraDepth_;
            return;
        }
        // A closing brace without a partner has no state to restore.
        if (stack_.empty()) return;
        // Stores a font entry that was not ended by a semicolon. This is checked before the state
        // is restored, because dest may be the parent's afterwards.
        if (state_.dest == Destination::FontTable && fontNumber_ >= 0) EndFontEntry();
        // text_ may stay unflushed here: it carries its own format in textState_, and Append()
        // flushes it if the next text looks different.
        state_ = stack_.back();
        stack_.pop_back();
    }

    bool Skipping() const { return extraDepth_ > 0 || state_.dest == Destination::Skip; }

    void ReadControl() {
        if (pos_ >= data_.size()) return;
        const char c = data_[pos_];
        // The cast matters: isalpha is undefined for the negative values that a plain char may
        // have.
        if (!std::isalpha(uchar(c))) {
            ++pos_;
            ReadSymbol(c);
            return;
        }
        QByteArray word;
        while (pos_ < data_.size() && std::isalpha(uchar(data_[pos_])) && word.size() < MaxControlWordLength)
            word += data_[pos_++];
        std::optional<int> parameter;
        bool negative = false;
        if (pos_ < data_.size() && data_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        long long value = 0;
        int digits = 0;
        while (pos_ < data_.size() && std::isdigit(uchar(data_[pos_]))) {
            // Digits past the tenth are consumed but not counted, so they do not turn into text. A
            // parameter of ten nines is then clamped to 2147483647.
            if (digits++ < MaxParameterDigits) value = value * 10 + (data_[pos_] - '0');
            ++pos_;
        }
        if (digits > 0) parameter = int(std::clamp<long long>(negative ? -value : value, INT32_MIN, INT32_MAX));
        // One space belongs to the control word, and a second one is text: "\b  x" reads as " x".
        if (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
        Word(word, parameter);
    }

    void ReadSymbol(char c) {
        switch (c) {
        case '\'': {
            const int hi = pos_ < data_.size() ? HexDigitValue(QChar::fromLatin1(data_[pos_])) : -1;
            const int lo = pos_ + 1 < data_.size() ? HexDigitValue(QChar::fromLatin1(data_[pos_ + 1])) : -1;
            // When two hexadecimal digits do not follow, nothing is added and pos_ stays, so the
            // characters there are read as ordinary text.
            if (hi < 0 || lo < 0) return;
            pos_ += 2;
            // \'e9 becomes 14 * 16 + 9 = 233, a byte that still has to be decoded.
            AddByte(uchar(hi * 16 + lo));
            break;
        }
        case '\\':
        case '{':
        case '}': AddChar(QChar::fromLatin1(c)); break;
        case '~': AddChar(QChar::Nbsp); break;
        case '_': AddChar(QLatin1Char('-')); break;
        // The mark of a destination that readers may ignore. The group's end brings back the
        // destination from before.
        case '*': state_.dest = Destination::Skip; break;
        case '\r':
        case '\n': Paragraph(); break;
        default: break;  // optional hyphens and the like
        }
    }

    void Word(const QByteArray& w, std::optional<int> p) {
        // Has to come first: the word may change the font or the code page, and the bytes before
        // it were written under the old one.
        FlushBytes();
        // A word without a number counts as 1. The words for the whole file are tried first, in
        // any destination; the rest go to the handler of the current destination, and in a skipped
        // group they do nothing.
        const int n = p.value_or(1);
        if (w == "fonttbl") state_.dest = Destination::FontTable;
        else if (w == "colortbl") {
            state_.dest = Destination::ColorTable;
            colourSet_ = false;
        } else if (IsSkippedDestination(w)) state_.dest = Destination::Skip;
        else if (w == "ansicpg" && n > 0) codePage_ = n;
        else if (w == "ansi") codePage_ = WesternCodePage;
        else if (w == "mac") codePage_ = 10000;
        else if (w == "pc") codePage_ = 437;
        else if (w == "pca") codePage_ = 850;
        else if (w == "deff") defaultFont_ = n;
        else if (w == "uc") state_.skipAfterUnicode = std::max(0, n);
        else if (w == "u") AddUnicode(n);
        else if (state_.dest == Destination::FontTable) FontTableWord(w, p);
        else if (state_.dest == Destination::ColorTable) ColourTableWord(w, n);
        else if (state_.dest == Destination::Body) BodyWord(w, p);
    }

    void FontTableWord(const QByteArray& w, std::optional<int> p) {
        if (w == "f" && p) {
            // A table may list its fonts without a group for each, so a new \f also ends the entry
            // before it.
            if (fontNumber_ >= 0) EndFontEntry();
            fontNumber_ = *p;
            fontName_.clear();
            // Cleared so that an entry naming no character set does not take over that of the
            // entry before it.
            fontCharsetCodePage_ = fontCpg_ = 0;
        } else if (w == "fcharset" && p) {
            fontCharsetCodePage_ = CharsetCodePage(*p);
        } else if (w == "cpg" && p) {
            fontCpg_ = std::max(0, *p);
        }
    }

    void ColourTableWord(const QByteArray& w, int n) {
        // Keeps the value within the range QColor accepts for a component.
        const int v = std::clamp(n, 0, 255);
        if (w == "red") colour_.setRed(v);
        else if (w == "green") colour_.setGreen(v);
        else if (w == "blue") colour_.setBlue(v);
        else return;
        // One component is enough to give the entry a value; those not named stay 0, as colour_
        // starts each entry black.
        colourSet_ = true;
    }

    void BodyWord(const QByteArray& w, std::optional<int> p) {
        // Switches are on when bare or with a number other than 0: \b and \b1 turn bold on, \b0
        // turns it off.
        const bool on = p.value_or(1) != 0;
        if (w == "par" || w == "sect") Paragraph();
        else if (w == "line") AddChar(QChar::LineSeparator);
        else if (w == "tab") AddChar(QLatin1Char('\t'));
        else if (const std::optional<char16_t> c = NamedCharacter(w)) AddChar(QChar(*c));
        // A table reads as its rows' lines with the cells apart by tabs, none after a row's last cell.
        else if (w == "cell") {
            const qsizetype before = text_.size();
            AddChar(QLatin1Char('\t'));
            // Set after AddChar() because Append() clears the flag. The lengths show whether the
            // tab really joined text_, since it may be dropped, for example in a skipped group.
            cellEnded_ = text_.size() == before + 1;
        } else if (w == "row") {
            // A row of the cells "a" and "b" has gathered "a", tab, "b", tab; the last tab goes,
            // and the line has one tab between its cells.
            if (cellEnded_) text_.chop(1);
            Paragraph();
        }
        else if (w == "f") state_.font = p.value_or(0);
        else if (w == "fs") state_.halfPoints = p && *p > 0 ? *p : DefaultHalfPoints;
        else if (w == "cf") state_.colour = std::max(0, p.value_or(0));
        else if (w == "b") state_.bold = on;
        else if (w == "i") state_.italic = on;
        else if (w == "ul") state_.underline = on;
        else if (w == "ulnone") state_.underline = false;
        else if (w == "strike") state_.strike = on;
        else if (w == "plain") {
            const GroupState kept = state_;
            state_ = GroupState();
            state_.dest = kept.dest;
            state_.skipAfterUnicode = kept.skipAfterUnicode;
        }
    }

    void EndFontEntry() {
        QString name = fontName_.trimmed();
        if (name.endsWith(QLatin1Char(';'))) name.chop(1);
        // A font number listed twice keeps its last entry. An entry without a character set stores
        // code page 0, which leaves the choice to the document.
        fonts_[fontNumber_] = Font{name.trimmed(), FontEntryCodePage()};
        // Marks that no entry is open, so the end of the group does not store this one again with
        // an empty name.
        fontNumber_ = -1;
        fontName_.clear();
    }

    void AddUnicode(int n) {
        // Undoes the signed form: -143 + 65536 = 65393, which is U+FF71.
        AddChar(QChar(char16_t(n < 0 ? n + 0x10000 : n)));
        // Set after AddChar(), which itself drops a character while the count is above 0.
        skipCount_ = state_.skipAfterUnicode;
    }

    // The fallback characters after \u are dropped, each byte or character counting one.
    bool Skipped() {
        if (skipCount_ <= 0) return false;
        --skipCount_;
        return true;
    }

    void AddByte(uchar byte) {
        if (Skipped()) return;
        // Bytes are collected, not decoded one by one, because a character may take two: 82 and A0
        // together are one kana in code page 932.
        bytes_ += char(byte);
    }

    void AddChar(QChar c) {
        // Keeps the order of the text, as the waiting bytes stand before this character.
        FlushBytes();
        if (Skipped()) return;
        Append(QString(c));
    }

    void Append(const QString& text) {
        if (Skipping() || text.isEmpty()) return;
        if (state_.dest == Destination::FontTable) {
            fontName_ += text;
            // The semicolon ends the entry; text that comes before the next \f finds no open entry
            // to store.
            if (text.endsWith(QLatin1Char(';')) && fontNumber_ >= 0) EndFontEntry();
            return;
        }
        if (state_.dest == Destination::ColorTable) {
            // Only the semicolons count here, since the components arrive as control words. A
            // table of ";\red255;" gives entry 0 without a value and entry 1 as pure red.
            for (QChar c : text)
                if (c == QLatin1Char(';')) {
                    colours_.push_back(colourSet_ ? std::optional<QColor>(colour_) : std::nullopt);
                    colour_ = QColor(0, 0, 0);
                    colourSet_ = false;
                }
            return;
        }
        // The format is compared when text arrives, not at each control word, so formatting
        // switched on and off again with no text between does not split a run.
        if (!text_.isEmpty() && !SameFormat(textState_, state_)) FlushText();
        textState_ = state_;
        text_ += text;
        cellEnded_ = false;
    }

    void FlushBytes() {
        if (bytes_.isEmpty()) return;
        const QByteArray bytes = bytes_;
        bytes_.clear();
        // Decoded with the font now in state_, so callers flush before they change the state.
        Append(decoder_.Decode(BytesCodePage(), bytes));
    }

    // A font's own code page (\cpg, else its \fcharset) before the document's: a Western font in a
    // Japanese document holds Western text.
    int BytesCodePage() const {
        int codePage = 0;
        // The name of a font is in the code page of its own entry, which is not in fonts_ yet.
        if (state_.dest == Destination::FontTable) {
            codePage = FontEntryCodePage();
        } else {
            const auto it = fonts_.find(state_.font >= 0 ? state_.font : defaultFont_);
            if (it != fonts_.end()) codePage = it->second.codePage;
        }
        return codePage > 0 ? codePage : codePage_;
    }

    int FontEntryCodePage() const { return fontCpg_ > 0 ? fontCpg_ : fontCharsetCodePage_; }

    void Paragraph() {
        FlushBytes();
        // Breaks inside tables and skipped groups make no paragraph in the document.
        if (Skipping() || state_.dest != Destination::Body) return;
        // The gathered text belongs to the paragraph that ends here, so it is inserted before the
        // new block.
        FlushText();
        cursor_.insertBlock();
    }

    void FlushText() {
        cellEnded_ = false;
        if (text_.isEmpty()) return;
        cursor_.insertText(text_, Format(textState_));
        text_.clear();
    }

    QTextCharFormat Format(const GroupState& s) const {
        QTextCharFormat format;
        // Looked up when the run is inserted. A number that the font table lacks sets no family.
        const auto it = fonts_.find(s.font >= 0 ? s.font : defaultFont_);
        if (it != fonts_.end() && !it->second.name.isEmpty()) format.setFontFamilies({it->second.name});
        // Sizes are in half points: \fs21 is 10.5 points.
        format.setFontPointSize(s.halfPoints / 2.0);
        format.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(s.italic);
        format.setFontUnderline(s.underline);
        format.setFontStrikeOut(s.strike);
        // Entry 0 of the colour table is normally the automatic colour, which has no value.
        if (s.colour < int(colours_.size()) && colours_[s.colour]) format.setForeground(*colours_[s.colour]);
        return format;
    }

    QTextCursor cursor_;
    const QByteArray& data_;
    qsizetype pos_ = 0;
    // The states of the groups around the current one, whose own state is in state_.
    std::vector<GroupState> stack_;
    int extraDepth_ = 0;  // groups past MaxGroupDepth, read as skipped
    GroupState state_;
    int codePage_ = WesternCodePage;
    int defaultFont_ = 0;
    std::map<int, Font> fonts_;
    // The number of the font table's entry being read, or -1 between entries.
    int fontNumber_ = -1;
    QString fontName_;
    int fontCharsetCodePage_ = 0, fontCpg_ = 0;  // of the font table's entry being read
    std::vector<std::optional<QColor>> colours_;  // the colour table; an entry without a value is automatic
    QColor colour_{0, 0, 0};
    bool colourSet_ = false;
    int skipCount_ = 0;
    QByteArray bytes_;
    CodePageDecoder decoder_;
    QString text_;
    bool cellEnded_ = false;  // text_ ends with the tab of a \cell
    // The state under which text_ was gathered; state_ may already have moved on.
    GroupState textState_;
};

}  // namespace

QByteArray DocumentToRtf(const QTextDocument& document) {
    // The default font comes first, so that it is font 0, the one \deff0 names.
    QList<QString> fonts{document.defaultFont().family()};
    QList<QColor> colours;
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // \par stands between blocks and not after the last, because the reader opens a new block
        // at each one: three blocks have two.
        if (block != document.begin()) body += "\\par\n";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            // Fills in from the document's default font what the run leaves unset, so the size and
            // family written are those in effect.
            const QFont font = format.font().resolve(document.defaultFont());
            body += '{' + RunControls(format, font, fonts, colours) + ' ' + EscapeText(fragment.text()) + '}';
        }
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset128 " + EscapeText(fonts[i]) + ";}";
    // The semicolon straight after \colortbl is the empty entry 0, the automatic colour, which the
    // + 1 in RunControls() allows for.
    out += "}\n{\\colortbl;";
    for (const QColor& c : colours)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    out += "}\n" + body + "}\n";
    return out;
}

// Blanks before the opening brace are allowed; LoadRtfOrText() trims them as well before it reads.
bool IsRtf(const QByteArray& data) { return data.trimmed().startsWith("{\\rtf"); }

void LoadRtfOrText(QTextDocument& document, const QByteArray& data) {
    document.clear();
    if (IsRtf(data)) {
        // A named copy, since the reader keeps a reference to it.
        const QByteArray rtf = data.trimmed();
        // One edit for the whole file: the layout is made once, not again for every run of text.
        QTextCursor edit(&document);
        edit.beginEditBlock();
        RtfReader(document, rtf).Read();
        edit.endEditBlock();
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    // Text that is not valid UTF-8 is decoded again as a whole in code page 932. Plain ASCII is
    // valid UTF-8 and never gets here.
    if (utf8.hasError()) text = CodePageDecoder().Decode(JapaneseCodePage, data);
    document.setPlainText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}
