/*
 * Converts colours between TColor, text and QColor. A TColor holds either red, green and blue from
 * the lowest byte up, or a flag with the index of a system colour. One table of names serves both
 * text directions, while system colours get their actual shade only in ToQColor, from the palette
 * passed in.
 */
#include "platform/text/Colors.h"

#include "platform/text/Convert.h"

#include <QPalette>
#include <array>

namespace {

struct NamedColor {
    TColor color;
    const char* name;
};

// The flag keeps an index apart from a plain colour: without it, index 5 would equal a very dark
// red.
constexpr TColor System(uint32_t index) { return SystemColorFlag | index; }

// The sixteen basic colours, then the system colours by their display-element index.
constexpr std::array<NamedColor, 41> ColorNames{{
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {System(0), "clScrollBar"}, {System(1), "clBackground"}, {System(2), "clActiveCaption"},
    {System(3), "clInactiveCaption"}, {System(4), "clMenu"}, {System(5), "clWindow"},
    {System(6), "clWindowFrame"}, {System(7), "clMenuText"}, {System(8), "clWindowText"},
    {System(9), "clCaptionText"}, {System(10), "clActiveBorder"}, {System(11), "clInactiveBorder"},
    {System(12), "clAppWorkSpace"}, {System(13), "clHighlight"}, {System(14), "clHighlightText"},
    {System(15), "clBtnFace"}, {System(16), "clBtnShadow"}, {System(17), "clGrayText"},
    {System(18), "clBtnText"}, {System(19), "clInactiveCaptionText"}, {System(20), "clBtnHighlight"},
    {System(21), "cl3DDkShadow"}, {System(22), "cl3DLight"}, {System(23), "clInfoText"},
    {System(24), "clInfoBk"},
}};

}  // namespace

QString ColorToString(TColor color) {
    for (const auto& c : ColorNames)
        if (c.color == color) return QString::fromLatin1(c.name);
    // Eight hex digits with blue ahead of red: red 18, green 52, blue 86 is 0x563412 and gives
    // "$00563412".
    return QString::asprintf("$%08X", color);
}

TColor StringToColor(const QString& text) {
    // Names match in any letter case, so "CLRED" finds clRed; text that matches none is left to
    // StrToInt.
    for (const auto& c : ColorNames)
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return c.color;
    return TColor(StrToInt(text));
}

QColor ToQColor(TColor color, const QPalette& palette) {
    constexpr TColor WindowColor = 5, WindowTextColor = 8, HighlightColor = 13, HighlightTextColor = 14, ButtonFaceColor = 15;
    // Tested before the bytes are split, since a system colour's low byte is an index and not an
    // amount of red.
    if (color & SystemColorFlag) {
        switch (color & ~SystemColorFlag) {
        case WindowColor: return palette.color(QPalette::Base);
        case HighlightColor: return palette.color(QPalette::Highlight);
        case HighlightTextColor: return palette.color(QPalette::HighlightedText);
        case ButtonFaceColor: return palette.color(QPalette::Button);
        // Shares its result with every index that has no case of its own, such as 18 for
        // clBtnText.
        case WindowTextColor:
        default: return palette.color(QPalette::WindowText);
        }
    }
    // Shifts bind tighter than the mask, so each byte is moved down and then cut out: 0x563412
    // gives 18, 52 and 86.
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

TColor FromQColor(const QColor& color) {
    // Converted first, so that a colour held as HSV or CMYK yields its RGB parts; alpha has no
    // place in a TColor and is dropped.
    const QColor rgb = color.toRgb();
    return TColor(rgb.red()) | TColor(rgb.green()) << 8 | TColor(rgb.blue()) << 16;
}
