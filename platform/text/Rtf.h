#pragma once
// Rich-text files: a small RTF writer and reader for formatted documents (fonts, sizes, colours,
// bold, italic, underline, strike-out, paragraphs, tabs and line breaks), Japanese text included.
// The reader also takes the typographic characters, tables (as lines of tab-separated cells) and
// text in the document's or each font's Windows code page, as word processors write them.
#include <QByteArray>

class QTextDocument;

// The document as RTF: font and colour tables, then each run of text with its formatting.
QByteArray DocumentToRtf(const QTextDocument& document);

// True when data starts as an RTF file does ("{\rtf", blanks allowed before it).
bool IsRtf(const QByteArray& data);

// Replaces the document's content by data: RTF read with its formatting, anything else as plain
// text (UTF-8, or code page 932 when it is not valid UTF-8).
void LoadRtfOrText(QTextDocument& document, const QByteArray& data);
