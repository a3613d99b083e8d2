// Message boxes on screen.
#include "toolkit/Dialogs.h"

#include <QMessageBox>

namespace toolkit {

void QtDialogs::message(const QString& text, const QString& title) {
    // No parent: the box belongs to no window, and it blocks the whole program until answered.
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? kDefaultMessageTitle : title, text,
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace toolkit
