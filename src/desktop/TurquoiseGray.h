#pragma once
#include <QString>
// The program's visual style "Turquoise Gray": a style sheet in turquoise and grey.
QString turquoiseGrayStyleSheet();
