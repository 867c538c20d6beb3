/*
 * Every slot and the constructor have empty bodies; only the parent reaches QDialog.
 */
#include "programmer.h"

Programmer::Programmer(QWidget *parent) : QDialog(parent) {}
void Programmer::setValue(int) {}
void Programmer::setTxt(QString) {}
void Programmer::setImg(bool) {}
void Programmer::barShowing() {}
void Programmer::barNotshowing() {}
