// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the start-up benchmark: a bare window with one Persian label in the program's
// font (Tahoma 10, Noto Sans Arabic where Tahoma is missing), linked against nothing but Qt.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Arabic"));
    QWidget window;
    window.setObjectName(QStringLiteral("floor_window"));
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("ورود به سیستم"));
    label->setFont(QFont(QStringLiteral("Tahoma"), 10));
    layout->addWidget(label);
    window.resize(1366, 768);
    window.show();
    return application.exec();
}
