/*
 * TryStrToInt reads an integer and reports failure as an empty result; StrToInt wraps it and turns
 * that into EConvertError. Both bases share one digit loop and differ in their limit.
 */
#include "platform/text/Convert.h"

namespace {

constexpr uint64_t MaxDecimalMagnitude = uint64_t(INT32_MAX) + 1;  // -2147483648 reads
constexpr uint64_t MaxHexValue = UINT32_MAX;

int DigitValue(QChar c, int base) {
    const int d = HexDigitValue(c);
    return d < base ? d : -1;
}

}  // namespace

std::optional<int32_t> TryStrToInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    const uint64_t limit = base == 16 ? MaxHexValue : MaxDecimalMagnitude;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) return std::nullopt;
        value = value * uint64_t(base) + uint64_t(d);
        // Checking after every digit keeps value small enough that even a very long text cannot
        // wrap round in 64 bits.
        if (value > limit) return std::nullopt;
    }
    // The decimal limit admits 2147483648 for the sake of "-2147483648"; without the minus sign it
    // is refused here.
    if (base == 10 && !negative && value > uint64_t(INT32_MAX)) return std::nullopt;
    const uint32_t bits = uint32_t(value);
    // Negating as unsigned avoids signed overflow: 2147483648 becomes 0x80000000, the lowest
    // int32_t.
    return int32_t(negative ? 0u - bits : bits);
}

int32_t StrToInt(const QString& text) {
    if (const auto value = TryStrToInt(text)) return *value;
    throw EConvertError(QStringLiteral("'%1' は整数ではありません").arg(text));
}

int HexDigitValue(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}
