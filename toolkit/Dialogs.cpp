// Message boxes on screen.
#include "toolkit/Dialogs.h"

#include <QMessageBox>

namespace toolkit {

namespace {

// No parent: the box belongs to no window, and it blocks the whole program until answered.
void ShowBox(QMessageBox::Icon icon, const QString& text, const QString& title) {
    QMessageBox box(icon, title.isEmpty() ? kDefaultMessageTitle : title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void QtDialogs::message(const QString& text, const QString& title) {
    ShowBox(QMessageBox::NoIcon, text, title);
}

void QtDialogs::warning(const QString& text, const QString& title) {
    ShowBox(QMessageBox::Warning, text, title);
}

} // namespace toolkit
