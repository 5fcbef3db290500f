#pragma once
#include <QString>

class QApplication;

// The program's visual style "Turquoise Gray": a style sheet in turquoise and grey.
QString turquoiseGrayStyleSheet();
// Applies the style to the whole program: the style sheet and the palette it is drawn with.
void applyTurquoiseGray(QApplication &app);
