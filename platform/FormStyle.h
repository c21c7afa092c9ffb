#pragma once
// Fonts and placement of the program's forms, as the windows name them.
#include <QFont>
#include <QString>

class QWidget;

// The family at a character height of |height| pixels (a form's negative font height). A family that is
// not installed falls back to its metric match from the IPA fonts, so layouts keep their sizes.
QFont FormFont(const QString& family, int height);

// Centres a top-level window on the primary screen at its current size.
void CentreOnScreen(QWidget& window);
