#pragma once
// Colour values as the program stores them: 0x00BBGGRR, or a system colour (SystemColorFlag | index).
#include <QColor>
#include <QString>
#include <cstdint>

using TColor = uint32_t;

constexpr TColor SystemColorFlag = 0xFF000000;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;

// The colour's name ("clBlack", "clBtnFace", ...), else "$" and eight upper-case hexadecimal digits.
QString ColorToString(TColor color);

// A colour name (any letter case) or an integer text (decimal or "$" hexadecimal); raises
// EConvertError "'text' は整数ではありません" for anything else.
TColor StringToColor(const QString& text);

class QPalette;

// The colour as Qt draws it; a system colour is taken from the palette.
QColor ToQColor(TColor color, const QPalette& palette);
// A Qt colour as a stored colour value (0x00BBGGRR).
TColor FromQColor(const QColor& color);
