#pragma once
// Colour values as the program stores them: 0x00BBGGRR, or a system colour (SystemColorFlag | index).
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

class QColor;
class QPalette;

// A stored colour on screen: 0x00BBGGRR, or a system colour taken from the palette.
QColor ToQColor(TColor color, const QPalette& palette);
// The stored value of a colour chosen on screen.
TColor FromQColor(const QColor& color);
