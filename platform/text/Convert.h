#pragma once
// Integer texts as the class library reads them.
#include "platform/text/Errors.h"

#include <QString>
#include <cstdint>
#include <optional>

QUIMBO_EXCEPTION(EConvertError, Exception);

// Leading blanks, an optional sign, then decimal digits or "$" and hexadecimal digits; nothing after.
// Decimal values must lie in the 32-bit signed range; hexadecimal ones may use all 32 bits
// ("$FFFFFFFF" is -1). Anything else gives no value.
std::optional<int32_t> TryStrToInt(const QString& text);

// TryStrToInt, raising EConvertError "'text' は整数ではありません" when the text does not read.
int32_t StrToInt(const QString& text);

// The value of one hexadecimal digit (ASCII only), or -1.
int HexDigitValue(QChar c);
