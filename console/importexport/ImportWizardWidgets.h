// Small helpers the import wizard's windows share: placing a control by its template rectangle,
// translated texts, the bold font.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "common/ProgramContext.h"
#include "console/shell/WizardDialog.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"

namespace importwizard {

// The control at the template rectangle `units` (dialog units), carrying its control id.
template <typename T>
T* Place(T* widget, int id, const QRect& units) {
    if (id != 0)
        widget->setProperty("QRVControlID", id);
    widget->setGeometry(CWizardDialog::DialogUnitsToPixels(units));
    return widget;
}

inline QString Translated(const char* key) {
    return ToQString(CProgramContext::Translate(key));
}

inline void MakeBold(QWidget* widget, CQRVInterface* look) {
    QFont bold = widget->font();
    bold.setWeight(QFont::Bold);
    if (look != nullptr)
        bold = look->GetBoldFont().GetFont();
    widget->setFont(bold);
}

}  // namespace importwizard
