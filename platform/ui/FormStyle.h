#pragma once
// Fonts and placement of the program's forms, as the windows name them.
#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

// The family at a character height of |height| pixels (a form's negative font height). A family that is
// not installed falls back to its metric match from the IPA fonts, so layouts keep their sizes.
QFont FormFont(const QString& family, int height);

// Gives a control of a form its component name and its place.
template <class T>
T* Named(T* widget, const char* name, const QRect& bounds) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(bounds);
    return widget;
}

// Centres a top-level window on the primary screen at its current size.
void CentreOnScreen(QWidget& window);
