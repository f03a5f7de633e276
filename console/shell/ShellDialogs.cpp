#include "console/shell/ShellDialogs.h"

#include <QtWidgets/QMessageBox>

#include "common/Package.h"
#include "controls/TextCodec.h"

void ShowShellNotice(QWidget* owner, NoticeIcon icon, const std::string& caption, const std::string& text) {
    const QMessageBox::Icon shown = icon == NoticeIcon::Error     ? QMessageBox::Critical
                                    : icon == NoticeIcon::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    QMessageBox box(shown, ToQString(caption), ToQString(text), QMessageBox::Ok, owner);
    box.exec();
}

std::string ShellProductName() {
    const CPackage* package = CPackage::GetProgramPackage();
    return package != nullptr ? package->GetProductName() : std::string("Tarvex");
}
