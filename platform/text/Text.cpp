/*
 * Cuts text to a byte limit in UTF-8 and builds and compares keys for sorting names. A key comes
 * from a per-thread iconv converter, with the UTF-8 bytes as fallback, and then has its ASCII
 * letters upper-cased. CompareSortKeys works on the finished bytes and knows nothing of their
 * encoding.
 */
#include "platform/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The gap 0xA0 to 0xDF stays out because half-width katakana there take a single byte.
bool IsCp932LeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// One converter per thread: iconv descriptors must not be shared between threads.
class Cp932Converter {
public:
    Cp932Converter() : cd_(iconv_open("CP932", "UTF-8")) {}
    ~Cp932Converter() {
        if (Valid()) iconv_close(cd_);
    }
    Cp932Converter(const Cp932Converter&) = delete;
    Cp932Converter& operator=(const Cp932Converter&) = delete;

    // False when some character has no code page 932 form.
    bool Convert(const QByteArray& utf8, QByteArray& out) {
        if (!Valid()) return false;
        // Puts the descriptor back in its initial state, since an earlier failed call may have
        // left it midway.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(utf8.size() + 4);  // code page 932 never needs more bytes than UTF-8
        char* in = const_cast<char*>(utf8.constData());
        size_t inLeft = static_cast<size_t>(utf8.size());
        char* dst = out.data();
        size_t outLeft = static_cast<size_t>(out.size());
        if (iconv(cd_, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) return false;
        if (iconv(cd_, nullptr, nullptr, &dst, &outLeft) == static_cast<size_t>(-1)) return false;
        out.resize(dst - out.data());
        return true;
    }

private:
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
};

// Trail bytes can fall in the range a-z: 0x83 0x61 would become 0x83 0x41, another character.
// UTF-8 needs no skipping, as its multi-byte characters hold no byte below 0x80.
void UpperAsciiLetters(QByteArray& bytes, bool skipTrailBytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (skipTrailBytes && IsCp932LeadByte(b)) {
            ++i;
        } else if (b >= 'a' && b <= 'z') {
            bytes[i] = static_cast<char>(b - 'a' + 'A');
        }
    }
}

}  // namespace

QByteArray Utf8Prefix(const QString& text, qsizetype maxBytes) {
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes) return utf8;
    // Steps back to the start of the character the cut would split. Two 3-byte characters with
    // maxBytes 4: byte 4 is a continuation, byte 3 is not, so 3 bytes remain. A negative limit
    // gives an empty result.
    qsizetype n = std::max<qsizetype>(0, maxBytes);
    while (n > 0 && IsUtf8Continuation(utf8[n])) --n;
    utf8.truncate(n);
    return utf8;
}

QByteArray Cp932SortKey(const QString& text) {
    thread_local Cp932Converter converter;
    const QByteArray utf8 = text.toUtf8();
    QByteArray key;
    if (converter.Convert(utf8, key)) {
        UpperAsciiLetters(key, true);
    } else {
        // A failed conversion can leave partial output in key, so it is replaced as a whole.
        key = utf8;
        UpperAsciiLetters(key, false);
    }
    return key;
}

int CompareSortKeys(const QByteArray& a, const QByteArray& b) {
    const size_t common = static_cast<size_t>(std::min(a.size(), b.size()));
    const int c = common ? std::memcmp(a.constData(), b.constData(), common) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
