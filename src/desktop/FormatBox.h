#pragma once
// "Formato file" of the report windows: "PDF" (chosen at first) above "Excel".

class QGroupBox;
class QRadioButton;
class QWidget;

// The group, named "rgFormato", with its two buttons handed back through pdf and excel.
QGroupBox *formatBox(QWidget *parent, QRadioButton *&pdf, QRadioButton *&excel);
